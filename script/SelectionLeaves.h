// The name that %F stands for, for each entry of a selection in order: what
// LeafFinder gives for each ref, found with far fewer system calls when
// many entries share a folder.
//
// Only a link can lead to another name, so all that is needed of an entry
// is whether it is one. The refs are read in windows (up to a million
// entries, or 32 MiB of names), and what is known of each entry is learned
// by storage::ListedEntries: from the types the selection carries
// (storage::ListedTypes, put there by whoever listed its folder while
// making it) where its folder is unchanged since, else from a listing of
// each folder that holds enough of the window's entries. An entry so
// settled keeps its own name, or, for a link, is followed in full; any
// other (a name no listing holds, DT_UNKNOWN, a folder that cannot be
// listed) is looked at alone, with fstatat, as LeafFinder does. So a
// folder is listed at most once per window, and not at all where the
// selection brought its types.
//
// Memory is that of one window: its names, with three bytes more each
// (about 26 MB for a million entries of the usual length), and, unless the
// selection follows the listing's order, a table of 8-byte slots at most
// three quarters full (11 MB more). Not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EntryRef.h"
#include "LeafFinder.h"
#include "ListedEntries.h"
#include "ListedTypes.h"

class BMessage;

class SelectionLeaves {
public:
	struct Tuning {
		size_t minimumToList;
		size_t missesPerEntry;
		size_t windowEntries;
		size_t windowBytes;
		// Listing records of a folder; getdents64 when empty.
		storage::FolderReader::ReadFunction read;
		// How long before its listing a folder must have been left alone
		// for the types the selection carries to count (FolderStamp).
		std::chrono::nanoseconds settled;
	};
	static Tuning DefaultTuning();

	// selection: entry refs "refs", read from index 0 up to the first
	// missing one, and the types that may come with them. It must outlive
	// this object and stay unchanged.
	explicit SelectionLeaves(const BMessage& selection);
	SelectionLeaves(const BMessage& selection, Tuning tuning);
	SelectionLeaves(const SelectionLeaves&) = delete;
	SelectionLeaves& operator=(const SelectionLeaves&) = delete;
	~SelectionLeaves();

	// The next entry's leaf, valid until the next call; false after the
	// last entry.
	bool Next(std::string_view* leaf);

private:
	bool FillWindow();
	// Whether the types carried for the folder's entries hold.
	bool CarriedTypesHold(uint32_t folder);

	const BMessage& fSelection;
	Tuning fTuning;
	int32_t fNextIndex = 0;
	bool fSelectionEnded = false;

	storage::ListedTypes fCarried;
	bool fCarriesTypes = false;
	// Per folder of the window: 0 not yet asked, 1 the carried types hold,
	// 2 they do not.
	std::vector<char> fCarriedHold;

	storage::ListedEntries fWindow;
	std::unique_ptr<storage::ListedEntries::Cursor> fCursor;

	LeafFinder fAlone;
	entry_ref fRef;
};
