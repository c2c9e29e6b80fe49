// How the add-on image carries its resources: in an ELF section of their
// own, so that they travel with the file when it is copied or stripped.
// Integers little-endian, nothing aligned:
//   "KRSC"  uint32 version (1)  uint32 count
//   then per resource:
//   uint32 type  int32 id  uint32 name size  uint32 data size  name  data
// The name has no terminator; the data is stored byte for byte ('MIMS' data
// is the MIME string with its terminating NUL).
#pragma once

#include <cstddef>
#include <string_view>

#include "SupportDefs.h"

// A macro, as the section attribute takes only a literal.
#define KALTRO_RESOURCE_SECTION ".kaltro.resources"

namespace resource_format {

inline constexpr std::string_view kSectionName = KALTRO_RESOURCE_SECTION;
inline constexpr std::string_view kMagic = "KRSC";
inline constexpr uint32 kVersion = 1;
// Magic, version and count.
inline constexpr size_t kHeaderSize = 12;
// Type, id, name size and data size.
inline constexpr size_t kEntryHeaderSize = 16;

}	// namespace resource_format
