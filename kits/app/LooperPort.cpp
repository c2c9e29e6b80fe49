#include "LooperPort.h"

status_t LooperPort::Post(std::unique_ptr<BMessage> message, int32 handlerToken)
{
	std::lock_guard guard(fQueueMutex);
	if (!fOpen)
		return B_BAD_PORT_ID;
	fQueue.push_back(Entry{std::move(message), handlerToken});
	fQueueChanged.notify_one();
	return B_OK;
}

bool LooperPort::Next(Entry* entry)
{
	std::unique_lock guard(fQueueMutex);
	fQueueChanged.wait(guard, [&] { return fQuitRequested || !fOpen || !fQueue.empty(); });
	if (fQuitRequested || !fOpen)
		return false;
	*entry = std::move(fQueue.front());
	fQueue.pop_front();
	return true;
}

void LooperPort::RequestQuit()
{
	std::lock_guard guard(fQueueMutex);
	fQuitRequested = true;
	fQueueChanged.notify_one();
}

bool LooperPort::QuitIsRequested() const
{
	std::lock_guard guard(fQueueMutex);
	return fQuitRequested;
}

void LooperPort::Close()
{
	std::deque<Entry> dropped;
	{
		std::lock_guard guard(fQueueMutex);
		fOpen = false;
		dropped.swap(fQueue);
		fQueueChanged.notify_one();
	}
}

bool LooperPort::IsOpen() const
{
	std::lock_guard guard(fQueueMutex);
	return fOpen;
}

bool LooperPort::Lock()
{
	fLock.Acquire();
	if (IsOpen())
		return true;
	fLock.Release();
	return false;
}
