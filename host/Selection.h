// Turns paths as a user or a file manager hands them over into entry refs.
#pragma once

#include <string>
#include <unordered_map>

#include "EntryRef.h"
#include "SupportDefs.h"

namespace host {

// The path an entry ref names: "/" for the root, directory + "/" + name
// otherwise.
std::string PathOf(const entry_ref& ref);

// Relative paths are taken from a working folder. A ref's folder is
// resolved (links, "." and ".." as the kernel reads them) and its leaf is
// kept as written, so a link names itself:
//   "notes.txt" in /home/u           -> {"/home/u", "notes.txt"}
//   "/home/u/docs/../a"              -> {"/home/u", "a"}
//   "/home/u/link-to-dir/"           -> {"/home/u", "link-to-dir"}
//   "/home/u/." and "/home/u/x/.."   -> {"/home", "u"}
//   "/", "/..", "." in /             -> refused: the root folder cannot be
//                                       selected (a link to it can)
class RefMaker {
public:
	// workingFolder: absolute.
	explicit RefMaker(std::string workingFolder);

	const std::string& WorkingFolder() const { return fWorkingFolder; }
	std::string AbsolutePath(const std::string& path) const;

	// The ref of an existing entry (lstat, so a dangling link counts), other
	// than the root folder. B_OK, or the failure with a message naming the
	// path as written.
	status_t RefFor(const std::string& path, entry_ref* ref, std::string* error);

	// The ref of an existing folder; a link to a folder is followed.
	status_t FolderRefFor(const std::string& path, entry_ref* ref, std::string* error);

	// The folder with links, "." and ".." resolved (realpath), remembered
	// for the next time. 0, or the errno value of the failure.
	int ResolveFolder(const std::string& folder, std::string* resolved);

private:
	std::string fWorkingFolder;
	// Many selected entries share a folder; resolving it once keeps huge
	// selections fast.
	std::unordered_map<std::string, std::string> fResolved;
};

// The ref of the folder that holds the entry: {"/home", "u"} for
// {"/home/u", "notes.txt"}.
entry_ref FolderOf(const entry_ref& ref);

}	// namespace host
