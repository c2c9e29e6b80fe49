#include "ListedEntries.h"

#include <dirent.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace storage {

namespace {

ListedEntries::Type TypeFromListing(unsigned char type)
{
	switch (type) {
		case DT_LNK: return ListedEntries::kLink;
		case DT_UNKNOWN: return ListedEntries::kUnknown;
		default: return ListedEntries::kPlain;
	}
}

// Only such a name can be in a listing; any other is looked at alone.
bool CanBeListed(std::string_view name)
{
	// Two memchr passes: find_first_of() calls one for every character.
	return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".."
		&& std::memchr(name.data(), '/', name.size()) == nullptr
		&& std::memchr(name.data(), '\0', name.size()) == nullptr;
}

// A guess at a record's size, to size the listing's buffer by the entries
// it is likely to read.
constexpr size_t kRecordGuess = 48;
constexpr size_t kBatch = 64;
constexpr size_t kAhead = 16;

constexpr char kNotSeen = ListedEntries::kNotSeen;

}	// namespace

ListedEntries::Tuning ListedEntries::DefaultTuning()
{
	return Tuning{
		// Below this, what a listing could save is too little to be worth
		// the risk: such entries cost what they cost alone, however large
		// their folder.
		.minimumToList = 16,
		// A listed name costs a fraction of an fstatat (a quarter on tmpfs):
		// two misses per entry bound the loss, where the listing does not
		// pay, to about half of what the entries cost alone.
		.missesPerEntry = 2,
		.read = {},
	};
}

ListedEntries::ListedEntries(Tuning tuning) : fTuning(std::move(tuning))
{
	fTuning.minimumToList = std::max<size_t>(fTuning.minimumToList, 1);
}

ListedEntries::~ListedEntries() = default;

void ListedEntries::Clear()
{
	fArena.Clear();
	fRuns.clear();
	fFolders.clear();
	fFolderIds.clear();
	fCount = 0;
}

uint32_t ListedEntries::FolderOf(const std::string& path)
{
	if (!fRuns.empty() && fFolders[fRuns.back().folder].path == path)
		return fRuns.back().folder;
	auto [known, added] = fFolderIds.try_emplace(path, static_cast<uint32_t>(fFolders.size()));
	if (added)
		fFolders.push_back(Folder{path, 0, 0, 0, false, {}});
	return known->second;
}

bool ListedEntries::Add(uint32_t folder, std::string_view name, Type known)
{
	uint32_t id;
	if (!fArena.Append(name, known, &id))
		return false;
	if (fRuns.empty() || fRuns.back().folder != folder) {
		fRuns.push_back(Run{fCount, id, id, folder});
		fFolders[folder].runs++;
	}
	fRuns.back().last = id;
	fFolders[folder].entries++;
	if (known == kNotSeen && CanBeListed(name))
		fFolders[folder].listable++;
	fCount++;
	return true;
}

void ListedEntries::List()
{
	for (uint32_t folder = 0; folder < fFolders.size(); folder++) {
		if (fFolders[folder].listable >= fTuning.minimumToList)
			SettleByListing(folder);
	}
	if (fKept && (fRuns.empty() || fKeptPath != fFolders[fRuns.back().folder].path))
		fKept.reset();
}

const FolderStamp* ListedEntries::StampOf(uint32_t folder) const
{
	return fFolders[folder].listed ? &fFolders[folder].stamp : nullptr;
}

bool ListedEntries::Cursor::Next(std::string_view* name, Type* type, uint32_t* folder)
{
	if (fEntry == fEntries.fCount)
		return false;
	const std::vector<Run>& runs = fEntries.fRuns;
	while (fRun + 1 < runs.size() && runs[fRun + 1].first <= fEntry)
		fRun++;
	*type = static_cast<Type>(fEntries.fArena.TypeAt(fAt));
	*name = fEntries.fArena.NameAt(fAt);
	*folder = runs[fRun].folder;
	fEntry++;
	if (fEntry < fEntries.fCount)
		fAt = fEntries.fArena.After(fAt, *name);
	return true;
}

// ---- the arena

namespace {

size_t EncodeLength(size_t length, char* bytes)
{
	size_t count = 0;
	for (;; length >>= 7) {
		if (length < 0x80) {
			bytes[count++] = static_cast<char>(length);
			return count;
		}
		bytes[count++] = static_cast<char>(0x80 | (length & 0x7F));
	}
}

size_t LengthBytes(size_t length)
{
	size_t count = 1;
	for (; length >= 0x80; length >>= 7)
		count++;
	return count;
}

}	// namespace

ListedEntries::Arena::Chunk ListedEntries::Arena::NewChunk(size_t size) const
{
	if (fInUse == 0 && size <= kFirstChunkSize)
		return Chunk{std::unique_ptr<char[], Free>(static_cast<char*>(::operator new(kFirstChunkSize)), Free{false}),
			kFirstChunkSize, 0};
	// Many entries are looked up anywhere among them: large pages
	// spare a TLB miss on each.
	const size_t rounded = (size + kChunkSize - 1) & ~(kChunkSize - 1);
	char* bytes = static_cast<char*>(::operator new(rounded, std::align_val_t{kChunkSize}));
	madvise(bytes, rounded, MADV_HUGEPAGE);
	// A larger chunk holds its one entry alone: an offset past the usual
	// size would not fit in an id.
	return Chunk{std::unique_ptr<char[], Free>(bytes, Free{true}), std::max(size, kChunkSize), 0};
}

void ListedEntries::Arena::Clear()
{
	// Chunks up to the usual size serve again; larger ones go.
	std::erase_if(fChunks, [](const Chunk& chunk) { return chunk.size > kChunkSize; });
	for (Chunk& chunk : fChunks)
		chunk.used = 0;
	fInUse = 0;
	fBytes = 0;
}

bool ListedEntries::Arena::Append(std::string_view name, char type, uint32_t* id)
{
	char length[10];
	const size_t lengthBytes = EncodeLength(name.size(), length);
	const size_t size = 1 + 2 * lengthBytes + name.size();

	if (fInUse == 0 || fChunks[fInUse - 1].size - fChunks[fInUse - 1].used < size) {
		if (fInUse == kMostChunks)
			return false;
		// The chunks after those in use are free ones, none larger than
		// the usual size.
		if (fInUse == fChunks.size() || fChunks[fInUse].size < size)
			fChunks.insert(fChunks.begin() + static_cast<ptrdiff_t>(fInUse), NewChunk(size));
		fInUse++;
	}
	Chunk& chunk = fChunks[fInUse - 1];
	*id = static_cast<uint32_t>((fInUse - 1) << kOffsetBits | chunk.used);
	char* at = chunk.bytes.get() + chunk.used;
	*at++ = type;
	std::memcpy(at, length, lengthBytes);
	at += lengthBytes;
	std::memcpy(at, name.data(), name.size());
	at += name.size();
	std::reverse_copy(length, length + lengthBytes, at);
	chunk.used += size;
	fBytes += size;
	return true;
}

std::string_view ListedEntries::Arena::NameAt(uint32_t id) const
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

uint32_t ListedEntries::Arena::After(uint32_t id, std::string_view name) const
{
	const Chunk& chunk = fChunks[id >> kOffsetBits];
	const size_t end = static_cast<size_t>(name.data() + name.size() - chunk.bytes.get())
		+ LengthBytes(name.size());
	if (end == chunk.used)
		return static_cast<uint32_t>(((id >> kOffsetBits) + 1) << kOffsetBits);
	return static_cast<uint32_t>((id & ~kOffsetMask) | end);
}

uint32_t ListedEntries::Arena::Before(uint32_t id) const
{
	size_t chunkIndex = id >> kOffsetBits;
	size_t end = id & kOffsetMask;
	if (end == 0)
		end = fChunks[--chunkIndex].used;
	const char* bytes = fChunks[chunkIndex].bytes.get();
	size_t length = 0;
	size_t lengthBytes = 0;
	for (int shift = 0;; shift += 7) {
		const unsigned char byte = static_cast<unsigned char>(bytes[end - 1 - lengthBytes++]);
		length |= static_cast<size_t>(byte & 0x7F) << shift;
		if (byte < 0x80)
			break;
	}
	return static_cast<uint32_t>(chunkIndex << kOffsetBits | (end - 2 * lengthBytes - length - 1));
}

// ---- settling a folder's entries by its listing

// Names are matched first against the neighbours of the entry matched
// last: a selection is often in the order of the listing, or the reverse
// (made by a program that lists the folder, or files made one after the
// other on a file system that lists them so), and then no table is needed
// at all. Where that fails for more than one name in kHopeless, the table
// over the entries still to settle is built, and every name is looked up
// there.
class ListedEntries::Sweep {
public:
	Sweep(ListedEntries& entries, uint32_t folder);

	// The entries this sweep may settle; 0 leaves nothing to do.
	size_t Unsettled() const { return fUnsettled; }
	void Go(FolderReader& listing);

private:
	// Names a table lookup will need, while no table is there.
	static constexpr size_t kHeld = 256;
	static constexpr size_t kHopeless = 16;

	bool FromNeighbour(const FolderReader::Entry& entry);
	bool Settle(uint32_t id, unsigned char type);
	void BuildTable();
	// False when the sweep should stop.
	bool LookUp(uint64_t hash, const FolderReader::Entry& entry);
	bool LookUpHeld();
	void Hold(const FolderReader::Entry& entry);

	ListedEntries& fEntries;
	Arena& fArena;
	NameTable<>& fTable;
	const uint32_t fFolder;
	size_t fUnsettled;
	// Names read that settle nothing, and how many may be before the
	// listing is given up.
	size_t fMisses = 0;
	size_t fMissesAllowed = 0;

	// Only a folder whose entries lie in one run has neighbours that are
	// surely its own.
	const Run* fOnlyRun = nullptr;
	bool fHaveLast = false;
	uint32_t fLast = 0;
	bool fForward = true;
	size_t fTried = 0;
	size_t fGuessed = 0;

	bool fTableBuilt = false;
	size_t fRead = 0;
	size_t fUnmatched = 0;	// names no neighbour had, before the table
	struct Held {
		size_t at;	// in fHeldNames
		size_t length;
		unsigned char type;
	};
	std::string fHeldNames;
	std::vector<Held> fHeld;
};

ListedEntries::Sweep::Sweep(ListedEntries& entries, uint32_t folder)
	:
	fEntries(entries),
	fArena(entries.fArena),
	fTable(entries.fTable),
	fFolder(folder),
	fUnsettled(entries.fFolders[folder].listable)
{
	if (entries.fFolders[folder].runs == 1) {
		for (const Run& run : entries.fRuns) {
			if (run.folder == folder)
				fOnlyRun = &run;
		}
	} else {
		BuildTable();
	}
}

void ListedEntries::Sweep::Go(FolderReader& listing)
{
	fMissesAllowed = fEntries.fTuning.missesPerEntry * fUnsettled;
	listing.BeginSweep();
	const auto fetchText = [this](uint32_t id) { __builtin_prefetch(&fArena.TypeAt(id)); };
	FolderReader::Entry batch[kBatch];
	uint64_t hashes[kBatch];
	bool going = true;
	while (going && fUnsettled > 0) {
		const size_t count = listing.Next(batch, kBatch);
		if (count == 0)
			break;
		fRead += count;
		// With a table there, the batch's slots are fetched together.
		const bool hashed = fTableBuilt;
		for (size_t i = 0; hashed && i < count; i++) {
			hashes[i] = fTable.HashOf(batch[i].name);
			fTable.Prefetch(hashes[i]);
		}
		size_t used = 0;
		for (size_t i = 0; hashed && i < std::min(count, kAhead); i++)
			fTable.PrefetchText(hashes[i], fetchText);
		while (going && used < count) {
			if (hashed && used + kAhead < count)
				fTable.PrefetchText(hashes[used + kAhead], fetchText);
			const size_t i = used++;
			const FolderReader::Entry& entry = batch[i];
			if (FromNeighbour(entry)) {
				going = fUnsettled > 0;
				continue;
			}
			if (fTableBuilt) {
				going = LookUp(hashed ? hashes[i] : fTable.HashOf(entry.name), entry);
				continue;
			}
			Hold(entry);
			// The table is due once guessing fails too often, or once the
			// names held could already end the sweep as misses.
			if ((fHeld.size() >= kHeld && fUnmatched * kHopeless > fRead)
				|| fHeld.size() > fMissesAllowed) {
				BuildTable();
				going = LookUpHeld();
			}
		}
		// What was read but not looked at is for the next sweep.
		listing.Unread(count - used);
		fRead -= count - used;
	}
	// Names held to the end: the entries they may settle are few by now.
	if (!fTableBuilt && !fHeld.empty() && fUnsettled > 0) {
		BuildTable();
		LookUpHeld();
	}
}

bool ListedEntries::Sweep::FromNeighbour(const FolderReader::Entry& entry)
{
	if (fOnlyRun == nullptr)
		return false;
	// Neighbours of an entry found in the table lie anywhere: once they
	// have shown that they seldom match, they are not read any more.
	if (fTableBuilt && fTried >= kHeld && fGuessed * kHopeless < fTried) {
		fOnlyRun = nullptr;
		return false;
	}
	fTried++;
	const auto matches = [&](uint32_t id, bool forward) {
		if (fArena.NameAt(id) != entry.name || !Settle(id, entry.type))
			return false;
		fGuessed++;
		fHaveLast = true;
		fLast = id;
		fForward = forward;
		return true;
	};
	if (!fHaveLast)
		return matches(fOnlyRun->at, true) || matches(fOnlyRun->last, false);
	// The way the last match went first, and one further, past an entry
	// that has gone.
	for (const bool forward : {fForward, !fForward}) {
		uint32_t id = fLast;
		for (int step = 0; step < 2; step++) {
			if (id == (forward ? fOnlyRun->last : fOnlyRun->at))
				break;
			id = forward ? fArena.After(id, fArena.NameAt(id)) : fArena.Before(id);
			if (matches(id, forward))
				return true;
		}
	}
	return false;
}

bool ListedEntries::Sweep::Settle(uint32_t id, unsigned char type)
{
	char& settled = fArena.TypeAt(id);
	if (settled != kNotSeen)
		return false;
	settled = TypeFromListing(type);
	fUnsettled--;
	return true;
}

void ListedEntries::Sweep::BuildTable()
{
	fTableBuilt = true;
	fTable.Reset(fUnsettled);
	fUnsettled = 0;
	const auto nameOf = [this](uint32_t id) { return fArena.NameAt(id); };
	// Each slot is fetched a few names before it is filled.
	struct Pending {
		uint64_t hash;
		std::string_view name;
		uint32_t id;
	};
	Pending pending[kAhead];
	size_t waiting = 0;
	const auto insert = [&](const Pending& name) {
		// A name given twice is settled once; the others look alone.
		if (fTable.Insert(name.hash, name.name, name.id, nameOf))
			fUnsettled++;
	};
	const std::vector<ListedEntries::Run>& runs = fEntries.fRuns;
	for (size_t run = 0; run < runs.size(); run++) {
		if (runs[run].folder != fFolder)
			continue;
		const size_t end = run + 1 < runs.size() ? runs[run + 1].first : fEntries.fCount;
		uint32_t id = runs[run].at;
		for (size_t entry = runs[run].first; entry < end; entry++) {
			const std::string_view name = fArena.NameAt(id);
			if (fArena.TypeAt(id) == kNotSeen && CanBeListed(name)) {
				if (waiting >= kAhead)
					insert(pending[waiting % kAhead]);
				const uint64_t hash = fTable.HashOf(name);
				fTable.Prefetch(hash);
				pending[waiting % kAhead] = Pending{hash, name, id};
				waiting++;
			}
			if (entry + 1 < end)
				id = fArena.After(id, name);
		}
	}
	for (size_t oldest = waiting - std::min(waiting, kAhead); oldest < waiting; oldest++)
		insert(pending[oldest % kAhead]);
}

bool ListedEntries::Sweep::LookUp(uint64_t hash, const FolderReader::Entry& entry)
{
	uint32_t id;
	if (fTable.Find(hash, entry.name, &id, [this](uint32_t at) { return fArena.NameAt(at); })
		&& Settle(id, entry.type)) {
		fHaveLast = true;
		fLast = id;
		return fUnsettled > 0;
	}
	return ++fMisses <= fMissesAllowed;
}

bool ListedEntries::Sweep::LookUpHeld()
{
	// The names are read already: only reading on is decided here.
	bool going = true;
	for (const Held& held : fHeld) {
		const FolderReader::Entry entry{std::string_view(fHeldNames).substr(held.at, held.length), held.type};
		going = LookUp(fTable.HashOf(entry.name), entry) && going;
	}
	fHeld.clear();
	fHeldNames.clear();
	return going;
}

void ListedEntries::Sweep::Hold(const FolderReader::Entry& entry)
{
	fUnmatched++;
	// Only the latest are kept; an entry whose name is let go is looked at
	// alone.
	if (fHeld.size() == kHeld) {
		fHeld.clear();
		fHeldNames.clear();
	}
	fHeld.push_back(Held{fHeldNames.size(), entry.name.size(), entry.type});
	fHeldNames += entry.name;
}

void ListedEntries::SettleByListing(uint32_t folderId)
{
	Folder& folder = fFolders[folderId];
	// A relative folder names nothing certain: its entries are looked at
	// alone.
	if (folder.path.empty() || folder.path[0] != '/')
		return;

	Sweep sweep(*this, folderId);
	if (sweep.Unsettled() == 0)
		return;
	std::unique_ptr<FolderReader> listing;
	if (fKept && fKeptPath == folder.path) {
		listing = std::move(fKept);
	} else {
		listing = std::make_unique<FolderReader>(fTuning.read);
		const size_t likelyRead = sweep.Unsettled() * (fTuning.missesPerEntry + 1);
		if (!listing->Open(folder.path, std::min(likelyRead, size_t{1} << 24) * kRecordGuess))
			return;
	}
	sweep.Go(*listing);
	folder.listed = true;
	folder.stamp = listing->Stamp();

	if (folderId == fRuns.back().folder) {
		fKeptPath = folder.path;
		fKept = std::move(listing);
	}
}

}	// namespace storage
