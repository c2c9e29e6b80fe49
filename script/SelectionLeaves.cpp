#include "SelectionLeaves.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Message.h"

namespace {

// What an entry's type byte says.
enum : char {
	kNotSeen,	// no listing has settled it: looked at alone
	kUnknown,	// listed as DT_UNKNOWN: looked at alone
	kPlain,		// listed, and no link: keeps its own name
	kLink,		// listed as a link: followed in full
};

char TypeFromListing(unsigned char type)
{
	switch (type) {
		case DT_LNK: return kLink;
		case DT_UNKNOWN: return kUnknown;
		default: return kPlain;
	}
}

// Only such a name can be in a listing; any other is looked at alone.
bool CanBeListed(std::string_view name)
{
	return !name.empty() && name != "." && name != ".."
		&& name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A guess at a record's size, to size the listing's buffer by the entries
// it is likely to read.
constexpr size_t kRecordGuess = 48;
constexpr size_t kBatch = 64;
constexpr size_t kAhead = 16;

}	// namespace

SelectionLeaves::Tuning SelectionLeaves::DefaultTuning()
{
	return Tuning{
		// Below this, opening and reading a listing costs more than the
		// fstatat calls it could save.
		.minimumToList = 16,
		// A listed entry costs a fraction of an fstatat (a quarter on tmpfs,
		// less on disk file systems): two misses per entry still to settle
		// bound the loss, where the listing does not pay, to about half of
		// what those entries cost alone.
		.missesPerUnresolved = 2,
		.windowEntries = 1 << 20,
		.windowBytes = 32 << 20,
		.read = {},
	};
}

SelectionLeaves::SelectionLeaves(const BMessage& selection) : SelectionLeaves(selection, DefaultTuning()) {}

SelectionLeaves::SelectionLeaves(const BMessage& selection, Tuning tuning)
	:
	fSelection(selection),
	fTuning(std::move(tuning))
{
	fTuning.minimumToList = std::max<size_t>(fTuning.minimumToList, 1);
	fTuning.windowEntries = std::max<size_t>(fTuning.windowEntries, 1);
	// An id has room for 4096 chunks.
	fTuning.windowBytes = std::min<size_t>(fTuning.windowBytes, size_t{1} << 30);
}

SelectionLeaves::~SelectionLeaves() = default;

bool SelectionLeaves::Next(std::string_view* leaf)
{
	if (fEntry == fWindowEntries && !FillWindow())
		return false;
	while (fRun + 1 < fRuns.size() && fRuns[fRun + 1].first <= fEntry)
		fRun++;
	const char type = fArena.TypeAt(fAt);
	const std::string_view name = fArena.NameAt(fAt);
	fAt = fArena.After(fAt, name);
	fEntry++;
	if (type == kPlain) {
		*leaf = name;
		return true;
	}
	fRef.directory = fFolders[fRuns[fRun].folder].path;
	fRef.name.assign(name);
	*leaf = type == kLink ? fAlone.LeafOfLink(fRef) : fAlone.LeafOf(fRef);
	return true;
}

bool SelectionLeaves::FillWindow()
{
	fArena.Clear();
	fRuns.clear();
	fFolders.clear();
	fFolderIds.clear();
	fWindowEntries = fEntry = fAt = fRun = 0;
	while (!fSelectionEnded && fWindowEntries < fTuning.windowEntries && fArena.Bytes() < fTuning.windowBytes) {
		if (fNextIndex == std::numeric_limits<int32_t>::max()
			|| fSelection.FindRef("refs", fNextIndex, &fRef) != B_OK) {
			fSelectionEnded = true;
			break;
		}
		fNextIndex++;
		const uint32_t folder = FolderOf(fRef.directory);
		const uint32_t id = fArena.Append(fRef.name);
		if (fRuns.empty() || fRuns.back().folder != folder)
			fRuns.push_back(Run{fWindowEntries, id, folder});
		fFolders[folder].entries++;
		fWindowEntries++;
	}
	if (fWindowEntries == 0)
		return false;

	for (uint32_t folder = 0; folder < fFolders.size(); folder++) {
		if (fFolders[folder].entries >= fTuning.minimumToList)
			SettleByListing(folder);
	}
	if (fKept && fKeptPath != fFolders[fRuns.back().folder].path)
		fKept.reset();
	return true;
}

uint32_t SelectionLeaves::FolderOf(const std::string& path)
{
	if (!fRuns.empty() && fFolders[fRuns.back().folder].path == path)
		return fRuns.back().folder;
	auto [known, added] = fFolderIds.try_emplace(path, static_cast<uint32_t>(fFolders.size()));
	if (added)
		fFolders.push_back(Folder{path, 0});
	return known->second;
}

void SelectionLeaves::Arena::Clear()
{
	// Chunks of the usual size serve again; larger ones go.
	std::erase_if(fChunks, [](const Chunk& chunk) { return chunk.size != kChunkSize; });
	for (Chunk& chunk : fChunks)
		chunk.used = 0;
	fInUse = 0;
	fBytes = 0;
}

uint32_t SelectionLeaves::Arena::Append(std::string_view name)
{
	char length[10];
	size_t lengthBytes = 0;
	for (size_t left = name.size();; left >>= 7) {
		if (left < 0x80) {
			length[lengthBytes++] = static_cast<char>(left);
			break;
		}
		length[lengthBytes++] = static_cast<char>(0x80 | (left & 0x7F));
	}
	const size_t size = 1 + lengthBytes + name.size();

	if (fInUse == 0 || fChunks[fInUse - 1].size - fChunks[fInUse - 1].used < size) {
		// The chunks after those in use are free ones of the usual size.
		if (size > kChunkSize || fInUse == fChunks.size()) {
			const size_t room = std::max(size, kChunkSize);
			fChunks.insert(fChunks.begin() + static_cast<ptrdiff_t>(fInUse),
				Chunk{std::make_unique_for_overwrite<char[]>(room), room, 0});
		}
		fInUse++;
	}
	Chunk& chunk = fChunks[fInUse - 1];
	const uint32_t id = static_cast<uint32_t>((fInUse - 1) << kOffsetBits | chunk.used);
	char* at = chunk.bytes.get() + chunk.used;
	*at = kNotSeen;
	std::memcpy(at + 1, length, lengthBytes);
	std::memcpy(at + 1 + lengthBytes, name.data(), name.size());
	chunk.used += size;
	fBytes += size;
	return id;
}

std::string_view SelectionLeaves::Arena::NameAt(uint32_t id) const
{
	const char* bytes = fChunks[id >> kOffsetBits].bytes.get() + (id & kOffsetMask) + 1;
	size_t length = 0;
	for (int shift = 0;; shift += 7) {
		const unsigned char byte = static_cast<unsigned char>(*bytes++);
		length |= static_cast<size_t>(byte & 0x7F) << shift;
		if (byte < 0x80)
			break;
	}
	return std::string_view(bytes, length);
}

uint32_t SelectionLeaves::Arena::After(uint32_t id, std::string_view name) const
{
	const Chunk& chunk = fChunks[id >> kOffsetBits];
	const size_t end = static_cast<size_t>(name.data() + name.size() - chunk.bytes.get());
	if (end == chunk.used)
		return static_cast<uint32_t>(((id >> kOffsetBits) + 1) << kOffsetBits);
	return static_cast<uint32_t>((id & ~kOffsetMask) | end);
}

void SelectionLeaves::SettleByListing(uint32_t folderId)
{
	const Folder& folder = fFolders[folderId];
	// A relative folder names nothing certain; LeafFinder decides alone.
	if (folder.path.empty() || folder.path[0] != '/')
		return;

	const auto nameOf = [this](uint32_t at) { return fArena.NameAt(at); };
	fTable.Reset(folder.entries);
	size_t unsettled = 0;
	// Each slot is fetched a few names before it is filled.
	struct Pending {
		uint64_t hash;
		std::string_view name;
		uint32_t at;
	};
	Pending pending[kAhead];
	size_t waiting = 0;
	const auto insert = [&](const Pending& name) {
		// A name given twice is settled once; the others look alone.
		if (fTable.Insert(name.hash, name.name, name.at, nameOf))
			unsettled++;
	};
	for (size_t run = 0; run < fRuns.size(); run++) {
		if (fRuns[run].folder != folderId)
			continue;
		const size_t end = run + 1 < fRuns.size() ? fRuns[run + 1].first : fWindowEntries;
		uint32_t at = fRuns[run].at;
		for (size_t entry = fRuns[run].first; entry < end; entry++) {
			const std::string_view name = fArena.NameAt(at);
			if (CanBeListed(name)) {
				if (waiting >= kAhead)
					insert(pending[waiting % kAhead]);
				const uint64_t hash = fTable.HashOf(name);
				fTable.Prefetch(hash);
				pending[waiting % kAhead] = Pending{hash, name, at};
				waiting++;
			}
			at = fArena.After(at, name);
		}
	}
	for (size_t oldest = waiting - std::min(waiting, kAhead); oldest < waiting; oldest++)
		insert(pending[oldest % kAhead]);
	if (unsettled == 0)
		return;

	std::unique_ptr<FolderListing> listing;
	if (fKept && fKeptPath == folder.path) {
		listing = std::move(fKept);
	} else {
		listing = std::make_unique<FolderListing>(fTuning.read);
		const size_t likelyRead = unsettled * (fTuning.missesPerUnresolved + 1);
		if (!listing->Open(folder.path, std::min(likelyRead, size_t{1} << 24) * kRecordGuess))
			return;
	}

	listing->BeginSweep();
	size_t misses = 0;
	FolderListing::Entry batch[kBatch];
	uint64_t hashes[kBatch];
	while (unsettled > 0) {
		const size_t count = listing->Next(batch, kBatch);
		if (count == 0)
			break;
		for (size_t i = 0; i < count; i++) {
			hashes[i] = fTable.HashOf(batch[i].name);
			fTable.Prefetch(hashes[i]);
		}
		size_t used = 0;
		bool stop = false;
		while (used < count && !stop) {
			const size_t i = used++;
			uint32_t at;
			if (fTable.Find(hashes[i], batch[i].name, &at, nameOf) && fArena.TypeAt(at) == kNotSeen) {
				fArena.TypeAt(at) = TypeFromListing(batch[i].type);
				stop = --unsettled == 0;
			} else {
				stop = ++misses > fTuning.missesPerUnresolved * unsettled;
			}
		}
		// What was read but not looked at is for the next window.
		listing->Unread(count - used);
		if (stop)
			break;
	}

	if (folderId == fRuns.back().folder) {
		fKeptPath = folder.path;
		fKept = std::move(listing);
	}
}
