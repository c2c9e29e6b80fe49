// What the listings of a selection's folders said of its entries, carried
// in the selection message beside its refs (raw bytes in the field named
// kField), so that a folder listed while the selection was made is not
// listed again while it stays as it was (FolderStamp). One type per ref,
// in the refs' order; a folder's types count only while its stamp holds.
// A message without the field is an ordinary selection: its entries are
// all to be learned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FolderStamp.h"
#include "ListedEntries.h"

namespace storage {

class ListedTypes {
public:
	static constexpr const char* kField = "refs:types";

	// Making: the folders whose listings told, and then a type per ref.
	void AddFolder(const std::string& path, const FolderStamp& stamp);
	void Add(ListedEntries::Type type) { fOwnTypes.push_back(type); }
	std::string Pack() const;

	// Reading: false, and nothing known, when the bytes are no such thing.
	// The types are read in place: bytes must outlive this object.
	bool Unpack(std::string_view bytes);
	// The folder's stamp, or null when no listing of it told anything.
	const FolderStamp* StampOf(const std::string& folder) const;
	// kNotSeen past the last.
	ListedEntries::Type TypeOf(size_t index) const
	{
		return index < fTypes.size() ? static_cast<ListedEntries::Type>(fTypes[index]) : ListedEntries::kNotSeen;
	}

private:
	struct Folder {
		std::string path;
		FolderStamp stamp;
	};
	std::vector<Folder> fFolders;
	std::string fOwnTypes;
	std::string_view fTypes;
};

}	// namespace storage
