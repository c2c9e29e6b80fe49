// The image's resources, kept in an ELF section of their own so that they
// travel with the file when it is copied.
//
// Section ".kaltro.resources"; integers little-endian, nothing aligned:
//   "KRSC"  uint32 version (1)  uint32 count
//   then per resource:
//   uint32 type  int32 id  uint32 name size  uint32 data size  name  data
// The name has no terminator; the data is stored byte for byte ('MIMS' data
// is the MIME string with its terminating NUL).
#include <array>
#include <cstddef>
#include <string_view>

#include "SupportDefs.h"

namespace {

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

constexpr size_t kHeaderSize = 12;
constexpr size_t kEntryHeaderSize = 16;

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
	PutBytes(section, at, "KRSC");
	Put32(section, at, 1);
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

KALTRO_UNPADDED [[gnu::used, gnu::section(".kaltro.resources")]] const Section kSection = BuildSection();

}	// namespace
