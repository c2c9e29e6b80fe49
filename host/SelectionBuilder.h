// The selection message made from many paths at once. Each path gives what
// RefMaker::RefFor makes of it, and the selection lies in one folder; but
// where many paths share a folder, one listing of it tells which of them
// exist, instead of an lstat per path. Paths are split once, as they come,
// and held compactly (the folder as written once, the leaves end to end)
// until Finish. Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Message.h"
#include "Selection.h"

namespace host {

class SelectionBuilder {
public:
	// A folder with fewer selected paths than this is not listed: an lstat
	// per path costs less than opening and reading the folder.
	static constexpr size_t kFewPaths = 32;
	// A listing ends once it has read this many entries per selected path
	// (and a few more) without finding them all, so a small selection does
	// not pay for a huge folder; the rest get an lstat each.
	static constexpr size_t kEntriesPerPath = 4;
	static constexpr size_t kEntriesBeyond = 1024;

	// refs: the working folder and the per-path rules; kept for the
	// builder's life.
	explicit SelectionBuilder(RefMaker* refs);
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
	// are left out. True when nothing was reported. Call once.
	bool Finish(BMessage* selection, const std::function<void(const std::string&)>& report);

private:
	struct Prefix;
	struct Folder;
	class Leaves;

	// Paths the compact form cannot hold as RefFor would read them.
	bool NeedsOwnLookup(std::string_view path, size_t slash) const;
	uint32_t PrefixOf(std::string_view written);
	void Decide(std::string_view path);
	// Which selected leaves the listings of folders with many show.
	void ListFolders();
	void OpenListing(Folder& folder);
	// The leaf's slot in the folder's table, or the free one it would take.
	size_t Probe(const Folder& folder, uint64_t hash, std::string_view leaf) const;
	static void PrefetchSlot(const Folder& folder, uint64_t hash);
	void ReadListing(Folder& folder);
	bool Exists(const Prefix& prefix, const Folder& folder, std::string_view leaf, uint32_t slot,
		std::string* problem) const;

	static constexpr size_t kListingBlock = 256 * 1024;
	static constexpr size_t kBatch = 256;
	// How many names ahead a table slot is fetched.
	static constexpr size_t kAhead = 8;

	RefMaker* fRefs;
	std::vector<Prefix> fPrefixes;
	std::unordered_map<std::string, uint32_t> fPrefixIds;
	std::vector<Folder> fFolders;
	std::unordered_map<std::string, uint32_t> fFolderIds;
	std::unique_ptr<Leaves> fLeaves;
	// Per path: its prefix, or kDecided for a path looked up on its own.
	std::vector<uint32_t> fPrefixOfPath;
	// Per path: its slot in its folder's table, if the folder is listed.
	std::vector<uint32_t> fSlotOfPath;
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
