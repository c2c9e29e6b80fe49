#include "SelectionBuilder.h"

#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ListedTypes.h"
#include "TypeConstants.h"

namespace host {

using storage::ListedEntries;

namespace {

constexpr uint32_t kDecided = UINT32_MAX;

std::string Failure(std::string_view path, int error)
{
	return "'" + std::string(path) + "': " + std::strerror(error);
}

}	// namespace

// A folder as the paths write it: "" for bare names, "sub/", "/d/e/".
struct SelectionBuilder::Prefix {
	std::string written;
	// Absolute, up to the leaf: what lstat is given, less the leaf.
	std::string absolute;
	// The resolved folder in fEntries, or kDecided.
	uint32_t folder;
};

SelectionBuilder::SelectionBuilder(RefMaker* refs, ListedEntries::Tuning tuning)
	:
	fRefs(refs),
	fEntries(std::move(tuning)),
	fLastPrefix(kDecided)
{
}

SelectionBuilder::~SelectionBuilder() = default;

void SelectionBuilder::AddProblem(std::string message)
{
	fPrefixOfPath.push_back(kDecided);
	fDecided.push_back({false, entry_ref(), std::move(message)});
}

bool SelectionBuilder::NeedsOwnLookup(std::string_view path, size_t slash) const
{
	std::string_view leaf = path.substr(slash + 1);
	// An empty path names nothing, a trailing "/" asks for a folder, and "."
	// and ".." name folders by a way through them; a leaf too long for any
	// listing, or a path too long for lstat, gets lstat's own answer.
	return path.empty() || leaf.empty() || leaf == "." || leaf == ".." || leaf.size() > NAME_MAX
		|| path.size() + fRefs->WorkingFolder().size() + 1 >= PATH_MAX;
}

void SelectionBuilder::AddPath(std::string_view path)
{
	size_t slash = path.rfind('/');
	if (NeedsOwnLookup(path, slash)) {
		Decide(path);
		return;
	}
	uint32_t prefix = PrefixOf(path.substr(0, slash + 1));
	if (fPrefixes[prefix].folder == kDecided || !fEntries.Add(fPrefixes[prefix].folder, path.substr(slash + 1))) {
		Decide(path);
		return;
	}
	fPrefixOfPath.push_back(prefix);
}

uint32_t SelectionBuilder::PrefixOf(std::string_view written)
{
	if (fLastPrefix != kDecided && fPrefixes[fLastPrefix].written == written)
		return fLastPrefix;
	auto known = fPrefixIds.find(std::string(written));
	if (known != fPrefixIds.end())
		return fLastPrefix = known->second;

	const std::string& working = fRefs->WorkingFolder();
	std::string absolute = !written.empty() && written[0] == '/' ? std::string(written)
		: (working == "/" ? "/" : working + "/") + std::string(written);
	// As RefFor splits a path: the folder is all before the leaf's "/".
	std::string folderText = absolute.size() == 1 ? absolute : absolute.substr(0, absolute.size() - 1);
	std::string resolved;
	uint32_t folder = kDecided;
	// A folder that cannot be resolved leaves its paths to RefFor, which
	// tells why in lstat's words.
	if (fRefs->ResolveFolder(folderText, &resolved) == 0)
		folder = fEntries.FolderOf(resolved);
	fPrefixes.push_back({std::string(written), std::move(absolute), folder});
	fLastPrefix = static_cast<uint32_t>(fPrefixes.size() - 1);
	fPrefixIds.emplace(written, fLastPrefix);
	return fLastPrefix;
}

void SelectionBuilder::Decide(std::string_view path)
{
	Decided decided;
	decided.found = fRefs->RefFor(std::string(path), &decided.ref, &decided.problem) == B_OK;
	fPrefixOfPath.push_back(kDecided);
	fDecided.push_back(std::move(decided));
}

bool SelectionBuilder::Finish(BMessage* selection, const std::function<void(const std::string&)>& report)
{
	fEntries.List();
	bool complete = true;
	// What the listings told goes with the refs, one type a ref; refs the
	// message holds already are of no type known here.
	storage::ListedTypes types;
	type_code refsType;
	int32 before = 0;
	if (selection->GetInfo("refs", &refsType, &before) == B_OK) {
		for (int32 index = 0; index < before; index++)
			types.Add(ListedEntries::kNotSeen);
	}
	// A script runs in one folder, where %F is a bare name: a selection that
	// spans folders would have it name other files.
	std::string firstFolder;
	bool spanReported = false;
	auto add = [&](const entry_ref& ref, ListedEntries::Type type) {
		if (firstFolder.empty())
			firstFolder = ref.directory;
		if (ref.directory == firstFolder) {
			selection->AddRef("refs", &ref);
			types.Add(type);
			return;
		}
		complete = false;
		if (!spanReported) {
			report("the selection spans more than one folder ('" + firstFolder + "' and '" + ref.directory
				+ "'); select entries of one folder at a time");
		}
		spanReported = true;
	};

	ListedEntries::Cursor entries(fEntries);
	size_t decided = 0;
	entry_ref ref;
	std::string_view leaf;
	ListedEntries::Type type;
	uint32_t folder;
	std::string path;
	bool anyListed = false;
	for (size_t index = 0; index < fPrefixOfPath.size(); index++) {
		if (fPrefixOfPath[index] == kDecided) {
			const Decided& decidedPath = fDecided[decided++];
			if (decidedPath.found) {
				add(decidedPath.ref, ListedEntries::kNotSeen);
			} else {
				report(decidedPath.problem);
				complete = false;
			}
			continue;
		}
		entries.Next(&leaf, &type, &folder);
		const Prefix& prefix = fPrefixes[fPrefixOfPath[index]];
		const bool listed = fEntries.StampOf(folder) != nullptr;
		anyListed = anyListed || listed;
		// Whatever the listing did not show gets an lstat of its own, which
		// tells its type as well as a listing would have.
		if (type == ListedEntries::kNotSeen) {
			path.assign(prefix.absolute).append(leaf);
			struct stat info;
			if (lstat(path.c_str(), &info) != 0) {
				report(Failure(prefix.written + std::string(leaf), errno));
				complete = false;
				continue;
			}
			type = !listed ? ListedEntries::kNotSeen : S_ISLNK(info.st_mode) ? ListedEntries::kLink
																			 : ListedEntries::kPlain;
		}
		// Set only when it changes, so that a ref costs no allocation.
		if (ref.directory != fEntries.PathOf(folder))
			ref.directory = fEntries.PathOf(folder);
		ref.name.assign(leaf);
		add(ref, type);
	}
	if (anyListed) {
		// Only the first folder's refs are in the message.
		if (!firstFolder.empty()) {
			const uint32_t first = fEntries.FolderOf(firstFolder);
			if (const storage::FolderStamp* stamp = fEntries.StampOf(first))
				types.AddFolder(firstFolder, *stamp);
		}
		const std::string bytes = types.Pack();
		selection->AddData(storage::ListedTypes::kField, B_RAW_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()));
	}
	return complete;
}

}	// namespace host
