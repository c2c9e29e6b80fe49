// Lists of paths, each ended by a NUL byte (as find -print0 and xargs -0
// write and read them), for selections too big for a command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Appends each path of the list, in order. Empty names are skipped; the
// last path needs no NUL after it.
//   "a\0b c\0"  -> "a", "b c"
//   "a\0\0b"    -> "a", "b"
void SplitPathList(std::string_view list, std::vector<std::string>* paths);

// Reads the list from the file at path, or from standard input for "-".
// False with a message if it cannot be read.
bool ReadPathList(const std::string& path, std::vector<std::string>* paths, std::string* error);

}	// namespace host
