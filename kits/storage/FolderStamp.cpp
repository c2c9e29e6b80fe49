#include "FolderStamp.h"

#include <sys/stat.h>

namespace storage {

namespace {

int64_t Nanoseconds(int64_t seconds, int64_t nanoseconds) { return seconds * 1'000'000'000 + nanoseconds; }

}	// namespace

timespec FolderStamp::Now()
{
	// The coarse clock is the one file systems take their times from: a
	// change after this moment never has an earlier time.
	timespec now{};
	clock_gettime(CLOCK_REALTIME_COARSE, &now);
	return now;
}

FolderStamp FolderStamp::Of(int fd, timespec started)
{
	struct stat info;
	FolderStamp stamp;
	if (fstat(fd, &info) != 0)
		return stamp;
	stamp.known = true;
	stamp.device = info.st_dev;
	stamp.inode = info.st_ino;
	stamp.changedSeconds = info.st_ctim.tv_sec;
	stamp.changedNanoseconds = info.st_ctim.tv_nsec;
	stamp.listedSeconds = started.tv_sec;
	stamp.listedNanoseconds = started.tv_nsec;
	return stamp;
}

bool FolderStamp::StillHolds(const std::string& folder, std::chrono::nanoseconds settled) const
{
	if (!known)
		return false;
	if (Nanoseconds(changedSeconds, changedNanoseconds) + settled.count()
		> Nanoseconds(listedSeconds, listedNanoseconds))
		return false;
	struct stat info;
	return stat(folder.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode
		&& info.st_ctim.tv_sec == changedSeconds && info.st_ctim.tv_nsec == changedNanoseconds;
}

}	// namespace storage
