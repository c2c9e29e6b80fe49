// Threads. Every call here is safe from any thread.
#pragma once

#include "SupportDefs.h"

typedef int32 thread_id;
typedef status_t (*thread_func)(void* data);

enum { B_NORMAL_PRIORITY = 10, B_DISPLAY_PRIORITY = 15 };

// Creates a thread that starts running func(data) at resume_thread().
// Returns its id (positive) or a negative status.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);

// Lets a newly spawned thread run.
status_t resume_thread(thread_id thread);

// Blocks until the thread has ended (its stack is gone, not just its
// function returned) and gives its exit value. Any number of threads may
// wait for the same thread, also once it has ended. A signal does not cut
// the wait short: never B_INTERRUPTED. B_BAD_THREAD_ID for an unknown id.
status_t wait_for_thread(thread_id thread, status_t* exitValue);

// The id of the calling thread (name must be null). Threads not made by
// spawn_thread get an id too, on first ask.
thread_id find_thread(const char* name);

// Ends the calling thread, which must have been made by spawn_thread. It
// unwinds the thread's stack, running destructors on the way; a catch (...)
// that swallows the unwind instead of rethrowing it aborts the process.
[[noreturn]] void exit_thread(status_t exitValue);
