// A looper that keeps every message it receives, for tests that check what
// the display posted and in which order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Looper.h"
#include "Message.h"
#include "Messenger.h"

class EventRecorder : public BLooper {
public:
	EventRecorder();

	// A running recorder; end it with Quit().
	static EventRecorder* Start();
	BMessenger Messenger() const;

	// Waits until at least count messages have arrived.
	bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
	// Returns once every message posted to the recorder before the call
	// has arrived.
	bool Flush();
	std::vector<BMessage> Messages() const;
	void Clear();
	// One line per message, such as "_dFC view=4 focused=true".
	std::vector<std::string> Lines() const;

	void MessageReceived(BMessage* message) override;

private:
	mutable std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fMessages;
	std::atomic<int32> fFlushesSent{0};
	int32 fFlushesArrived = 0;
};

// Only the fields the display and the save panel post, in a fixed order.
std::string DescribeEvent(const BMessage& message);
