// Kernel threads over pthreads: ids are handed out once and never reused.
#include "OS.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct ThreadRecord {
	thread_func func = nullptr;
	void* data = nullptr;
	// As ps -T, top -H and gdb show it: the kernel keeps 15 bytes.
	char name[16] = {};
	pthread_t handle{};
	bool started = false;
	bool joining = false;
	bool joined = false;
	status_t exitValue = B_OK;
	std::mutex lock;
	std::condition_variable joinedChanged;
};

// A spawned thread keeps its record until it has been joined. Then only
// its exit value stays, for whoever waits for it afterwards.
struct Registry {
	std::mutex lock;
	std::map<thread_id, std::shared_ptr<ThreadRecord>> live;
	std::vector<std::pair<thread_id, status_t>> ended;		// by id

	bool EndedValue(thread_id thread, status_t* value) const
	{
		auto it = EndedAt(thread);
		if (it == ended.end() || it->first != thread)
			return false;
		*value = it->second;
		return true;
	}

	void Ended(thread_id thread, status_t value)
	{
		live.erase(thread);
		// Threads mostly end in the order they began: this is near the end.
		ended.insert(EndedAt(thread), {thread, value});
	}

	std::vector<std::pair<thread_id, status_t>>::const_iterator EndedAt(thread_id thread) const
	{
		return std::lower_bound(ended.begin(), ended.end(), thread,
			[](const std::pair<thread_id, status_t>& entry, thread_id id) { return entry.first < id; });
	}
};

Registry& Threads()
{
	static auto* registry = new Registry;
	return *registry;
}

std::atomic<thread_id> sNextId{1};
thread_local thread_id tCurrentId = 0;

std::shared_ptr<ThreadRecord> Find(thread_id thread)
{
	Registry& threads = Threads();
	std::lock_guard guard(threads.lock);
	auto it = threads.live.find(thread);
	return it == threads.live.end() ? nullptr : it->second;
}

struct StartArgs {
	thread_id id;
	std::shared_ptr<ThreadRecord> record;
};

void* Trampoline(void* raw)
{
	std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(raw));
	tCurrentId = args->id;
	if (args->record->name[0] != '\0')
		pthread_setname_np(pthread_self(), args->record->name);
	status_t result = args->record->func(args->record->data);
	return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

}	// namespace

thread_id spawn_thread(thread_func func, const char* name, int32, void* data)
{
	if (func == nullptr)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->func = func;
	record->data = data;
	if (name != nullptr)
		std::strncpy(record->name, name, sizeof record->name - 1);
	thread_id id = sNextId++;
	Registry& threads = Threads();
	std::lock_guard guard(threads.lock);
	threads.live[id] = record;
	return id;
}

status_t resume_thread(thread_id thread)
{
	auto record = Find(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard guard(record->lock);
	if (record->started)
		return B_BAD_THREAD_ID;
	auto* args = new StartArgs{thread, record};
	if (int error = pthread_create(&record->handle, nullptr, Trampoline, args); error != 0) {
		delete args;
		return status_from_errno(error);
	}
	record->started = true;
	return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	status_t value = B_OK;
	std::shared_ptr<ThreadRecord> record;
	{
		Registry& threads = Threads();
		std::lock_guard guard(threads.lock);
		auto it = threads.live.find(thread);
		if (it != threads.live.end())
			record = it->second;
		else if (!threads.EndedValue(thread, &value))
			return B_BAD_THREAD_ID;
	}
	if (record) {
		std::unique_lock guard(record->lock);
		if (!record->started)
			return B_BAD_THREAD_ID;
		if (!record->joining) {
			// The first waiter joins; later ones wait for that join to finish.
			record->joining = true;
			guard.unlock();
			void* result = nullptr;
			pthread_join(record->handle, &result);
			record->exitValue = static_cast<status_t>(reinterpret_cast<intptr_t>(result));
			{
				Registry& threads = Threads();
				std::lock_guard registryGuard(threads.lock);
				threads.Ended(thread, record->exitValue);
			}
			guard.lock();
			record->joined = true;
			record->joinedChanged.notify_all();
		} else {
			record->joinedChanged.wait(guard, [&] { return record->joined; });
		}
		value = record->exitValue;
	}
	if (exitValue != nullptr)
		*exitValue = value;
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name != nullptr)
		return B_NAME_NOT_FOUND;
	if (tCurrentId == 0)
		tCurrentId = sNextId++;
	return tCurrentId;
}

void exit_thread(status_t exitValue)
{
	// A forced unwind: the destructors on the way run, and a catch (...)
	// that does not rethrow ends the process instead of the unwind.
	pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(exitValue)));
}
