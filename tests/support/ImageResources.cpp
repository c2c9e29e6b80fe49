/*
 * Pulls the list of resources out of one named section of an ELF file. ReadImageResources loads
 * the whole file into memory, checks that it is ELF in the host's byte order, and lets FindSection
 * locate the section for the file's class. The section's bytes then go to ParseResourceSection,
 * which can also be called on its own and decodes them record by record through a ByteReader.
 * Failures return false with a reason in whyNot, and the caller's resource list is replaced only
 * once everything has parsed.
 */
#include "ImageResources.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "ResourceFormat.h"

namespace testing_support {

namespace {

using namespace resource_format;

// Reads little-endian integers and byte runs, refusing to run past the end.
class ByteReader {
public:
	explicit ByteReader(std::string_view bytes) : fBytes(bytes) {}

	bool Read32(uint32* value)
	{
		if (fBytes.size() < 4)
			return false;
		*value = 0;
		// Goes from the last byte to the first, so bytes 01 02 00 00 give 0x0201, or 513, on any
		// host. The unsigned cast keeps a byte such as 0xFF from sign-extending over the higher
		// bits.
		for (int i = 3; i >= 0; i--)
			*value = (*value << 8) | static_cast<unsigned char>(fBytes[i]);
		fBytes.remove_prefix(4);
		return true;
	}

	bool ReadBytes(uint32 size, std::string_view* bytes)
	{
		if (fBytes.size() < size)
			return false;
		*bytes = fBytes.substr(0, size);
		fBytes.remove_prefix(size);
		return true;
	}

	bool AtEnd() const { return fBytes.empty(); }

private:
	std::string_view fBytes;
};

// A record is four 32-bit numbers, then the name and the data with no padding between them. On
// failure the reader may already have advanced, but the resource is left untouched.
bool ReadResource(ByteReader& reader, ImageResource* resource)
{
	uint32 type, id, nameSize, dataSize;
	std::string_view name, data;
	if (!reader.Read32(&type) || !reader.Read32(&id) || !reader.Read32(&nameSize)
		|| !reader.Read32(&dataSize) || !reader.ReadBytes(nameSize, &name)
		|| !reader.ReadBytes(dataSize, &data))
		return false;
	resource->type = type;
	resource->id = static_cast<int32>(id);
	resource->name = name;
	resource->data = data;
	return true;
}

template<typename T>
bool ReadStruct(std::string_view file, uint64 offset, T* value)
{
	// Testing the offset first keeps the subtraction from wrapping. With 100 bytes and offset 98,
	// 2 remain, so a 64-byte struct is refused.
	if (offset > file.size() || file.size() - offset < sizeof(T))
		return false;
	// Copied rather than cast, as the offset need not be aligned for T.
	std::memcpy(value, file.data() + offset, sizeof(T));
	return true;
}

// The bytes of the named section, for either ELF class.
template<typename Header, typename SectionHeader>
bool FindSection(std::string_view file, std::string_view name, std::string_view* bytes,
	std::string* whyNot)
{
	Header header;
	if (!ReadStruct(file, 0, &header) || header.e_shentsize != sizeof(SectionHeader)) {
		*whyNot = "malformed ELF header";
		return false;
	}
	auto sectionHeader = [&](uint32 index, SectionHeader* section) {
		// Widening the index makes the sum 64 bits wide even for ELF32, whose e_shoff has only 32.
		return index < header.e_shnum
			&& ReadStruct(file, header.e_shoff + uint64(index) * sizeof(SectionHeader), section);
	};
	SectionHeader names;
	if (!sectionHeader(header.e_shstrndx, &names) || names.sh_offset > file.size()
		|| file.size() - names.sh_offset < names.sh_size) {
		*whyNot = "malformed section names";
		return false;
	}
	std::string_view nameTable = file.substr(names.sh_offset, names.sh_size);
	for (uint32 index = 0; index < header.e_shnum; index++) {
		SectionHeader section;
		if (!sectionHeader(index, &section) || section.sh_name >= nameTable.size())
			continue;
		// sh_name is an offset into the name table, and the name runs to the next NUL: in
		// "\0.text\0.data\0", offset 7 gives ".data".
		std::string_view sectionName = nameTable.substr(section.sh_name);
		sectionName = sectionName.substr(0, sectionName.find('\0'));
		if (sectionName != name)
			continue;
		// A SHT_NOBITS section takes no space in the file, so its offset and size describe no
		// bytes to read.
		if (section.sh_type == SHT_NOBITS || section.sh_offset > file.size()
			|| file.size() - section.sh_offset < section.sh_size) {
			*whyNot = "section " + std::string(name) + " lies outside the file";
			return false;
		}
		*bytes = file.substr(section.sh_offset, section.sh_size);
		return true;
	}
	*whyNot = "no section " + std::string(name);
	return false;
}

}	// namespace

bool ParseResourceSection(std::string_view bytes, std::vector<ImageResource>* resources,
	std::string* whyNot)
{
	ByteReader reader(bytes);
	std::string_view magic;
	uint32 version, count;
	if (!reader.ReadBytes(kMagic.size(), &magic) || magic != kMagic) {
		*whyNot = "not a resource section";
		return false;
	}
	if (!reader.Read32(&version) || !reader.Read32(&count)) {
		*whyNot = "truncated resource section";
		return false;
	}
	if (version != kVersion) {
		*whyNot = "unknown version " + std::to_string(version);
		return false;
	}
	std::vector<ImageResource> read;
	// The count comes from the input, so nothing is allocated from it up front; too large a count
	// ends at the first record that cannot be read.
	for (uint32 index = 0; index < count; index++) {
		ImageResource resource;
		if (!ReadResource(reader, &resource)) {
			*whyNot = "truncated resource section";
			return false;
		}
		read.push_back(std::move(resource));
	}
	if (!reader.AtEnd()) {
		*whyNot = "bytes after the last resource";
		return false;
	}
	*resources = std::move(read);
	return true;
}

bool ReadImageResources(const std::string& path, std::vector<ImageResource>* resources,
	std::string* whyNot)
{
	std::ifstream stream(path, std::ios::binary);
	if (!stream.is_open()) {
		*whyNot = "cannot read " + path;
		return false;
	}
	std::string file((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
	if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
		*whyNot = path + " is not an ELF file";
		return false;
	}
	// FindSection copies the ELF headers without swapping bytes, so the file must match the host's
	// order.
	unsigned char byteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
	if (static_cast<unsigned char>(file[EI_DATA]) != byteOrder) {
		*whyNot = path + " is of another byte order";
		return false;
	}
	std::string_view section;
	bool found = false;
	if (file[EI_CLASS] == ELFCLASS64)
		found = FindSection<Elf64_Ehdr, Elf64_Shdr>(file, kSectionName, &section, whyNot);
	else if (file[EI_CLASS] == ELFCLASS32)
		found = FindSection<Elf32_Ehdr, Elf32_Shdr>(file, kSectionName, &section, whyNot);
	else
		*whyNot = "unknown ELF class";
	if (!found) {
		*whyNot = path + ": " + *whyNot;
		return false;
	}
	return ParseResourceSection(section, resources, whyNot);
}

}	// namespace testing_support
