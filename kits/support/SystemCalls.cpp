#include "SystemCalls.h"

#include <unistd.h>

namespace sys {

bool WriteAll(int fd, const void* data, size_t size)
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

ssize_t Read(int fd, void* buffer, size_t size)
{
	return RetryInterrupted([&] { return read(fd, buffer, size); });
}

void CloseKeepingErrno(int fd)
{
	int saved = errno;
	close(fd);
	errno = saved;
}

}	// namespace sys
