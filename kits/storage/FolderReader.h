// A folder's entries as the file system lists them (getdents64), read in
// batches through one descriptor. Reading may stop anywhere and go on
// later: a sweep starts where the last one stopped, goes round to the
// start at the end, and ends where it began, so it gives each entry at
// most once. "." and ".." are left out. POSIX; not thread-safe.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FolderStamp.h"

namespace storage {

class FolderReader {
public:
	struct Entry {
		std::string_view name;
		unsigned char type;	// d_type: DT_REG, DT_DIR, DT_LNK, ..., or DT_UNKNOWN
	};
	// getdents64's contract: fills the buffer with whole records, 0 at the
	// end, -1 on an error.
	using ReadFunction = std::function<ssize_t(int fd, void* buffer, size_t size)>;

	// An empty read function means getdents64 itself.
	explicit FolderReader(ReadFunction read = {});
	FolderReader(const FolderReader&) = delete;
	FolderReader& operator=(const FolderReader&) = delete;
	~FolderReader();

	// False when the folder cannot be listed: not there, not a folder, not
	// readable, or not searchable (its listing would show names that no
	// lookup reaches). bufferSize is a hint; the buffer holds at least one
	// record.
	bool Open(const std::string& folder, size_t bufferSize);

	// The folder as it was when Open began, so that what the listing
	// showed can be told apart from what changed after.
	const FolderStamp& Stamp() const { return fStamp; }

	void BeginSweep();

	// Up to room further entries of the sweep, valid until the next call;
	// 0 once the sweep has come round, or when a read failed (after which
	// every sweep is empty).
	size_t Next(Entry* entries, size_t room);

	// Gives the last count entries of the last Next back, to come first in
	// the next sweep.
	void Unread(size_t count);

	// The errno of what made Open or a read fail; 0 while nothing has.
	int Error() const { return fError; }
	// The open folder, for lookups relative to it; -1 when Open failed.
	int Descriptor() const { return fFd; }

private:
	bool Refill();
	bool AtSweepEnd() const;

	ReadFunction fRead;
	int fFd = -1;
	FolderStamp fStamp;
	std::vector<char> fBuffer;
	size_t fUsed = 0;		// bytes the last read gave
	size_t fAt = 0;			// the next record in fBuffer
	std::vector<size_t> fGiven;	// where the records of the last Next begin
	bool fFailed = false;
	int fError = 0;

	// Entries are counted in listing order from the start of the folder;
	// the sweep ends when, having gone round, it is back where it began.
	size_t fPosition = 0;
	size_t fSweepStart = 0;
	bool fWrapped = false;
	bool fSweepDone = false;
};

}	// namespace storage
