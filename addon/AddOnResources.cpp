// The image's resources, laid out at compile time in its resource section.
#include <array>
#include <cstddef>
#include <string_view>

#include "ResourceFormat.h"
#include "SupportDefs.h"

namespace {

using namespace resource_format;

struct Resource {
	type_code type;
	int32 id;
	std::string_view name;
	std::string_view data;
};

constexpr char kFileType[] = "application/x-vnd.Be-elfexecutable";

constexpr Resource kResources[] = {
	{'MIMS', 1, "BEOS:TYPE", std::string_view(kFileType, sizeof kFileType)},
};

constexpr size_t SectionSize()
{
	size_t size = kHeaderSize;
	for (const Resource& resource : kResources)
		size += kEntryHeaderSize + resource.name.size() + resource.data.size();
	return size;
}

typedef std::array<unsigned char, SectionSize()> Section;

constexpr void Put32(Section& section, size_t& at, uint32 value)
{
	for (int shift = 0; shift < 32; shift += 8)
		section[at++] = static_cast<unsigned char>(value >> shift);
}

constexpr void PutBytes(Section& section, size_t& at, std::string_view bytes)
{
	for (char byte : bytes)
		section[at++] = static_cast<unsigned char>(byte);
}

constexpr Section BuildSection()
{
	Section section{};
	size_t at = 0;
	PutBytes(section, at, kMagic);
	Put32(section, at, kVersion);
	Put32(section, at, static_cast<uint32>(std::size(kResources)));
	for (const Resource& resource : kResources) {
		Put32(section, at, resource.type);
		Put32(section, at, static_cast<uint32>(resource.id));
		Put32(section, at, static_cast<uint32>(resource.name.size()));
		Put32(section, at, static_cast<uint32>(resource.data.size()));
		PutBytes(section, at, resource.name);
		PutBytes(section, at, resource.data);
	}
	return section;
}

// Clang's address sanitizer would pad the object with a red zone, which
// would become part of the section.
#if defined(__clang__)
#define KALTRO_UNPADDED [[clang::no_sanitize("address")]]
#else
#define KALTRO_UNPADDED
#endif

KALTRO_UNPADDED [[gnu::used, gnu::section(KALTRO_RESOURCE_SECTION)]] const Section kSection = BuildSection();

}	// namespace
