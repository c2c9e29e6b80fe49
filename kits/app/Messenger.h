// Addresses a handler in its looper by tokens, never by pointer: a message
// sent after the handler or its looper has gone is dropped. Safe to use
// from any thread.
#pragma once

#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger();
	// Targets the handler in the looper it belongs to. With a null handler,
	// targets the looper's preferred handler. result: B_OK, or
	// B_BAD_HANDLER / B_BAD_VALUE when there is nothing to target (yet).
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	BMessenger(const BMessenger&) = default;
	BMessenger& operator=(const BMessenger&) = default;
	~BMessenger();

	// True while the target's looper exists.
	bool IsValid() const;

	// Posts a copy of the message to the target's looper. B_BAD_PORT_ID when
	// the looper is gone; B_BAD_HANDLER when the messenger was never valid.
	status_t SendMessage(const BMessage* message, BHandler* replyTo = nullptr) const;
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;

	bool operator==(const BMessenger&) const = default;

private:
	friend class BLooper;
	int32 fLooperToken = -1;
	int32 fHandlerToken = -1;	// -1: the looper's preferred handler
};
