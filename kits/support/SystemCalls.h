// The few ways the kits and their users call the system, each in one
// place: a call that a signal cut off before it did anything is made
// again, a write that takes nothing is a failure rather than a loop that
// never ends, and errno survives the cleanup after a failure. Header only,
// so that the command's helpers, which link no kits, use the same ones.
#pragma once

#include <sys/types.h>
#include <unistd.h>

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
inline bool WriteAll(int fd, const void* data, size_t size)
{
	const char* left = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t wrote = RetryInterrupted([&] { return write(fd, left, size); });
		if (wrote < 0)
			return false;
		if (wrote == 0) {
			errno = EIO;
			return false;
		}
		left += wrote;
		size -= static_cast<size_t>(wrote);
	}
	return true;
}

// Reads what there is, up to size: the count, 0 at the end, or -1 with
// errno set.
inline ssize_t Read(int fd, void* buffer, size_t size)
{
	return RetryInterrupted([&] { return read(fd, buffer, size); });
}

// Closes fd and leaves errno as it was: for the cleanup after a failure
// that is being reported.
inline void CloseKeepingErrno(int fd)
{
	int saved = errno;
	close(fd);
	errno = saved;
}

}	// namespace sys
