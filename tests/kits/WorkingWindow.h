// A window whose handler works for as long as a test says: it holds a
// message at a gate until the test opens it, works through short ones,
// and may show an alert or quit in the middle of its work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Alert.h"
#include "TestWindow.h"

enum : uint32 {
	kHold = 'hold',					// waits at the gate
	kWorkBriefly = 'brf_',			// works "microseconds" (int32), then ends
	kHoldAlertHold = 'hah_',		// waits, shows an alert, waits again
	kHoldThenQuit = 'hqu_',			// waits, then quits the window
};

// Where a handler waits until the test lets it go, one pass per opening.
class Gate {
public:
	// The handler's side: waits until the gate has been opened once for
	// each arrival so far.
	void Pass()
	{
		std::unique_lock guard(fLock);
		int32 ticket = ++fArrived;
		fChanged.notify_all();
		fChanged.wait(guard, [&] { return fOpened >= ticket; });
	}

	// The test's side: true once count handlers have arrived.
	bool WaitForArrivals(int32 count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock guard(fLock);
		return fChanged.wait_for(guard, timeout, [&] { return fArrived >= count; });
	}

	void Open()
	{
		std::lock_guard guard(fLock);
		fOpened++;
		fChanged.notify_all();
	}

	// Lets every handler through, now and later: for a test that failed
	// halfway.
	void OpenForGood()
	{
		std::lock_guard guard(fLock);
		fOpened = 1 << 30;
		fChanged.notify_all();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	int32 fArrived = 0;
	int32 fOpened = 0;
};

class WorkingWindow : public TestWindow {
public:
	WorkingWindow(BRect frame, MessageLog& log, Gate& gate, WindowEnd* end = nullptr)
		:
		TestWindow(frame, log, end),
		fGate(gate)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kHold:
				fGate.Pass();
				break;
			case kWorkBriefly: {
				int32 microseconds = 0;
				message->FindInt32("microseconds", &microseconds);
				// Stands for a little work: the thread stays busy, as it
				// would computing.
				auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
				while (std::chrono::steady_clock::now() < end) {
				}
				break;
			}
			case kHoldAlertHold:
				fGate.Pass();
				(new BAlert("Working", "Can't go on", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
				fGate.Pass();
				break;
			case kHoldThenQuit:
				fGate.Pass();
				Quit();
				break;
			default:
				break;
		}
		TestWindow::MessageReceived(message);
	}

private:
	Gate& fGate;
};
