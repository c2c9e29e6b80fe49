// The name that %F stands for, for each entry of a selection in order: what
// LeafFinder gives for each ref, found with far fewer system calls when
// many entries share a folder.
//
// Only a link can lead to another name, so all that is needed of an entry
// is whether it is one. The refs are read in windows (up to a million
// entries, or 32 MiB of names); in a window, a folder that holds at least
// minimumToList of its entries is listed, and each entry whose name the
// listing holds with a known type is settled by it: a link is followed in
// full, anything else keeps its own name. An entry the listing does not
// settle (a name it does not hold, DT_UNKNOWN, a folder that cannot be
// listed) is looked at alone, with fstatat, as LeafFinder does.
//
// What decides is the count of entries, never a guess about the file
// system: a sweep of the listing stops once the names it has read that
// settle nothing outnumber missesPerEntry times the entries it set out to
// settle. So a few entries in a huge folder cost a bounded part of its
// listing on top of their own fstatat, and a selection of much of a folder
// costs one pass over it. The sweep of the next window goes on where the
// last one stopped.
//
// Memory is that of one window: its names, with three bytes more each
// (about 26 MB for a million entries of the usual length), and, unless the
// selection follows the listing's order, a table of 8-byte slots at most
// three quarters full (11 MB more). Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "EntryRef.h"
#include "FolderListing.h"
#include "LeafFinder.h"
#include "NameTable.h"

class BMessage;

class SelectionLeaves {
public:
	struct Tuning {
		size_t minimumToList;
		size_t missesPerEntry;
		size_t windowEntries;
		size_t windowBytes;
		// Listing records of a folder; getdents64 when empty.
		FolderListing::ReadFunction read;
	};
	static Tuning DefaultTuning();

	// selection: entry refs "refs", read from index 0 up to the first
	// missing one. It must outlive this object and stay unchanged.
	explicit SelectionLeaves(const BMessage& selection);
	SelectionLeaves(const BMessage& selection, Tuning tuning);
	SelectionLeaves(const SelectionLeaves&) = delete;
	SelectionLeaves& operator=(const SelectionLeaves&) = delete;
	~SelectionLeaves();

	// The next entry's leaf, valid until the next call; false after the
	// last entry.
	bool Next(std::string_view* leaf);

private:
	struct Folder {
		std::string path;
		size_t entries = 0;
		size_t listable = 0;	// entries whose names a listing can hold
		size_t runs = 0;
	};
	// Entries from `first` up to the next run's lie in one folder; `at` and
	// `last` are the ids of the first and the last.
	struct Run {
		size_t first;
		uint32_t at;
		uint32_t last;
		uint32_t folder;
	};

	// Entries end to end in chunks that never move, each a type byte, the
	// name's length (seven bits a byte), the name and its length again,
	// backwards, so the entries can be walked either way. An entry's id is
	// its chunk and its offset there; ids grow in the order of the entries.
	class Arena {
	public:
		void Clear();
		uint32_t Append(std::string_view name);
		char& TypeAt(uint32_t id) { return fChunks[id >> kOffsetBits].bytes[id & kOffsetMask]; }
		std::string_view NameAt(uint32_t id) const;
		// The ids of the entries next to the one that holds name; there
		// must be one there.
		uint32_t After(uint32_t id, std::string_view name) const;
		uint32_t Before(uint32_t id) const;
		size_t Bytes() const { return fBytes; }

	private:
		static constexpr unsigned kOffsetBits = 21;
		static constexpr uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
		static constexpr size_t kChunkSize = size_t{1} << kOffsetBits;
		// A small window's names fit in its first chunk.
		static constexpr size_t kFirstChunkSize = 64 * 1024;
		struct Free {
			bool large;
			void operator()(char* bytes) const
			{
				if (large)
					::operator delete(bytes, std::align_val_t{kChunkSize});
				else
					::operator delete(bytes);
			}
		};
		struct Chunk {
			std::unique_ptr<char[], Free> bytes;
			size_t size;
			size_t used;
		};
		Chunk NewChunk(size_t size) const;

		std::vector<Chunk> fChunks;
		size_t fInUse = 0;	// chunks of this window
		size_t fBytes = 0;
	};

	// One sweep of a folder's listing over the window's entries there.
	class Sweep;

	bool FillWindow();
	uint32_t FolderOf(const std::string& path);
	void SettleByListing(uint32_t folder);

	const BMessage& fSelection;
	Tuning fTuning;
	int32_t fNextIndex = 0;
	bool fSelectionEnded = false;

	// The window.
	Arena fArena;
	std::vector<Run> fRuns;
	std::vector<Folder> fFolders;
	std::unordered_map<std::string, uint32_t> fFolderIds;
	size_t fWindowEntries = 0;

	// Where Next is in the window.
	size_t fEntry = 0;
	uint32_t fAt = 0;
	size_t fRun = 0;

	NameTable<> fTable;
	// The listing of the window's last folder, which the next window most
	// likely goes on with.
	std::string fKeptPath;
	std::unique_ptr<FolderListing> fKept;

	LeafFinder fAlone;
	entry_ref fRef;
};
