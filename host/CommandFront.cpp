// The kaltro program. Needing libc alone, it starts about as fast as any
// program, and says its version without loading anything; for everything
// else it loads the command library, beside the kits, and hands over.
// Built without exceptions or type information and linked as C, so that
// nothing of the C++ library can creep in (the link fails if it does).
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "CommandEntry.h"

int main(int argc, char** argv)
{
	// The whole line, as the command would read it; any other line that
	// asks for the version goes the long way, which reports its problem.
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		puts("kaltro " KALTRO_VERSION);
		return 0;
	}
	// Found by this program's RUNPATH, as the kits are found by the library's.
	void* command = dlopen(KALTRO_COMMAND_LIBRARY, RTLD_LAZY | RTLD_GLOBAL);
	decltype(&kaltro_command_main) entry = nullptr;
	if (command != nullptr)
		entry = reinterpret_cast<decltype(entry)>(dlsym(command, KALTRO_COMMAND_ENTRY));
	if (entry == nullptr) {
		const char* why = dlerror();
		fprintf(stderr, "kaltro: cannot load the command: %s\n", why != nullptr ? why : KALTRO_COMMAND_ENTRY " is missing");
		return 1;
	}
	return entry(argc, argv);
}
