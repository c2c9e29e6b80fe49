// The few ways the kits and their users call the system, each in one
// place: a call that a signal cut off before it did anything is made
// again, a write that takes nothing is a failure rather than a loop that
// never ends, and errno survives the cleanup after a failure.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace sys {

// Makes call() again while it fails with EINTR; gives its last result.
template<typename Call>
auto RetryInterrupted(Call call) -> decltype(call())
{
	decltype(call()) result;
	do
		result = call();
	while (result == -1 && errno == EINTR);
	return result;
}

// Writes all size bytes, in as many writes as it takes. False with errno
// set on a failure; a write that takes no byte fails with EIO.
bool WriteAll(int fd, const void* data, size_t size);

// Reads what there is, up to size: the count, 0 at the end, or -1 with
// errno set.
ssize_t Read(int fd, void* buffer, size_t size);

// Closes fd and leaves errno as it was: for the cleanup after a failure
// that is being reported.
void CloseKeepingErrno(int fd);

}	// namespace sys
