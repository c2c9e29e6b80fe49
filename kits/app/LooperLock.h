// The lock of a looper: recursive, owned by one thread at a time. Safe from
// any thread.
#pragma once

#include <condition_variable>
#include <mutex>

#include "OS.h"

class LooperLock {
public:
	void Acquire();
	void Release();
	bool HeldByCaller() const;
	// Gives up every level the caller holds; returns how many there were.
	int32 ReleaseAll();

private:
	mutable std::mutex fMutex;
	std::condition_variable fReleased;
	thread_id fOwner = 0;
	int32 fCount = 0;
};
