// What outlives a looper object for as long as anyone may still address it:
// its message queue and its lock. Messengers reach a looper only through
// its port, so a message for a looper that has gone meets a closed port and
// is dropped. Safe from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "LooperLock.h"
#include "Message.h"

class LooperPort {
public:
	struct Entry {
		std::unique_ptr<BMessage> message;
		int32 handlerToken = -1;	// -1: the looper's preferred handler
	};

	// B_BAD_PORT_ID once the port is closed.
	status_t Post(std::unique_ptr<BMessage> message, int32 handlerToken);
	// Blocks until a message is queued or a quit is asked for; false for
	// the quit.
	bool Next(Entry* entry);
	void RequestQuit();
	bool QuitIsRequested() const;
	// Drops what is queued and refuses whatever comes later.
	void Close();
	bool IsOpen() const;

	// False, holding nothing, when the port closed while the caller waited.
	[[nodiscard]] bool Lock();
	void Unlock() { fLock.Release(); }
	bool IsLockedByCaller() const { return fLock.HeldByCaller(); }
	int32 UnlockAll() { return fLock.ReleaseAll(); }

private:
	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<Entry> fQueue;
	bool fOpen = true;
	bool fQuitRequested = false;
	LooperLock fLock;
};
