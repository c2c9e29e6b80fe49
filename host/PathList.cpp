#include "PathList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileHelpers.h"

namespace host {

void SplitPathList(std::string_view list, std::vector<std::string>* paths)
{
	while (!list.empty()) {
		size_t end = list.find('\0');
		std::string_view path = list.substr(0, end);
		if (!path.empty())
			paths->emplace_back(path);
		if (end == std::string_view::npos)
			break;
		list.remove_prefix(end + 1);
	}
}

bool ReadPathList(const std::string& path, std::vector<std::string>* paths, std::string* error)
{
	bool standardInput = path == "-";
	int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
	std::string contents;
	bool read = fd >= 0 && ReadAll(fd, &contents);
	int failure = errno;
	if (fd >= 0 && !standardInput)
		close(fd);
	if (!read) {
		*error = (standardInput ? std::string("standard input") : "'" + path + "'")
			+ ": " + std::strerror(failure);
		return false;
	}
	SplitPathList(contents, paths);
	return true;
}

}	// namespace host
