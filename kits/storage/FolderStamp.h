// What a folder was when it was listed: which folder, and when its entries
// last changed. Every change of an entry (made, removed, renamed, replaced
// by a link) sets the folder's change time, which no program can set back,
// so a stamp that still holds says that what the listing showed of each
// entry holds too. POSIX.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace storage {

struct FolderStamp {
	bool known = false;
	uint64_t device = 0;
	uint64_t inode = 0;
	int64_t changedSeconds = 0;
	int64_t changedNanoseconds = 0;
	// When the listing began, by the clock the kernel stamps changes with.
	int64_t listedSeconds = 0;
	int64_t listedNanoseconds = 0;

	static timespec Now();
	// The stamp of the folder open as fd, whose listing began at started.
	static FolderStamp Of(int fd, timespec started);

	// Whether folder is still the one stamped, unchanged since. A change
	// within settled before the listing began may carry the same time as
	// one after it, where the file system's times are coarse (a second on
	// some, two on others): then it holds not.
	bool StillHolds(const std::string& folder, std::chrono::nanoseconds settled) const;

	bool operator==(const FolderStamp&) const = default;
};

}	// namespace storage
