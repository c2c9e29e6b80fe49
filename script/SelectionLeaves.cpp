/*
 * Walks the selection's refs window by window: FillWindow gathers refs and has their types
 * learned, and Next hands out leaves from the window's cursor, refilling when it runs out. An
 * entry known to be plain keeps its name at once; a link or an unsettled entry goes through the
 * finder. Types carried by the selection are looked up by ref index and count only while the
 * folder's stamp holds.
 */
#include "SelectionLeaves.h"

#include <algorithm>
#include <limits>

#include "Message.h"
#include "TypeConstants.h"

using storage::ListedEntries;

SelectionLeaves::Tuning SelectionLeaves::DefaultTuning()
{
	const ListedEntries::Tuning listing = ListedEntries::DefaultTuning();
	return Tuning{
		.minimumToList = listing.minimumToList,
		.missesPerEntry = listing.missesPerEntry,
		.windowEntries = 1 << 20,
		.windowBytes = 32 << 20,
		.read = {},
		// Two seconds: the coarsest times a file system with links keeps.
		.settled = std::chrono::seconds(2),
	};
}

SelectionLeaves::SelectionLeaves(const BMessage& selection) : SelectionLeaves(selection, DefaultTuning()) {}

SelectionLeaves::SelectionLeaves(const BMessage& selection, Tuning tuning)
	:
	fSelection(selection),
	fTuning(std::move(tuning)),
	fWindow(ListedEntries::Tuning{fTuning.minimumToList, fTuning.missesPerEntry, fTuning.read})
{
	// With room for zero entries FillWindow would read no ref, and Next would report the end at
	// once.
	fTuning.windowEntries = std::max<size_t>(fTuning.windowEntries, 1);
	// An id has room for 2048 chunks of 2 MiB.
	fTuning.windowBytes = std::min<size_t>(fTuning.windowBytes, size_t{1} << 30);
	const void* bytes = nullptr;
	ssize_t size = 0;
	fCarriesTypes = selection.FindData(storage::ListedTypes::kField, B_RAW_TYPE, 0, &bytes, &size) == B_OK
		&& fCarried.Unpack(std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size)));
}

SelectionLeaves::~SelectionLeaves() = default;

bool SelectionLeaves::Next(std::string_view* leaf)
{
	std::string_view name;
	ListedEntries::Type type;
	uint32_t folder;
	if (!fCursor || !fCursor->Next(&name, &type, &folder)) {
		if (!FillWindow())
			return false;
		// FillWindow gives true only with at least one entry in the window, so this call needs no
		// check.
		fCursor->Next(&name, &type, &folder);
	}
	if (type == ListedEntries::kPlain) {
		*leaf = name;
		return true;
	}
	fRef.directory = fWindow.PathOf(folder);
	fRef.name.assign(name);
	*leaf = type == ListedEntries::kLink ? fAlone.LeafOfLink(fRef) : fAlone.LeafOf(fRef);
	return true;
}

bool SelectionLeaves::CarriedTypesHold(uint32_t folder)
{
	if (folder >= fCarriedHold.size())
		fCarriedHold.resize(folder + 1, 0);
	// The answer is kept per folder, so its stamp is checked at most once in a window however many
	// entries share it.
	if (fCarriedHold[folder] == 0) {
		const storage::FolderStamp* stamp = fCarried.StampOf(fWindow.PathOf(folder));
		fCarriedHold[folder] = stamp != nullptr && stamp->StillHolds(fWindow.PathOf(folder), fTuning.settled) ? 1 : 2;
	}
	return fCarriedHold[folder] == 1;
}

bool SelectionLeaves::FillWindow()
{
	// The cursor is made on fWindow, so it goes before the window is cleared. The answers in
	// fCarriedHold are indexed by the window's folder numbers and go with it.
	fCursor.reset();
	fWindow.Clear();
	fCarriedHold.clear();
	while (!fSelectionEnded && fWindow.Count() < fTuning.windowEntries && fWindow.Bytes() < fTuning.windowBytes) {
		const int32_t index = fNextIndex;
		// Stopping at the largest index keeps fNextIndex++ from overflowing. Any failure of
		// FindRef ends the selection for good, not just this window.
		if (index == std::numeric_limits<int32_t>::max() || fSelection.FindRef("refs", index, &fRef) != B_OK) {
			fSelectionEnded = true;
			break;
		}
		fNextIndex++;
		const uint32_t folder = fWindow.FolderOf(fRef.directory);
		ListedEntries::Type known = ListedEntries::kNotSeen;
		if (fCarriesTypes) {
			known = fCarried.TypeOf(static_cast<size_t>(index));
			if (known != ListedEntries::kNotSeen && !CarriedTypesHold(folder))
				known = ListedEntries::kNotSeen;
		}
		fWindow.Add(folder, fRef.name, known);
	}
	if (fWindow.Count() == 0)
		return false;
	fWindow.List();
	fCursor = std::make_unique<ListedEntries::Cursor>(fWindow);
	return true;
}
