// A folder's entries for the save panel, read on a thread of its own so
// that no folder, however large or slow, holds up the display. Names come
// from the kits' folder reader with their types, so only links and entries
// of an untyped file system are looked up one by one. The names are kept packed; what is
// shown is a capped, sorted slice (folders first, then by name without
// regard to case, numbers by their value) of the entries that match a query, and the count of the
// rest. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace display {

struct ListingQuery {
	// Only names holding this text, ASCII case aside; empty: every name.
	std::string contains;
	bool hidden = false;	// names that begin with a dot too
	size_t cap = 1000;		// most entries to give
};

struct ListedEntry {
	std::string name;
	bool folder = false;

	bool operator==(const ListedEntry&) const = default;
};

struct ListingView {
	uint64_t generation = 0;	// of the request it answers
	std::string folder;
	std::vector<ListedEntry> shown;
	size_t matching = 0;	// entries that match, shown or not
	size_t listed = 0;		// entries read so far
	bool complete = false;	// false: a progress report, shown is empty
	int error = 0;			// errno of opening or reading the folder
};

// Folders first, then by name with ASCII case folded and each run of
// digits taken as its number, then byte by byte.
bool ListedBefore(std::string_view a, bool aFolder, std::string_view b, bool bFolder);

class FolderListing {
public:
	// Called on the listing's thread, never after the destructor returned.
	using Deliver = std::function<void(ListingView)>;

	explicit FolderListing(Deliver deliver);
	FolderListing(const FolderListing&) = delete;
	FolderListing& operator=(const FolderListing&) = delete;
	// Returns at once: a listing under way is abandoned, and its thread
	// ends by itself when its current read returns.
	~FolderListing();

	// Reads the folder afresh and answers the query on it. Gives the
	// request's generation; a newer request supersedes an older one.
	uint64_t List(const std::string& folder, const ListingQuery& query);
	// Answers the query on the folder last listed.
	uint64_t Filter(const ListingQuery& query);

	struct State;

private:
	std::shared_ptr<State> fState;
};

}	// namespace display
