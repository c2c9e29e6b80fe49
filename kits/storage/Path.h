// An absolute path held as text. Nothing here touches the file system:
// normalising is done on the text alone, so a link before a ".." is not
// looked at ("/a/link/.." gives "/a").
#pragma once

#include <string>

#include "SupportDefs.h"

class BPath {
public:
	BPath();
	// SetTo(path, leaf, normalize).
	explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false);

	// B_OK, B_NO_INIT before any SetTo, or the status of the last SetTo.
	status_t InitCheck() const;

	// Takes an absolute path, then appends leaf as Append does. Without
	// normalize the text is kept as given but for trailing slashes; with it,
	// duplicate slashes, "." and ".." are resolved. B_BAD_VALUE for a null,
	// empty or relative path; the object is then uninitialised.
	//   "/a//b/./c/../d/", normalize  -> "/a/b/d"
	//   "/a//b/", no normalize         -> "/a//b"
	//   "/..", normalize               -> "/"
	//   "a/b"                          -> B_BAD_VALUE
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	void Unset();

	// Adds leaf as further components after a slash; a null or empty leaf
	// changes nothing. normalize applies to the whole result. B_BAD_VALUE for
	// an absolute leaf, B_NO_INIT on an uninitialised path; either way the
	// path is left as it was.
	//   "/a" + "b"               -> "/a/b"
	//   "/" + "b"                -> "/b"
	//   "/a/b" + "../c", normalize -> "/a/c"
	//   "/a" + "/b"              -> B_BAD_VALUE
	status_t Append(const char* leaf, bool normalize = false);

	// The path, or null when uninitialised. Valid until the path changes.
	const char* Path() const;
	// The last component ("" for "/"), or null when uninitialised.
	//   "/a/b" -> "b", "/" -> ""
	const char* Leaf() const;

private:
	std::string fPath;
	status_t fStatus;
};

