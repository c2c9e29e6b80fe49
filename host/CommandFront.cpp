// The kaltro program. Needing libc alone, it starts about as fast as any
// program, and gives its help and version without loading anything; for
// everything else it loads the command library from where an install puts
// it beside this program, and hands over.
// Built without exceptions or type information and linked as C, so that
// nothing of the C++ library can creep in (the link fails if it does).
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "CommandEntry.h"
#include "UsageText.h"

namespace {

constexpr char kFromProgramFolder[] = "/" KALTRO_LIB_FROM_BIN "/" KALTRO_COMMAND_LIBRARY;

// By its path: a search by name needs a RUNPATH, which the loader would
// search for libc too before its cache, and a sanitizer's dlopen searches
// its own RUNPATH instead of this program's.
void* LoadCommandLibrary()
{
	char path[PATH_MAX + sizeof kFromProgramFolder];
	ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
	if (length <= 0 || length >= PATH_MAX) {
		fputs("kaltro: cannot tell where this command is\n", stderr);
		return nullptr;
	}
	path[length] = '\0';
	memcpy(strrchr(path, '/'), kFromProgramFolder, sizeof kFromProgramFolder);
	void* library = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
	if (library == nullptr)
		fprintf(stderr, "kaltro: cannot load the command: %s\n", dlerror());
	return library;
}

}	// namespace

int main(int argc, char** argv)
{
	// The whole line, as the command would read it; any other line that
	// asks for help or the version goes the long way, which reports its
	// problem.
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		puts("kaltro " KALTRO_VERSION);
		return host::EndOutput();
	}
	if (argc == 2 && strcmp(argv[1], "--help") == 0) {
		fputs(host::kUsageText.data(), stdout);
		return host::EndOutput();
	}
	void* library = LoadCommandLibrary();
	if (library == nullptr)
		return 1;
	auto entry = reinterpret_cast<decltype(&kaltro_command_main)>(dlsym(library, KALTRO_COMMAND_ENTRY));
	if (entry == nullptr) {
		fprintf(stderr, "kaltro: the command library has no %s\n", KALTRO_COMMAND_ENTRY);
		return 1;
	}
	return entry(argc, argv);
}
