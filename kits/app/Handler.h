// Receives messages on the thread of the looper it belongs to, one at a
// time. A handler is in at most one looper; its looper's lock guards it.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
	// name may be null.
	explicit BHandler(const char* name = nullptr);
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;
	// Leaves its looper, if it is still in one.
	virtual ~BHandler();

	// Messages that no class on the way handles end here and are dropped.
	virtual void MessageReceived(BMessage* message);

	// Safe from any thread; null when in no looper.
	BLooper* Looper() const { return fLooper.load(); }
	// Null when the handler has no name.
	const char* Name() const;
	void SetName(const char* name);

private:
	friend class BLooper;
	friend class BMessenger;

	std::optional<std::string> fName;
	const int32 fToken;
	std::atomic<BLooper*> fLooper{nullptr};
};
