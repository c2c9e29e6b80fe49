#include "FolderReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace storage {

namespace {

// A record is at most 280 bytes (its header, NAME_MAX bytes of name, a
// zero), so the smallest buffer holds many; a larger one than the largest
// reads no faster and only leaves the caches.
constexpr size_t kMinimumBuffer = 4096;
constexpr size_t kMaximumBuffer = 64 << 10;

ssize_t ReadEntries(int fd, void* buffer, size_t size) { return getdents64(fd, buffer, size); }

}	// namespace

FolderReader::FolderReader(ReadFunction read)
	:
	fRead(read ? std::move(read) : ReadFunction(ReadEntries))
{
}

FolderReader::~FolderReader()
{
	if (fFd >= 0)
		close(fFd);
}

bool FolderReader::Open(const std::string& folder, size_t bufferSize)
{
	if (fFd >= 0)
		close(fFd);
	const timespec started = FolderStamp::Now();
	fError = 0;
	fFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fFd < 0) {
		fError = errno;
	} else if (faccessat(fFd, ".", X_OK, AT_EACCESS) != 0) {
		fError = errno;
		close(fFd);
		fFd = -1;
	}
	fStamp = fFd >= 0 ? FolderStamp::Of(fFd, started) : FolderStamp();
	fBuffer.resize(std::clamp(bufferSize, kMinimumBuffer, kMaximumBuffer));
	fUsed = fAt = fPosition = 0;
	fFailed = fFd < 0;
	BeginSweep();
	return !fFailed;
}

void FolderReader::BeginSweep()
{
	fSweepStart = fPosition;
	fWrapped = false;
	fSweepDone = fFailed;
}

bool FolderReader::AtSweepEnd() const { return fWrapped && fPosition >= fSweepStart; }

size_t FolderReader::Next(Entry* entries, size_t room)
{
	size_t count = 0;
	fGiven.clear();
	while (count < room && !fSweepDone) {
		if (AtSweepEnd()) {
			fSweepDone = true;
			break;
		}
		if (fAt == fUsed) {
			// What this call gives lies in the buffer: it may not be read over.
			if (count > 0 || !Refill())
				break;
			continue;
		}
		const char* record = fBuffer.data() + fAt;
		unsigned short length;
		std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
		const size_t nameAt = offsetof(struct dirent64, d_name);
		if (length <= nameAt || length > fUsed - fAt) {
			// Not a record: nothing after it can be trusted.
			fFailed = fSweepDone = true;
			fError = EIO;
			break;
		}
		const size_t start = fAt;
		fAt += length;
		const std::string_view name(record + nameAt, strnlen(record + nameAt, length - nameAt));
		if (name == "." || name == "..")
			continue;
		fGiven.push_back(start);
		entries[count++] = Entry{name, static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)])};
		fPosition++;
	}
	return count;
}

void FolderReader::Unread(size_t count)
{
	count = std::min(count, fGiven.size());
	if (count == 0)
		return;
	fAt = fGiven[fGiven.size() - count];
	fPosition -= count;
	fGiven.resize(fGiven.size() - count);
	fSweepDone = fFailed;
}

bool FolderReader::Refill()
{
	for (;;) {
		errno = 0;
		const ssize_t got = fRead(fFd, fBuffer.data(), fBuffer.size());
		if (got < 0) {
			fFailed = fSweepDone = true;
			fError = errno != 0 ? errno : EIO;
			return false;
		}
		fAt = 0;
		fUsed = static_cast<size_t>(got);
		if (got > 0)
			return true;
		// The end: a sweep that began at the start has seen everything, and
		// one that has gone round already finds its start gone.
		if (fSweepStart == 0 || fWrapped || lseek(fFd, 0, SEEK_SET) != 0) {
			fSweepDone = true;
			return false;
		}
		fWrapped = true;
		fPosition = 0;
	}
}

}	// namespace storage
