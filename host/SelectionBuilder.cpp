#include "SelectionBuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace host {

namespace {

constexpr uint32_t kDecided = UINT32_MAX;
constexpr uint32_t kNoSlot = UINT32_MAX;

// A table slot: bit 63 set once the listing showed the name, bits 32-62 a
// part of the name's hash, so that a probe reads the text only when it
// matches, and the low half the leaf's place + 1 (0: a free slot).
constexpr uint64_t kFound = 1ull << 63;
constexpr uint64_t kHashBits = 0x7fffffff00000000ull;

uint64_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

std::string Failure(std::string_view path, int error)
{
	return "'" + std::string(path) + "': " + std::strerror(error);
}

}	// namespace

// The leaves end to end, each ended by a NUL, in chunks that never move, so
// a place stays good; a place is 32 bits: the chunk, then the offset in it.
class SelectionBuilder::Leaves {
public:
	static constexpr size_t kChunkBits = 20;
	static constexpr size_t kChunk = size_t(1) << kChunkBits;
	// So that a place + 1 still fits in 32 bits.
	static constexpr size_t kMostChunks = (size_t(1) << (32 - kChunkBits)) - 1;

	// False when there is no room left; leaf: no NUL, at most NAME_MAX bytes.
	bool Append(std::string_view leaf)
	{
		if (fChunks.empty() || fUsed + leaf.size() + 1 > kChunk) {
			if (fChunks.size() == kMostChunks)
				return false;
			// The end of a chunk's leaves is an empty one.
			if (!fChunks.empty() && fUsed < kChunk)
				fChunks.back()[fUsed] = '\0';
			fChunks.emplace_back(new char[kChunk]);
			fUsed = 0;
		}
		std::memcpy(fChunks.back().get() + fUsed, leaf.data(), leaf.size());
		fChunks.back()[fUsed + leaf.size()] = '\0';
		fUsed += leaf.size() + 1;
		return true;
	}

	std::string_view At(uint32_t place) const
	{
		return fChunks[place >> kChunkBits].get() + (place & (kChunk - 1));
	}

	// Reads the leaves in the order they were appended.
	class Cursor {
	public:
		explicit Cursor(const Leaves& leaves) : fLeaves(leaves) {}

		uint32_t Place() const { return static_cast<uint32_t>(fChunk << kChunkBits | fOffset); }

		std::string_view Next()
		{
			if (fOffset == kChunk || fLeaves.fChunks[fChunk][fOffset] == '\0') {
				fChunk++;
				fOffset = 0;
			}
			std::string_view leaf = fLeaves.fChunks[fChunk].get() + fOffset;
			fOffset += leaf.size() + 1;
			return leaf;
		}

	private:
		const Leaves& fLeaves;
		size_t fChunk = 0;
		size_t fOffset = 0;
	};

private:
	std::vector<std::unique_ptr<char[]>> fChunks;
	size_t fUsed = 0;
};

// A folder as the paths write it: "" for bare names, "sub/", "/d/e/".
struct SelectionBuilder::Prefix {
	std::string written;
	// Absolute, up to the leaf: what lstat is given, less the leaf.
	std::string absolute;
	uint32_t folder;
};

// A folder the prefixes resolve to, and what its listing showed.
struct SelectionBuilder::Folder {
	std::string resolved;
	size_t paths = 0;
	// Open addressing over the selected leaves; empty when not listed.
	std::vector<uint64_t> slots;
	size_t unseen = 0;
	int fd = -1;
};

SelectionBuilder::SelectionBuilder(RefMaker* refs)
	:
	fRefs(refs),
	fLeaves(std::make_unique<Leaves>()),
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
	if (fPrefixes[prefix].folder == kDecided || !fLeaves->Append(path.substr(slash + 1))) {
		Decide(path);
		return;
	}
	fPrefixOfPath.push_back(prefix);
	fFolders[fPrefixes[prefix].folder].paths++;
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
	if (fRefs->ResolveFolder(folderText, &resolved) == 0) {
		auto [place, added] = fFolderIds.try_emplace(resolved, static_cast<uint32_t>(fFolders.size()));
		if (added)
			fFolders.emplace_back().resolved = resolved;
		folder = place->second;
	}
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

void SelectionBuilder::ListFolders()
{
	for (Folder& folder : fFolders) {
		if (folder.paths >= kFewPaths)
			OpenListing(folder);
	}
	// Each selected leaf goes into its folder's table, once however often
	// it is selected; fSlotOfPath says where. The tables outgrow the
	// caches, so the leaves are hashed a batch at a time and each slot is
	// fetched a few leaves ahead of its use.
	fSlotOfPath.assign(fPrefixOfPath.size(), kNoSlot);
	struct Pending {
		size_t index;
		uint32_t place;
		std::string_view leaf;
		uint64_t hash;
		Folder* folder;
	};
	std::vector<Pending> batch;
	batch.reserve(kBatch);
	auto insert = [&] {
		for (size_t at = 0; at < batch.size(); at++) {
			if (at + kAhead < batch.size())
				PrefetchSlot(*batch[at + kAhead].folder, batch[at + kAhead].hash);
			Pending& path = batch[at];
			size_t slot = Probe(*path.folder, path.hash, path.leaf);
			if (path.folder->slots[slot] == 0) {
				path.folder->slots[slot] = (path.hash & kHashBits) | (uint64_t(path.place) + 1);
				path.folder->unseen++;
			}
			fSlotOfPath[path.index] = static_cast<uint32_t>(slot);
		}
		batch.clear();
	};
	Leaves::Cursor leaves(*fLeaves);
	for (size_t index = 0; index < fPrefixOfPath.size(); index++) {
		if (fPrefixOfPath[index] == kDecided)
			continue;
		uint32_t place = leaves.Place();
		std::string_view leaf = leaves.Next();
		Folder& folder = fFolders[fPrefixes[fPrefixOfPath[index]].folder];
		if (folder.slots.empty())
			continue;
		batch.push_back({index, place, leaf, HashOf(leaf), &folder});
		if (batch.size() == kBatch)
			insert();
	}
	insert();
	for (Folder& folder : fFolders) {
		if (!folder.slots.empty())
			ReadListing(folder);
	}
}

void SelectionBuilder::OpenListing(Folder& folder)
{
	int fd = open(folder.resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	// A folder that may be read but not searched lists names that lstat
	// would refuse.
	if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
		close(fd);
		return;
	}
	folder.fd = fd;
	// At most three quarters full, so that a probe soon meets a free slot.
	size_t size = 16;
	while (size / 4 * 3 < folder.paths)
		size *= 2;
	folder.slots.assign(size, 0);
}

size_t SelectionBuilder::Probe(const Folder& folder, uint64_t hash, std::string_view leaf) const
{
	const size_t mask = folder.slots.size() - 1;
	size_t slot = hash & mask;
	for (; folder.slots[slot] != 0; slot = (slot + 1) & mask) {
		uint64_t value = folder.slots[slot];
		if (((value ^ hash) & kHashBits) == 0 && fLeaves->At(static_cast<uint32_t>(value) - 1) == leaf)
			break;
	}
	return slot;
}

void SelectionBuilder::PrefetchSlot(const Folder& folder, uint64_t hash)
{
	__builtin_prefetch(&folder.slots[hash & (folder.slots.size() - 1)]);
}

void SelectionBuilder::ReadListing(Folder& folder)
{
	const size_t most = folder.paths * kEntriesPerPath + kEntriesBeyond;
	std::unique_ptr<char[]> buffer(new char[kListingBlock]);
	std::vector<std::pair<std::string_view, uint64_t>> names;
	size_t read = 0;
	ssize_t got;
	while (folder.unseen > 0 && read < most
		&& (got = getdents64(folder.fd, buffer.get(), kListingBlock)) > 0) {
		names.clear();
		for (ssize_t at = 0; at < got;) {
			auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
			at += entry->d_reclen;
			std::string_view name = entry->d_name;
			names.emplace_back(name, HashOf(name));
		}
		read += names.size();
		for (size_t at = 0; at < names.size(); at++) {
			if (at + kAhead < names.size())
				PrefetchSlot(folder, names[at + kAhead].second);
			uint64_t& value = folder.slots[Probe(folder, names[at].second, names[at].first)];
			if (value != 0 && (value & kFound) == 0) {
				value |= kFound;
				folder.unseen--;
			}
		}
	}
	// Whatever the listing did not show gets an lstat of its own.
	close(folder.fd);
	folder.fd = -1;
}

bool SelectionBuilder::Exists(const Prefix& prefix, const Folder& folder, std::string_view leaf,
	uint32_t slot, std::string* problem) const
{
	if (slot != kNoSlot && (folder.slots[slot] & kFound) != 0)
		return true;
	struct stat info;
	if (lstat((prefix.absolute + std::string(leaf)).c_str(), &info) == 0)
		return true;
	*problem = Failure(prefix.written + std::string(leaf), errno);
	return false;
}

bool SelectionBuilder::Finish(BMessage* selection, const std::function<void(const std::string&)>& report)
{
	ListFolders();
	bool complete = true;
	// A script runs in one folder, where %F is a bare name: a selection that
	// spans folders would have it name other files.
	std::string firstFolder;
	bool spanReported = false;
	auto add = [&](const entry_ref& ref) {
		if (firstFolder.empty())
			firstFolder = ref.directory;
		if (ref.directory == firstFolder) {
			selection->AddRef("refs", &ref);
			return;
		}
		complete = false;
		if (!spanReported) {
			report("the selection spans more than one folder ('" + firstFolder + "' and '" + ref.directory
				+ "'); select entries of one folder at a time");
		}
		spanReported = true;
	};

	Leaves::Cursor leaves(*fLeaves);
	size_t decided = 0;
	entry_ref ref;
	std::string problem;
	for (size_t index = 0; index < fPrefixOfPath.size(); index++) {
		if (size_t ahead = index + kAhead; ahead < fSlotOfPath.size() && fSlotOfPath[ahead] != kNoSlot)
			__builtin_prefetch(&fFolders[fPrefixes[fPrefixOfPath[ahead]].folder].slots[fSlotOfPath[ahead]]);
		if (fPrefixOfPath[index] == kDecided) {
			const Decided& path = fDecided[decided++];
			if (path.found) {
				add(path.ref);
			} else {
				report(path.problem);
				complete = false;
			}
			continue;
		}
		std::string_view leaf = leaves.Next();
		const Prefix& prefix = fPrefixes[fPrefixOfPath[index]];
		const Folder& folder = fFolders[prefix.folder];
		if (!Exists(prefix, folder, leaf, fSlotOfPath[index], &problem)) {
			report(problem);
			complete = false;
			continue;
		}
		// Set only when it changes, so that a ref costs no allocation.
		if (ref.directory != folder.resolved)
			ref.directory = folder.resolved;
		ref.name.assign(leaf);
		add(ref);
	}
	return complete;
}

}	// namespace host
