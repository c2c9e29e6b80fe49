// A file-system entry: a location that may hold a file, a folder or a link.
// An entry whose folder exists is valid even when nothing is there yet
// (Exists() tells). Not thread-safe; each object belongs to one thread.
#pragma once

#include <string>

#include "EntryRef.h"
#include "SupportDefs.h"

class BPath;

class BEntry {
public:
	BEntry();
	// SetTo(ref, traverse).
	explicit BEntry(const entry_ref* ref, bool traverse = false);

	// Names the entry at ref. The ref's folder must be an absolute path that
	// leads to a folder, and its name one component (not "." or ".."), empty
	// only for the root {"/", ""}.
	// traverse false: a link is kept as itself.
	// traverse true: a link at the entry is followed, and so is each link
	// it leads to, as the system would resolve them; the entry becomes the
	// end of the chain, named by the real path of its folder and its own
	// name. A missing entry that is no link is kept as it is.
	// Failures, after which the object is uninitialised:
	//   null ref, relative folder, bad name       B_BAD_VALUE
	//   folder missing                            B_ENTRY_NOT_FOUND
	//   folder not a folder                       B_NOT_A_DIRECTORY
	//   traverse, a link that leads nowhere       B_ENTRY_NOT_FOUND
	//   traverse, a loop or more than 40 links    B_LINK_LIMIT
	//   anything else the system refuses          its status
	// Examples, with /d/l a link to "../e/f" and /d a real folder:
	//   {"/d", "l"}, false -> "/d/l"
	//   {"/d", "l"}, true  -> "/e/f"
	//   {"/d", "none"}, true -> "/d/none", Exists() false
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();

	// B_OK, B_NO_INIT before any SetTo, or the failure of the last SetTo.
	status_t InitCheck() const;

	// True when something (a link included) is at the entry now.
	bool Exists() const;

	// The entry's absolute path. When uninitialised, gives InitCheck() and
	// leaves path as it was.
	status_t GetPath(BPath* path) const;
	// The entry's ref: its folder's path and its name; {"/", ""} for the
	// root. Same failure as GetPath.
	status_t GetRef(entry_ref* ref) const;

private:
	std::string fPath;
	status_t fStatus;
};

// Looks up the ref of the entry at an absolute path, which is normalised as
// text first (see BPath). A link at the path is not followed.
// B_BAD_VALUE for a null or relative path, B_ENTRY_NOT_FOUND (or the
// system's failure) when nothing is there.
//   "/bin/sh"       -> {"/bin", "sh"}
//   "/usr//bin/./"  -> {"/usr", "bin"}
//   "/"             -> {"/", ""}
status_t get_ref_for_path(const char* path, entry_ref* ref);
