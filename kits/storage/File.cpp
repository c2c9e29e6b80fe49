#include "File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "SystemCalls.h"

namespace {

constexpr uint32 kKnownModes
	= B_ACCESS_MODE_MASK | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

bool OpenFlags(uint32 openMode, int* flags)
{
	if ((openMode & ~kKnownModes) != 0)
		return false;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_READ_ONLY: *flags = O_RDONLY; break;
		case B_WRITE_ONLY: *flags = O_WRONLY; break;
		case B_READ_WRITE: *flags = O_RDWR; break;
		default: return false;
	}
	if (openMode & B_CREATE_FILE)
		*flags |= O_CREAT;
	if (openMode & B_FAIL_IF_EXISTS)
		*flags |= O_EXCL;
	if (openMode & B_ERASE_FILE)
		*flags |= O_TRUNC;
	if (openMode & B_OPEN_AT_END)
		*flags |= O_APPEND;
	*flags |= O_CLOEXEC | O_NOCTTY;
	return true;
}

}	// namespace

BFile::BFile() = default;

BFile::BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	int flags = 0;
	if (path == nullptr || !OpenFlags(openMode, &flags)) {
		SetDescriptor(-1, B_BAD_VALUE);
		return InitCheck();
	}
	int fd = sys::RetryInterrupted([&] { return open(path, flags, 0666); });
	SetDescriptor(fd, fd >= 0 ? B_OK : status_from_errno(errno));
	return InitCheck();
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	// A signal before any byte went out is no failure; try again.
	ssize_t written = sys::RetryInterrupted([&] { return write(Descriptor(), buffer, size); });
	return written >= 0 ? written : status_from_errno(errno);
}
