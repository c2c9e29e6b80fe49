// The selection message made from many paths at once. Each path gives what
// RefMaker::RefFor makes of it, and the selection lies in one folder; but
// where many paths share a folder, one listing of it (storage::
// ListedEntries) tells which of them exist, instead of an lstat per path.
// Paths are split once, as they come, and held compactly (the folder as
// written once, the leaves end to end) until Finish. What was learned of
// each entry (whether it is a link) goes into the message with the refs
// (storage::ListedTypes), so that the writer need not list the folder
// again. Not thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ListedEntries.h"
#include "Message.h"
#include "Selection.h"

namespace host {

class SelectionBuilder {
public:
	// refs: the working folder and the per-path rules; kept for the
	// builder's life. tuning: when a folder is listed (ListedEntries).
	explicit SelectionBuilder(RefMaker* refs,
		storage::ListedEntries::Tuning tuning = storage::ListedEntries::DefaultTuning());
	SelectionBuilder(const SelectionBuilder&) = delete;
	SelectionBuilder& operator=(const SelectionBuilder&) = delete;
	~SelectionBuilder();

	// In selection order.
	void AddPath(std::string_view path);
	// A problem met while gathering the paths (a list that cannot be read),
	// reported in its place among theirs.
	void AddProblem(std::string message);

	// Adds to selection's "refs", in order, the ref of each path that names
	// an entry; reports, in order, each path that does not, or names the
	// root folder, and each problem. A selection whose entries lie in more
	// than one folder is reported once, and refs after the first folder's
	// are left out. With them, in the field ListedTypes::kField, the type
	// of each entry, where a listing of its folder told or could have.
	// True when nothing was reported. Call once.
	bool Finish(BMessage* selection, const std::function<void(const std::string&)>& report);

private:
	struct Prefix;

	// Paths the compact form cannot hold as RefFor would read them.
	bool NeedsOwnLookup(std::string_view path, size_t slash) const;
	uint32_t PrefixOf(std::string_view written);
	void Decide(std::string_view path);

	RefMaker* fRefs;
	std::vector<Prefix> fPrefixes;
	std::unordered_map<std::string, uint32_t> fPrefixIds;
	// The leaves of the paths not decided alone, by their resolved folders.
	storage::ListedEntries fEntries;
	// Per path: its prefix, or kDecided for a path looked up on its own.
	std::vector<uint32_t> fPrefixOfPath;
	// Paths looked up on their own, and problems, in order: a ref, or what
	// to report.
	struct Decided {
		bool found = false;
		entry_ref ref;
		std::string problem;
	};
	std::vector<Decided> fDecided;
	uint32_t fLastPrefix;
};

}	// namespace host
