#include "ReplacingFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Large enough that a write costs little per line, small enough to hold.
constexpr size_t kBlock = 1 << 20;
constexpr int kNameAttempts = 100;

status_t LastError() { return status_from_errno(errno); }

// Hidden, and short enough beside any leaf.
std::string TemporaryName()
{
	uint64_t value = 0;
	if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		value = static_cast<uint64_t>(now.tv_nsec) * 2654435761u ^ static_cast<uint64_t>(getpid()) << 32;
	}
	static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
	std::string name = ".kaltro-";
	for (int i = 0; i < 12; i++, value >>= 5)
		name += kDigits[value & 31];
	return name;
}

status_t WriteAll(int fd, std::string_view bytes)
{
	while (!bytes.empty()) {
		ssize_t wrote = write(fd, bytes.data(), bytes.size());
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote < 0)
			return LastError();
		if (wrote == 0)
			return B_IO_ERROR;
		bytes.remove_prefix(static_cast<size_t>(wrote));
	}
	return B_OK;
}

// The system's device folder, /dev, whose links such as /dev/stdout a save
// would otherwise replace with a plain file.
bool HoldsDevices(int folderFd)
{
	struct stat folder;
	struct stat devices;
	return fstat(folderFd, &folder) == 0 && stat("/dev", &devices) == 0 && folder.st_dev == devices.st_dev
		&& folder.st_ino == devices.st_ino;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}	// namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

status_t ReplacingFile::Open(const std::string& path)
{
	Abandon();
	size_t slash = path.rfind('/');
	if (path.empty() || path[0] != '/' || slash + 1 == path.size())
		return Fail(B_BAD_VALUE);
	fLeaf = path.substr(slash + 1);
	std::string folder = slash == 0 ? "/" : path.substr(0, slash);

	// Read access only lets the folder be flushed; the rest works without.
	fFolderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	fFolderSyncable = fFolderFd >= 0;
	if (fFolderFd < 0 && errno == EACCES)
		fFolderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (fFolderFd < 0)
		return Fail(LastError());

	if (HoldsDevices(fFolderFd))
		return Fail(B_NOT_ALLOWED);

	struct stat old;
	bool replacesFile = false;
	if (fstatat(fFolderFd, fLeaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
		if (S_ISDIR(old.st_mode))
			return Fail(B_IS_A_DIRECTORY);
		// A device is shared by the whole system (/dev/null); replacing it
		// would harm far more than this save.
		if (S_ISCHR(old.st_mode) || S_ISBLK(old.st_mode))
			return Fail(B_NOT_ALLOWED);
		// A file the user may not write is not replaced behind their back.
		replacesFile = S_ISREG(old.st_mode);
		if (replacesFile && faccessat(fFolderFd, fLeaf.c_str(), W_OK, AT_EACCESS) != 0)
			return Fail(LastError());
	} else if (errno != ENOENT) {
		return Fail(LastError());
	}

	status_t status = CreateFile();
	if (status == B_OK && replacesFile)
		status = KeepModeAndOwner(old.st_mode, old.st_uid, old.st_gid);
	if (status != B_OK)
		return Fail(status);
	fBuffer.reserve(kBlock);
	return fStatus = B_OK;
}

status_t ReplacingFile::CreateFile()
{
	// A file without a name leaves nothing behind if the process dies; it
	// can be named later only through /proc.
	fFd = openat(fFolderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
	if (fFd >= 0) {
		if (faccessat(AT_FDCWD, ProcPath(fFd).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
			return B_OK;
		close(fFd);
		fFd = -1;
		return CreateNamedFile();
	}
	// Not offered by this file system or kernel.
	if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
		return CreateNamedFile();
	return LastError();
}

status_t ReplacingFile::CreateNamedFile()
{
	for (int attempt = 0; attempt < kNameAttempts; attempt++) {
		std::string name = TemporaryName();
		fFd = openat(fFolderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (fFd >= 0) {
			fTemporary = name;
			return B_OK;
		}
		if (errno != EEXIST)
			return LastError();
	}
	return B_FILE_EXISTS;
}

status_t ReplacingFile::KeepModeAndOwner(mode_t mode, uid_t owner, gid_t group)
{
	// Only root may give a file away; the group may still be ours to set.
	if (fchown(fFd, owner, group) != 0 && errno == EPERM)
		(void)fchown(fFd, static_cast<uid_t>(-1), group);
	// Set-id bits are dropped, as a write by another user drops them.
	return fchmod(fFd, mode & 0777) == 0 ? B_OK : LastError();
}

status_t ReplacingFile::Write(std::string_view bytes)
{
	if (fStatus != B_OK)
		return fStatus;
	fBuffer.append(bytes);
	return fBuffer.size() < kBlock ? B_OK : Flush();
}

status_t ReplacingFile::Flush()
{
	status_t status = WriteAll(fFd, fBuffer);
	fBuffer.clear();
	return status == B_OK ? B_OK : Fail(status);
}

status_t ReplacingFile::Commit()
{
	if (fStatus != B_OK)
		return fStatus;
	if (status_t status = Flush(); status != B_OK)
		return status;
	if (fsync(fFd) != 0)
		return Fail(LastError());
	if (fTemporary.empty()) {
		if (status_t status = GiveTemporaryName(); status != B_OK)
			return Fail(status);
	}
	int fd = fFd;
	fFd = -1;
	if (close(fd) != 0)
		return Fail(LastError());
	if (renameat(fFolderFd, fTemporary.c_str(), fFolderFd, fLeaf.c_str()) != 0)
		return Fail(LastError());
	fTemporary.clear();
	// The rename itself reaches the disk; the script is in place either way.
	if (fFolderSyncable)
		(void)fsync(fFolderFd);
	Abandon();
	return B_OK;
}

status_t ReplacingFile::GiveTemporaryName()
{
	// There is no renaming a file without a name over another, so it gets
	// one first, just before the rename.
	std::string source = ProcPath(fFd);
	for (int attempt = 0; attempt < kNameAttempts; attempt++) {
		std::string name = TemporaryName();
		if (linkat(AT_FDCWD, source.c_str(), fFolderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
			fTemporary = name;
			return B_OK;
		}
		if (errno != EEXIST)
			return LastError();
	}
	return B_FILE_EXISTS;
}

status_t ReplacingFile::Fail(status_t status)
{
	Abandon();
	fStatus = status;
	return status;
}

void ReplacingFile::Abandon()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	if (!fTemporary.empty())
		unlinkat(fFolderFd, fTemporary.c_str(), 0);
	fTemporary.clear();
	if (fFolderFd >= 0)
		close(fFolderFd);
	fFolderFd = -1;
	fFolderSyncable = false;
	fBuffer.clear();
	fBuffer.shrink_to_fit();
	fStatus = B_NO_INIT;
}
