#include "ReplacingFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "KeptAttributes.h"
#include "SystemCalls.h"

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

// While any file is being saved, a file size limit makes the write fail
// (EFBIG) instead of killing the process, and a signal that ends the
// process first takes away the temporary names in use. The handler only
// reads slots filled beforehand and calls unlinkat, sigaction and raise.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr size_t kSlots = 16;

struct NameSlot {
	std::atomic<bool> taken{false};
	std::atomic<int> folderFd{-1};	// set once the name is in place
	char name[32];
};
NameSlot sSlots[kSlots];

std::mutex sGuardLock;
int sGuards = 0;
struct sigaction sBefore[NSIG];
struct sigaction sSizeBefore;

void RemoveNamesAndEnd(int signal)
{
	int saved = errno;
	for (NameSlot& slot : sSlots) {
		int folderFd = slot.folderFd.load(std::memory_order_acquire);
		if (folderFd >= 0)
			unlinkat(folderFd, slot.name, 0);
	}
	// Ends the process as the signal would have, now that it comes again
	// with the action it had before.
	sigaction(signal, &sBefore[signal], nullptr);
	raise(signal);
	errno = saved;
}

void BeginGuard()
{
	std::lock_guard<std::mutex> hold(sGuardLock);
	if (sGuards++ > 0)
		return;
	struct sigaction ignore{};
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	sigaction(SIGXFSZ, &ignore, &sSizeBefore);
	struct sigaction remove{};
	remove.sa_handler = RemoveNamesAndEnd;
	sigemptyset(&remove.sa_mask);
	for (int signal : kEndingSignals)
		sigaddset(&remove.sa_mask, signal);
	for (int signal : kEndingSignals) {
		sigaction(signal, nullptr, &sBefore[signal]);
		// A signal the process ignores (nohup) stays ignored.
		if (sBefore[signal].sa_handler != SIG_IGN || (sBefore[signal].sa_flags & SA_SIGINFO))
			sigaction(signal, &remove, nullptr);
	}
}

void EndGuard()
{
	std::lock_guard<std::mutex> hold(sGuardLock);
	if (--sGuards > 0)
		return;
	for (int signal : kEndingSignals)
		sigaction(signal, &sBefore[signal], nullptr);
	sigaction(SIGXFSZ, &sSizeBefore, nullptr);
}

// A slot for a temporary name of folderFd, or -1 when all are in use (the
// name is then left behind by a signal, as by a kill).
int HoldName(int folderFd, const std::string& name)
{
	if (name.size() >= sizeof sSlots[0].name)
		return -1;
	for (size_t i = 0; i < kSlots; i++) {
		bool expected = false;
		if (sSlots[i].taken.compare_exchange_strong(expected, true)) {
			std::memcpy(sSlots[i].name, name.c_str(), name.size() + 1);
			sSlots[i].folderFd.store(folderFd, std::memory_order_release);
			return static_cast<int>(i);
		}
	}
	return -1;
}

void ReleaseName(int slot)
{
	if (slot < 0)
		return;
	sSlots[slot].folderFd.store(-1, std::memory_order_release);
	sSlots[slot].taken.store(false);
}

}	// namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

status_t ReplacingFile::Open(const std::string& path)
{
	Abandon();
	fCommittedPath.clear();
	size_t slash = path.rfind('/');
	if (path.empty() || path[0] != '/' || slash + 1 == path.size())
		return Fail(B_BAD_VALUE);
	fLeaf = path.substr(slash + 1);
	fPath = path;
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
		// A link to a folder stands for the folder, as it does in a path.
		struct stat target;
		if (S_ISLNK(old.st_mode) && fstatat(fFolderFd, fLeaf.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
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

	fGuarded = true;
	BeginGuard();
	status_t status = CreateFile();
	if (status == B_OK)
		status = replacesFile ? KeepAttributes(fFd, folder + (slash == 0 ? "" : "/") + fLeaf, old)
			: EnsureOwnerReads(fFd);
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
			SetTemporary(name);
			return B_OK;
		}
		if (errno != EEXIST)
			return LastError();
	}
	return B_FILE_EXISTS;
}

void ReplacingFile::SetTemporary(const std::string& name)
{
	fTemporary = name;
	fNameSlot = HoldName(fFolderFd, name);
}

void ReplacingFile::ClearTemporary()
{
	ReleaseName(fNameSlot);
	fNameSlot = -1;
	fTemporary.clear();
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
	bool written = sys::WriteAll(fFd, fBuffer.data(), fBuffer.size());
	fBuffer.clear();
	return written ? B_OK : Fail(LastError());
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
	struct stat written;
	if (fstat(fFd, &written) != 0)
		return Fail(LastError());
	int fd = fFd;
	fFd = -1;
	if (close(fd) != 0)
		return Fail(LastError());
	if (renameat(fFolderFd, fTemporary.c_str(), fFolderFd, fLeaf.c_str()) != 0)
		return Fail(LastError());
	ClearTemporary();
	fCommittedPath = fPath;
	fCommittedDevice = written.st_dev;
	fCommittedInode = written.st_ino;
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
			SetTemporary(name);
			return B_OK;
		}
		if (errno != EEXIST)
			return LastError();
	}
	return B_FILE_EXISTS;
}

status_t ReplacingFile::CheckOnlyOwnerMayChange() const
{
	if (fCommittedPath.empty())
		return B_NO_INIT;
	return ::CheckOnlyOwnerMayChange(fCommittedPath, fCommittedDevice, fCommittedInode);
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
	if (!fTemporary.empty()) {
		// Gone before its slot is: a signal in between finds nothing.
		unlinkat(fFolderFd, fTemporary.c_str(), 0);
		ClearTemporary();
	}
	if (fGuarded)
		EndGuard();
	fGuarded = false;
	if (fFolderFd >= 0)
		close(fFolderFd);
	fFolderFd = -1;
	fFolderSyncable = false;
	fBuffer.clear();
	fBuffer.shrink_to_fit();
	fStatus = B_NO_INIT;
}
