/*
 * Reads a NUL-separated list block by block and hands each path on as soon as its end is seen. A
 * path whole within one block goes out as a view into that block; one cut by the block's end
 * gathers in fPartial, so Finish must follow the last Add.
 */
#include "PathList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "SystemCalls.h"

namespace host {

namespace {

// Large enough that reading costs little per path.
constexpr size_t kBlock = 1 << 20;

}	// namespace

void PathListSplitter::Add(std::string_view block)
{
	while (!block.empty()) {
		size_t end = block.find('\0');
		if (end == std::string_view::npos) {
			fPartial.append(block);
			return;
		}
		// With "a" held, a block "b\0" gives "ab", and a block starting with NUL gives "a".
		if (!fPartial.empty()) {
			fPartial.append(block.substr(0, end));
			fEach(fPartial);
			fPartial.clear();
		} else if (end > 0) {
			fEach(block.substr(0, end));
		}
		block.remove_prefix(end + 1);
	}
}

void PathListSplitter::Finish()
{
	if (!fPartial.empty())
		fEach(fPartial);
	fPartial.clear();
}

bool ReadPathList(const std::string& path, const PathSink& each, std::string* error)
{
	bool standardInput = path == "-";
	int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
	int failure = errno;
	if (fd >= 0) {
		PathListSplitter splitter(each);
		std::unique_ptr<char[]> buffer(new char[kBlock]);
		ssize_t got;
		while ((got = sys::Read(fd, buffer.get(), kBlock)) > 0)
			splitter.Add(std::string_view(buffer.get(), static_cast<size_t>(got)));
		failure = errno;
		if (!standardInput)
			sys::CloseKeepingErrno(fd);
		// After a failed read the held start of a path is dropped, as it may be cut short.
		if (got == 0) {
			splitter.Finish();
			return true;
		}
	}
	*error = (standardInput ? std::string("standard input") : "'" + path + "'") + ": " + std::strerror(failure);
	return false;
}

}	// namespace host
