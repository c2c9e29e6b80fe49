#include "LooperLock.h"

void LooperLock::Acquire()
{
	thread_id me = find_thread(nullptr);
	std::unique_lock guard(fMutex);
	if (fOwner == me) {
		fCount++;
		return;
	}
	fReleased.wait(guard, [&] { return fCount == 0; });
	fOwner = me;
	fCount = 1;
}

void LooperLock::Release()
{
	std::lock_guard guard(fMutex);
	if (fOwner != find_thread(nullptr) || fCount == 0)
		return;
	if (--fCount == 0) {
		fOwner = 0;
		fReleased.notify_one();
	}
}

bool LooperLock::HeldByCaller() const
{
	std::lock_guard guard(fMutex);
	return fCount > 0 && fOwner == find_thread(nullptr);
}

int32 LooperLock::ReleaseAll()
{
	std::lock_guard guard(fMutex);
	if (fOwner != find_thread(nullptr))
		return 0;
	int32 count = fCount;
	fCount = 0;
	fOwner = 0;
	fReleased.notify_one();
	return count;
}
