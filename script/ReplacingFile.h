// Puts a new file under a name in one step. The bytes go to a file of its
// own in the same folder, which is flushed to disk and renamed over the
// name only when whole, so the name holds what it held before or the whole
// new file, whatever happens in between, a kill included. The name itself
// is replaced, never followed: a link, FIFO or socket there is replaced,
// and nothing is written through it; a folder, a link to one or a device
// there, and any name in /dev, is left alone. While a file is open, a file
// size limit makes writes fail instead of killing the process, and SIGTERM,
// SIGHUP or SIGINT first remove the new file's temporary name, if it has
// one, then end the process as before. Linux; one object per thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "SupportDefs.h"

class ReplacingFile {
public:
	ReplacingFile() = default;
	ReplacingFile(const ReplacingFile&) = delete;
	ReplacingFile& operator=(const ReplacingFile&) = delete;
	// An uncommitted file goes; the name stays as it was.
	~ReplacingFile();

	// Prepares a new, empty file for the absolute path. A new name gets
	// mode 0666 less the umask; an existing file passes on its permission
	// bits, ACLs and other attributes, and its owner and group only where
	// they are this process's (KeepAttributes). Either way the owner may
	// read it. A file system that stores no modes or attributes is no
	// failure. B_OK, or the failure, with nothing changed:
	//   "/d/s.sh", no folder /d           B_ENTRY_NOT_FOUND
	//   "/d/sub", a folder or a link to one
	//                                     B_IS_A_DIRECTORY
	//   "/dev/null", a device             B_NOT_ALLOWED
	//   "/dev/stdout", any name in /dev   B_NOT_ALLOWED
	//   "/d/s.sh", a file this process
	//     may not write (mode 0444)       B_PERMISSION_DENIED
	//   "/ro/s.sh", a folder it may not
	//     write to, or a read-only volume B_PERMISSION_DENIED, B_READ_ONLY_DEVICE
	//   "relative", "/d/", "/"            B_BAD_VALUE
	status_t Open(const std::string& path);

	// Adds bytes after those written before; they reach the file in blocks.
	// A failure (a full disk, a file size limit) is final: the new file goes
	// and every later call fails.
	status_t Write(std::string_view bytes);

	// Writes what is left, flushes the file to disk and renames it over the
	// name. Only when it gives B_OK has the name changed; on a failure the
	// new file goes.
	status_t Commit();

	// Drops the new file; the name stays as it was. Done by every failure.
	void Abandon();

	// After a Commit: whether the name still holds the committed file and
	// nobody but this process's user can change it or put another there
	// (CheckOnlyOwnerMayChange); B_NO_INIT before.
	status_t CheckOnlyOwnerMayChange() const;

private:
	status_t Fail(status_t status);
	status_t CreateFile();
	status_t CreateNamedFile();
	status_t Flush();
	status_t GiveTemporaryName();
	void SetTemporary(const std::string& name);
	void ClearTemporary();

	std::string fPath;
	bool fGuarded = false;
	int fNameSlot = -1;
	std::string fCommittedPath;
	dev_t fCommittedDevice = 0;
	ino_t fCommittedInode = 0;
	int fFolderFd = -1;
	bool fFolderSyncable = false;
	int fFd = -1;
	// Set only while the new file is under a name of its own in the folder.
	std::string fTemporary;
	std::string fLeaf;
	std::string fBuffer;
	status_t fStatus = B_NO_INIT;
};
