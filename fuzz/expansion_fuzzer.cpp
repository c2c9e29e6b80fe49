// libFuzzer target for ExpandTemplate and EscapeForShell. Input layout and
// checks: ExpansionCheck.h.
#include <cstdio>
#include <cstdlib>

#include "ExpansionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string failure = fuzzing::CheckInput(data, size);
	if (!failure.empty()) {
		std::fprintf(stderr, "expansion check failed: %s\n", failure.c_str());
		std::abort();
	}
	return 0;
}
