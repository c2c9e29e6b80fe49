// Kernel threads over pthreads: ids are handed out once and never reused.
#include "OS.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct ThreadRecord {
	thread_func func = nullptr;
	void* data = nullptr;
	pthread_t handle{};
	bool started = false;
	bool joining = false;
	bool ended = false;
	status_t exitValue = B_OK;
	std::mutex lock;
	std::condition_variable endedChanged;
};

// Records live in a registry until their thread has been waited for.
std::mutex sRegistryLock;
std::map<thread_id, std::shared_ptr<ThreadRecord>>& Registry()
{
	static auto* registry = new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
	return *registry;
}

std::atomic<thread_id> sNextId{1};
thread_local thread_id tCurrentId = 0;

struct ExitThread {
	status_t value;
};

std::shared_ptr<ThreadRecord> Find(thread_id thread)
{
	std::lock_guard guard(sRegistryLock);
	auto it = Registry().find(thread);
	return it == Registry().end() ? nullptr : it->second;
}

struct StartArgs {
	thread_id id;
	std::shared_ptr<ThreadRecord> record;
};

void* Trampoline(void* raw)
{
	std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(raw));
	tCurrentId = args->id;
	status_t result = B_OK;
	try {
		result = args->record->func(args->record->data);
	} catch (const ExitThread& exit) {
		result = exit.value;
	}
	return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

}	// namespace

thread_id spawn_thread(thread_func func, const char*, int32, void* data)
{
	if (func == nullptr)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->func = func;
	record->data = data;
	thread_id id = sNextId++;
	std::lock_guard guard(sRegistryLock);
	Registry()[id] = record;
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
	auto record = Find(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::unique_lock guard(record->lock);
	if (!record->started)
		return B_BAD_THREAD_ID;
	if (!record->joining) {
		// The first waiter joins; later ones wait for that join to finish.
		record->joining = true;
		guard.unlock();
		void* result = nullptr;
		pthread_join(record->handle, &result);
		guard.lock();
		record->exitValue = static_cast<status_t>(reinterpret_cast<intptr_t>(result));
		record->ended = true;
		record->endedChanged.notify_all();
	} else {
		record->endedChanged.wait(guard, [&] { return record->ended; });
	}
	if (exitValue != nullptr)
		*exitValue = record->exitValue;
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
	// Unwinds to the trampoline so that destructors on the way run.
	throw ExitThread{exitValue};
}
