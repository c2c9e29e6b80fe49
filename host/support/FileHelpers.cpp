/*
 * Splits paths, makes chains of folders and reads files through POSIX calls. The path helpers
 * return views into the caller's text, which must outlive them. The others report failure through
 * errno, so their failure paths keep it from being overwritten before they return.
 */
#include "FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "SystemCalls.h"

namespace host {

std::string_view FolderOfPath(std::string_view path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string_view::npos)
		return {};
	return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view LeafOfPath(std::string_view path)
{
	size_t slash = path.rfind('/');
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool MakeFolders(const std::string& path, std::string* failed)
{
	// Starting at 1 skips the leading slash: /a/b tries /a, then /a/b. With no slash left, substr
	// takes the whole path.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string folder = path.substr(0, slash);
		if (!folder.empty() && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
			// Copying the string may allocate and change errno, so it is saved first.
			int failure = errno;
			*failed = folder;
			errno = failure;
			return false;
		}
		if (slash == std::string::npos)
			return true;
	}
}

namespace {

bool ReadAll(int fd, std::string* contents)
{
	char buffer[1 << 16];
	for (;;) {
		ssize_t got = sys::Read(fd, buffer, sizeof buffer);
		if (got == 0)
			return true;
		if (got < 0)
			return false;
		// Text read before a failure stays in contents; ReadWholeFile drops it.
		contents->append(buffer, static_cast<size_t>(got));
	}
}

}	// namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::nullopt;
	std::string text;
	if (!ReadAll(fd, &text)) {
		sys::CloseKeepingErrno(fd);
		return std::nullopt;
	}
	// Read only: a failing close loses nothing that was read.
	close(fd);
	return text;
}

std::optional<std::string> CurrentFolder()
{
	std::vector<char> buffer(256);
	while (getcwd(buffer.data(), buffer.size()) == nullptr) {
		// ERANGE means only that the buffer is too small, so it grows from 256 to 512 and so on.
		if (errno != ERANGE)
			return std::nullopt;
		buffer.resize(buffer.size() * 2);
	}
	return std::string(buffer.data());
}

}	// namespace host
