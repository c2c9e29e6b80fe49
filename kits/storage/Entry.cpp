#include "Entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Path.h"

namespace {

// The most links the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

bool IsLeafName(const std::string& name)
{
	return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string_view FolderOf(std::string_view path)
{
	size_t slash = path.rfind('/');
	return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string Join(std::string_view folder, std::string_view name)
{
	std::string path(folder);
	if (path.back() != '/')
		path += '/';
	path += name;
	return path;
}

void SplitInto(std::string_view path, entry_ref* ref)
{
	if (path == "/") {
		*ref = entry_ref("/", "");
		return;
	}
	ref->directory = FolderOf(path);
	ref->name = path.substr(path.rfind('/') + 1);
}

status_t ReadLink(const std::string& path, off_t sizeHint, std::string* target)
{
	// Links under /proc report size 0, so grow until the text fits.
	size_t size = sizeHint > 0 ? static_cast<size_t>(sizeHint) + 1 : 256;
	for (;;) {
		target->resize(size);
		ssize_t length = readlink(path.c_str(), target->data(), size);
		if (length < 0)
			return status_from_errno(errno);
		if (static_cast<size_t>(length) < size) {
			target->resize(static_cast<size_t>(length));
			return B_OK;
		}
		size *= 2;
	}
}

status_t RealPath(const std::string& path, std::string* real)
{
	std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
	if (!resolved)
		return status_from_errno(errno);
	*real = resolved.get();
	return B_OK;
}

// Replaces path with the end of the chain of links that starts there.
status_t FollowLinks(std::string* path)
{
	for (int links = 0;; links++) {
		struct stat info;
		if (lstat(path->c_str(), &info) != 0) {
			// A missing entry is kept, a missing link target is not.
			if (errno == ENOENT && links == 0)
				return B_OK;
			return status_from_errno(errno);
		}
		if (!S_ISLNK(info.st_mode))
			return B_OK;
		if (links == kMaxLinks)
			return B_LINK_LIMIT;

		std::string target;
		status_t status = ReadLink(*path, info.st_size, &target);
		if (status != B_OK)
			return status;
		if (target.empty())
			return B_ENTRY_NOT_FOUND;
		std::string next = target[0] == '/' ? target : Join(FolderOf(*path), target);

		// A target ending in "/", "." or ".." names a folder by a way
		// through it: only the whole path resolves it.
		std::string_view leaf = std::string_view(next).substr(next.rfind('/') + 1);
		if (leaf.empty() || leaf == "." || leaf == "..")
			return RealPath(next, path);

		std::string realFolder;
		status = RealPath(std::string(FolderOf(next)), &realFolder);
		if (status != B_OK)
			return status;
		*path = Join(realFolder, leaf);
	}
}

}	// namespace

BEntry::BEntry() : fStatus(B_NO_INIT) {}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT) { SetTo(ref, traverse); }

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	fStatus = B_BAD_VALUE;
	if (ref == nullptr || ref->directory.empty() || ref->directory[0] != '/')
		return fStatus;
	bool isRoot = ref->name.empty() && ref->directory == "/";
	if (!isRoot && !IsLeafName(ref->name))
		return fStatus;

	struct stat folder;
	if (stat(ref->directory.c_str(), &folder) != 0)
		return fStatus = status_from_errno(errno);
	if (!S_ISDIR(folder.st_mode))
		return fStatus = B_NOT_A_DIRECTORY;

	std::string path = isRoot ? "/" : Join(BPath(ref->directory.c_str()).Path(), ref->name);
	if (traverse) {
		status_t status = FollowLinks(&path);
		if (status != B_OK)
			return fStatus = status;
	}
	fPath = std::move(path);
	return fStatus = B_OK;
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const { return fStatus; }

bool BEntry::Exists() const
{
	struct stat info;
	return fStatus == B_OK && lstat(fPath.c_str(), &info) == 0;
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	SplitInto(fPath, ref);
	return B_OK;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	BPath normalized(path, nullptr, true);
	if (normalized.InitCheck() != B_OK)
		return normalized.InitCheck();
	struct stat info;
	if (lstat(normalized.Path(), &info) != 0)
		return status_from_errno(errno);
	SplitInto(normalized.Path(), ref);
	return B_OK;
}
