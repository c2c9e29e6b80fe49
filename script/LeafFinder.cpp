#include "LeafFinder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Entry.h"
#include "Path.h"

LeafFinder::~LeafFinder()
{
	if (fFolderFd >= 0)
		close(fFolderFd);
}

std::string_view LeafFinder::LeafOf(const entry_ref& ref)
{
	// Only a link can lead to another name; anything else, even something
	// that is not there, keeps its own.
	if (!MayBeLink(ref))
		return ref.name;
	return LeafOfLink(ref);
}

std::string_view LeafFinder::LeafOfLink(const entry_ref& ref)
{
	BEntry entry(&ref, true);
	BPath path;
	// An empty %F would make "%P/%F" the folder itself.
	if (entry.GetPath(&path) != B_OK || path.Leaf()[0] == '\0')
		return ref.name;
	// The script runs in the ref's folder, where only an end that lies
	// there has its own name; the link's name leads to any other end.
	std::string_view end = path.Path();
	std::string_view endFolder = end.substr(0, std::max<size_t>(end.rfind('/'), 1));
	if (endFolder != ref.directory && !IsRefFolder(ref, std::string(endFolder)))
		return ref.name;
	fLeaf = path.Leaf();
	return fLeaf;
}

bool LeafFinder::IsRefFolder(const entry_ref& ref, const std::string& folder)
{
	if (!fFolderKnown || ref.directory != fFolder)
		OpenFolder(ref.directory);
	if (!fFolderIdentity)
		return false;
	// Links of one selection mostly lead into the same few folders.
	if (folder != fLastEndFolder) {
		struct stat other;
		fLastEndFolder = folder;
		fLastEndFolderIsRefFolder = stat(folder.c_str(), &other) == 0 && other.st_dev == fFolderDevice
			&& other.st_ino == fFolderInode;
	}
	return fLastEndFolderIsRefFolder;
}

bool LeafFinder::MayBeLink(const entry_ref& ref)
{
	if (!fFolderKnown || ref.directory != fFolder)
		OpenFolder(ref.directory);
	struct stat info;
	// When the folder or the entry cannot be looked at here, the full
	// lookup decides.
	if (fFolderFd < 0 || fstatat(fFolderFd, ref.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
		return true;
	return S_ISLNK(info.st_mode);
}

void LeafFinder::OpenFolder(const std::string& folder)
{
	if (fFolderFd >= 0)
		close(fFolderFd);
	fFolder = folder;
	fFolderKnown = true;
	fFolderFd = -1;
	if (!folder.empty() && folder[0] == '/')
		fFolderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	struct stat own;
	fFolderIdentity = fFolderFd >= 0 && fstat(fFolderFd, &own) == 0;
	fFolderDevice = fFolderIdentity ? own.st_dev : 0;
	fFolderInode = fFolderIdentity ? own.st_ino : 0;
	fLastEndFolder.clear();
	fLastEndFolderIsRefFolder = false;
}
