// Reads back the resources an add-on image carries in its own ELF section,
// laid out as addon/ResourceFormat.h says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

namespace testing_support {

struct ImageResource {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	std::string data;		// byte for byte, e.g. a 'MIMS' string with its NUL
};

// Parses the bytes of a resource section. On failure gives false and why,
// and leaves resources untouched.
//   "KRSC" 01000000 00000000          -> true, no resources
//   "KRSC" 02000000 ...               -> false ("unknown version 2")
bool ParseResourceSection(std::string_view bytes, std::vector<ImageResource>* resources,
	std::string* whyNot);

// Finds the resource section in the ELF file at path and parses it. False
// and why if the file cannot be read, is no ELF file of this machine's byte
// order, has no such section or a malformed one.
bool ReadImageResources(const std::string& path, std::vector<ImageResource>* resources,
	std::string* whyNot);

}	// namespace testing_support
