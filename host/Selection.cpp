/*
 * Makes entry refs from paths in three steps: the path is made absolute, lstat or stat checks that
 * it exists, and realpath resolves its folder. RefFor keeps the leaf as written, while
 * FolderRefFor resolves the whole path. Both go through ResolveFolder and its cache, and set *ref
 * only on success.
 */
#include "Selection.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "FileHelpers.h"

namespace host {

namespace {

// Splits an absolute, resolved path into its folder and leaf.
entry_ref SplitResolved(const std::string& path)
{
	return entry_ref(std::string(FolderOfPath(path)).c_str(), std::string(LeafOfPath(path)).c_str());
}

std::string Failure(const std::string& path, int error)
{
	return "'" + path + "': " + std::strerror(error);
}

}	// namespace

std::string PathOf(const entry_ref& ref) { return ref.Path(); }

entry_ref FolderOf(const entry_ref& ref)
{
	return SplitResolved(ref.directory);
}

RefMaker::RefMaker(std::string workingFolder)
	:
	fWorkingFolder(std::move(workingFolder))
{
}

std::string RefMaker::AbsolutePath(const std::string& path) const
{
	if (!path.empty() && path[0] == '/')
		return path;
	if (fWorkingFolder == "/")
		return "/" + path;
	return fWorkingFolder + "/" + path;
}

int RefMaker::ResolveFolder(const std::string& folder, std::string* resolved)
{
	// Keyed by the text as given, so "/a" and "/a/." are two entries. Only successes are kept: a
	// failed folder is tried again, but a link changed later goes unnoticed.
	auto known = fResolved.find(folder);
	if (known != fResolved.end()) {
		*resolved = known->second;
		return 0;
	}
	char* real = realpath(folder.c_str(), nullptr);
	if (real == nullptr)
		return errno;
	*resolved = real;
	std::free(real);
	fResolved.emplace(folder, *resolved);
	return 0;
}

status_t RefMaker::RefFor(const std::string& path, entry_ref* ref, std::string* error)
{
	// An empty path names nothing, as lstat("") says; it is not the
	// working folder.
	std::string absolute = path.empty() ? path : AbsolutePath(path);
	struct stat info;
	if (lstat(absolute.c_str(), &info) != 0) {
		// Saved first, since building the message may change errno.
		int failure = errno;
		*error = Failure(path, failure);
		return status_from_errno(failure);
	}
	// Trimmed only after lstat, which needs the slash to refuse "notes.txt/" when that is a plain
	// file. The size test keeps "/" itself.
	while (absolute.size() > 1 && absolute.back() == '/')
		absolute.pop_back();
	std::string leaf(LeafOfPath(absolute));
	// ".", ".." and the root name folders, never links: resolve them whole.
	bool whole = leaf.empty() || leaf == "." || leaf == "..";
	std::string folder = whole ? absolute : std::string(FolderOfPath(absolute));
	std::string resolved;
	if (int failure = ResolveFolder(folder, &resolved); failure != 0) {
		*error = Failure(path, failure);
		return status_from_errno(failure);
	}
	// For "/home/u/x/.." the whole path resolves to "/home/u", which splits into {"/home", "u"}.
	entry_ref made = whole ? SplitResolved(resolved) : entry_ref(resolved.c_str(), leaf.c_str());
	// The root has no name for %F, and no folder to run a script in.
	if (made.name.empty()) {
		*error = "'" + path + "': the root folder cannot be selected";
		return B_NOT_ALLOWED;
	}
	*ref = std::move(made);
	return B_OK;
}

status_t RefMaker::FolderRefFor(const std::string& path, entry_ref* ref, std::string* error)
{
	std::string absolute = path.empty() ? path : AbsolutePath(path);
	struct stat info;
	// Unlike lstat, this follows a link, so a dangling one fails here.
	if (stat(absolute.c_str(), &info) != 0) {
		int failure = errno;
		*error = Failure(path, failure);
		return status_from_errno(failure);
	}
	// realpath accepts plain files too, so ResolveFolder would not catch this.
	if (!S_ISDIR(info.st_mode)) {
		*error = Failure(path, ENOTDIR);
		return B_NOT_A_DIRECTORY;
	}
	std::string resolved;
	if (int failure = ResolveFolder(absolute, &resolved); failure != 0) {
		*error = Failure(path, failure);
		return status_from_errno(failure);
	}
	*ref = SplitResolved(resolved);
	// The root is accepted here, with an empty name.
	return B_OK;
}

}	// namespace host
