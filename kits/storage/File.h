// A regular file opened for reading, writing or both. Not thread-safe.
#pragma once

#include <sys/types.h>

#include "Node.h"
#include "StorageDefs.h"

class BFile : public BNode {
public:
	BFile();
	// SetTo(path, openMode).
	BFile(const char* path, uint32 openMode);

	// Opens the file at path with one access mode of StorageDefs.h and any
	// of its flags; a new file gets mode 0666 less the umask. A link at the
	// path is followed. Gives InitCheck():
	//   B_BAD_VALUE for a null path or an unknown mode;
	//   otherwise the system's failure (B_ENTRY_NOT_FOUND, B_IS_A_DIRECTORY,
	//   B_PERMISSION_DENIED, B_READ_ONLY_DEVICE, B_FILE_EXISTS...).
	// B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE (0x602) opens for reading
	// and writing at length 0, creating the file when it is missing.
	status_t SetTo(const char* path, uint32 openMode);

	// Hands the bytes to the system in one write(2), at once, with nothing
	// kept back. Gives the count written, which may be short of size (a full
	// disk, a size limit), or a negative status: the system's failure
	// (B_DEVICE_FULL, B_IO_ERROR...), or InitCheck() when not open.
	ssize_t Write(const void* buffer, size_t size);
};
