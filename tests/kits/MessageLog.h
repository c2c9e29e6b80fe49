// Records what handlers receive, from any thread, and lets a test wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "OS.h"
#include "SupportDefs.h"

struct Received {
	uint32 what;
	int32 tag;			// the message's "tag", or -1
	thread_id thread;
};

class MessageLog {
public:
	void Add(Received entry)
	{
		std::lock_guard guard(fLock);
		fEntries.push_back(entry);
		fChanged.notify_all();
	}

	// True once count entries are there (up to a timeout that only guards
	// against a hang).
	bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock guard(fLock);
		return fChanged.wait_for(guard, timeout, [&] { return fEntries.size() >= count; });
	}

	// True once an entry with this code and tag is there.
	bool WaitForTag(uint32 what, int32 tag, std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock guard(fLock);
		return fChanged.wait_for(guard, timeout, [&] {
			for (const Received& entry : fEntries) {
				if (entry.what == what && entry.tag == tag)
					return true;
			}
			return false;
		});
	}

	std::vector<Received> Entries() const
	{
		std::lock_guard guard(fLock);
		return fEntries;
	}

private:
	mutable std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Received> fEntries;
};
