// One fuzz input checked against the expansion code: shared by the libFuzzer
// target and by the replay of the committed corpus in the ordinary tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The input is up to four fields separated by NUL bytes: the template, the
// save-folder path, the leaf name and the index in decimal (missing fields
// are empty; the index is brought into 1 ... 2147483647). Gives what went
// wrong, or an empty text.
std::string CheckInput(const uint8_t* data, size_t size);

}	// namespace fuzzing
