// Entries named by their folder and name, in the order given, and what the
// listings of their folders say of each: whether the folder holds the
// name, and whether that entry is a link. The one way the kits learn that
// of many entries at once, for the command's selection and for the writer.
//
// A folder that holds at least minimumToList entries not known yet is
// listed (FolderReader), and each entry whose name the listing holds is
// settled by it, with its type; an entry it does not settle (a name it
// does not hold, one given twice, a folder that cannot be listed or
// searched, or a relative one) is left for the caller to look at alone.
//
// What decides is the count of entries, never a guess about the file
// system: a sweep of the listing stops once the names it has read that
// settle nothing outnumber missesPerEntry times the entries it set out to
// settle. So a few entries in a huge folder cost a bounded part of its
// listing on top of their own lookups, and a selection of much of a
// folder costs one pass over it. The listing of the last folder is kept
// through Clear, and the next sweep of it goes on where the last stopped.
//
// Memory: the names, with three bytes more each, and, unless the entries
// follow the listing's order, a table of 8-byte slots at most three
// quarters full. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FolderReader.h"
#include "FolderStamp.h"
#include "NameTable.h"

namespace storage {

class ListedEntries {
public:
	// What is known of an entry; the values are those of ListedTypes too.
	enum Type : char {
		kNotSeen,	// no listing has settled it
		kUnknown,	// listed as DT_UNKNOWN: there, of a type not told
		kPlain,		// listed, and no link
		kLink,		// listed as a link
	};

	struct Tuning {
		size_t minimumToList;
		size_t missesPerEntry;
		// Listing records of a folder; getdents64 when empty.
		FolderReader::ReadFunction read;
	};
	static Tuning DefaultTuning();

	explicit ListedEntries(Tuning tuning = DefaultTuning());
	ListedEntries(const ListedEntries&) = delete;
	ListedEntries& operator=(const ListedEntries&) = delete;
	~ListedEntries();

	// Forgets the entries and their folders.
	void Clear();

	// The id of the folder with this path, made on first use.
	uint32_t FolderOf(const std::string& path);
	const std::string& PathOf(uint32_t folder) const { return fFolders[folder].path; }

	// Puts the entry after the others, with what is known of it already.
	// False, with nothing put, once the names fill the 4 GiB that ids
	// reach.
	bool Add(uint32_t folder, std::string_view name, Type known = kNotSeen);
	size_t Count() const { return fCount; }
	size_t Bytes() const { return fArena.Bytes(); }

	// Lists the folders that hold enough entries not known yet, once each,
	// and settles what their listings show. Call once the entries are in.
	void List();

	// The stamp of the folder's listing in List, or null when it was not
	// listed.
	const FolderStamp* StampOf(uint32_t folder) const;

	// The entries in the order they were put in, each with what is known
	// of it.
	class Cursor {
	public:
		explicit Cursor(const ListedEntries& entries) : fEntries(entries) {}
		// False after the last entry; name is valid while the entries are
		// unchanged.
		bool Next(std::string_view* name, Type* type, uint32_t* folder);

	private:
		const ListedEntries& fEntries;
		size_t fEntry = 0;
		uint32_t fAt = 0;
		size_t fRun = 0;
	};

private:
	struct Folder {
		std::string path;
		size_t entries = 0;
		size_t listable = 0;	// entries not known whose names a listing can hold
		size_t runs = 0;
		bool listed = false;
		FolderStamp stamp;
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
		// False when no chunk is left for the name.
		bool Append(std::string_view name, char type, uint32_t* id);
		char& TypeAt(uint32_t id) { return fChunks[id >> kOffsetBits].bytes[id & kOffsetMask]; }
		char TypeAt(uint32_t id) const { return fChunks[id >> kOffsetBits].bytes[id & kOffsetMask]; }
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
		static constexpr size_t kMostChunks = size_t{1} << (32 - kOffsetBits);
		// A few entries' names fit in the first chunk.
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
		size_t fInUse = 0;	// chunks of the entries now held
		size_t fBytes = 0;
	};

	// One sweep of a folder's listing over its entries.
	class Sweep;

	void SettleByListing(uint32_t folder);

	Tuning fTuning;
	Arena fArena;
	std::vector<Run> fRuns;
	std::vector<Folder> fFolders;
	std::unordered_map<std::string, uint32_t> fFolderIds;
	size_t fCount = 0;

	NameTable<> fTable;
	// The listing of the last folder, which the next entries most likely
	// go on with.
	std::string fKeptPath;
	std::unique_ptr<FolderReader> fKept;
};

}	// namespace storage
