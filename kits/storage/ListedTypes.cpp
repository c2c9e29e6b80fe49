#include "ListedTypes.h"

#include <cstdint>
#include <cstring>

namespace storage {

namespace {

// "KLT1", the folders (a count, then each one's stamp and path), the
// types (a count, then a byte each); numbers in the machine's own order,
// as the message never leaves the process.
constexpr char kMagic[4] = {'K', 'L', 'T', '1'};

template<typename T>
void Put(std::string* bytes, T value)
{
	bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

template<typename T>
bool Take(std::string_view* bytes, T* value)
{
	if (bytes->size() < sizeof *value)
		return false;
	std::memcpy(value, bytes->data(), sizeof *value);
	bytes->remove_prefix(sizeof *value);
	return true;
}

}	// namespace

void ListedTypes::AddFolder(const std::string& path, const FolderStamp& stamp)
{
	fFolders.push_back(Folder{path, stamp});
}

std::string ListedTypes::Pack() const
{
	std::string bytes(kMagic, sizeof kMagic);
	Put<uint64_t>(&bytes, fFolders.size());
	for (const Folder& folder : fFolders) {
		const FolderStamp& stamp = folder.stamp;
		Put<uint8_t>(&bytes, stamp.known);
		Put(&bytes, stamp.device);
		Put(&bytes, stamp.inode);
		Put(&bytes, stamp.changedSeconds);
		Put(&bytes, stamp.changedNanoseconds);
		Put(&bytes, stamp.listedSeconds);
		Put(&bytes, stamp.listedNanoseconds);
		Put<uint64_t>(&bytes, folder.path.size());
		bytes += folder.path;
	}
	Put<uint64_t>(&bytes, fOwnTypes.size());
	bytes += fOwnTypes;
	return bytes;
}

bool ListedTypes::Unpack(std::string_view bytes)
{
	fFolders.clear();
	fTypes = {};
	std::vector<Folder> folders;
	uint64_t count;
	if (bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
		return false;
	bytes.remove_prefix(sizeof kMagic);
	if (!Take(&bytes, &count))
		return false;
	for (uint64_t i = 0; i < count; i++) {
		Folder folder;
		FolderStamp& stamp = folder.stamp;
		uint8_t known;
		uint64_t length;
		if (!Take(&bytes, &known) || !Take(&bytes, &stamp.device) || !Take(&bytes, &stamp.inode)
			|| !Take(&bytes, &stamp.changedSeconds) || !Take(&bytes, &stamp.changedNanoseconds)
			|| !Take(&bytes, &stamp.listedSeconds) || !Take(&bytes, &stamp.listedNanoseconds)
			|| !Take(&bytes, &length) || length > bytes.size())
			return false;
		stamp.known = known != 0;
		folder.path.assign(bytes.substr(0, length));
		bytes.remove_prefix(length);
		folders.push_back(std::move(folder));
	}
	if (!Take(&bytes, &count) || count != bytes.size())
		return false;
	for (char type : bytes) {
		if (type < ListedEntries::kNotSeen || type > ListedEntries::kLink)
			return false;
	}
	fFolders = std::move(folders);
	fTypes = bytes;
	return true;
}

const FolderStamp* ListedTypes::StampOf(const std::string& folder) const
{
	for (const Folder& known : fFolders) {
		if (known.path == folder)
			return &known.stamp;
	}
	return nullptr;
}

}	// namespace storage
