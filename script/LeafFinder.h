// The name that %F stands for, which names the selected entry from the
// ref's folder, where the script runs: the leaf of the entry a selected
// link leads to once links are followed, where that entry lies in the
// ref's folder too; otherwise the ref's own name: for a link whose end
// lies in another folder (that end's bare name would name another file
// here, or none), and for one that leads nowhere (a dangling link, a loop,
// an entry that has gone) or to the root folder, which has no name of its
// own. BEntry(ref, true) and BPath::Leaf, made cheap for a selection whose
// entries share a folder: the folder is opened once, and an entry that is
// no link costs one fstatat. Not thread-safe.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "EntryRef.h"

class LeafFinder {
public:
	LeafFinder() = default;
	LeafFinder(const LeafFinder&) = delete;
	LeafFinder& operator=(const LeafFinder&) = delete;
	~LeafFinder();

	// Valid until the next call, or until ref changes.
	//   {"/d", "file"}                       -> "file"
	//   {"/d", "link"}, link -> "target"      -> "target"
	//   {"/d", "link"}, link -> "../e/target" -> "link"
	//   {"/d", "dangling"}                   -> "dangling"
	//   {"/d", "root"}, root -> "/"          -> "root"
	std::string_view LeafOf(const entry_ref& ref);

	// The same for an entry already seen to be a link.
	std::string_view LeafOfLink(const entry_ref& ref);

private:
	bool MayBeLink(const entry_ref& ref);
	bool IsRefFolder(const entry_ref& ref, const std::string& folder);
	void OpenFolder(const std::string& folder);

	std::string fFolder;
	bool fFolderKnown = false;
	int fFolderFd = -1;
	bool fFolderIdentity = false;
	dev_t fFolderDevice = 0;
	ino_t fFolderInode = 0;
	// Whether the end folder looked at last is the ref's folder.
	std::string fLastEndFolder;
	bool fLastEndFolderIsRefFolder = false;
	std::string fLeaf;
};
