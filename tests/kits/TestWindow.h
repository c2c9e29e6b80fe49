// A window for tests: logs what reaches it, can be synchronised with, and
// reports its own end.
#pragma once

#include <atomic>

#include "Message.h"
#include "MessageLog.h"
#include "Window.h"

enum : uint32 { kSync = 'sync' };

struct WindowEnd {
	std::atomic<bool> deleted{false};
	std::atomic<thread_id> deletedOn{0};
};

class TestWindow : public BWindow {
public:
	TestWindow(BRect frame, MessageLog& log, WindowEnd* end = nullptr, uint32 flags = B_NOT_V_RESIZABLE)
		:
		BWindow(frame, "Test", B_TITLED_WINDOW, flags),
		fLog(log),
		fEnd(end)
	{
	}

	~TestWindow() override
	{
		if (fEnd != nullptr) {
			fEnd->deletedOn = find_thread(nullptr);
			fEnd->deleted = true;
		}
	}

	bool QuitRequested() override { return fAllowQuit.load(); }
	void AllowQuit(bool allow) { fAllowQuit = allow; }

	void MessageReceived(BMessage* message) override
	{
		int32 tag = -1;
		message->FindInt32("tag", &tag);
		fLog.Add({message->what, tag, find_thread(nullptr)});
	}

	// Returns once everything posted to the window before has been handled,
	// and the messages that handling posted in turn.
	bool Sync() { return SyncOnce() && SyncOnce(); }

private:
	bool SyncOnce()
	{
		BMessage sync(kSync);
		int32 tag = ++sSyncs;
		sync.AddInt32("tag", tag);
		if (PostMessage(&sync, this) != B_OK)
			return false;
		return fLog.WaitForTag(kSync, tag);
	}

	MessageLog& fLog;
	WindowEnd* fEnd;
	std::atomic<bool> fAllowQuit{true};
	// Unique across windows, which may share a log.
	static inline std::atomic<int32> sSyncs{0};
};
