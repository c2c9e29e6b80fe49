// Small file-system helpers that the command and the menu entries share.
// POSIX only; each reports a failure by errno, as the call that failed set it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The folder part of an absolute path, and its last component:
//   "/a/b/c" -> "/a/b", "c"        "/a" -> "/", "a"        "/" -> "/", ""
// A trailing "/" is not looked through: "/a/" -> "/a", "".
std::string_view FolderOfPath(std::string_view path);
std::string_view LeafOfPath(std::string_view path);

// Makes the folder and each missing folder above it (mode 0755 less the
// umask). False, with errno and *failed set to the folder that could not
// be made; one that is there already is fine.
bool MakeFolders(const std::string& path, std::string* failed);

// The whole file, or nullopt with errno set.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The absolute path of the current folder, however long, or nullopt with
// errno set (the folder was removed, or may not be read).
std::optional<std::string> CurrentFolder();

}	// namespace host
