// Lists of paths, each ended by a NUL byte (as find -print0 and xargs -0
// write and read them), for selections too big for a command line. A list
// is read in blocks and never held whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace host {

// Called with each path in order; the text is valid only during the call.
using PathSink = std::function<void(std::string_view path)>;

// Cuts a list that arrives in blocks of any size into its paths. Empty
// names are skipped; the last path needs no NUL after it.
//   "a\0b c\0"  -> "a", "b c"
//   "a\0\0b"    -> "a", "b"
//   "a" then "b\0c" -> "ab", "c"
class PathListSplitter {
public:
	explicit PathListSplitter(PathSink each) : fEach(std::move(each)) {}

	void Add(std::string_view block);
	// The path the list ends with, if no NUL followed it.
	void Finish();

private:
	PathSink fEach;
	// The start of a path that the next block goes on with.
	std::string fPartial;
};

// Gives each path of the file at path, or of standard input for "-", to
// each. False with a message if it cannot be read; the paths read before
// a failure have been given.
bool ReadPathList(const std::string& path, const PathSink& each, std::string* error);

}	// namespace host
