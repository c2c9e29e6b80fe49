// Build step: writes the system-wide file manager entries, which call the
// installed command, into a staging folder laid out like $datadir.
//   kaltro-system-entries <staging folder> <installed command>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "FileManagerEntries.h"

namespace {

bool MakeFolders(const std::string& path)
{
	for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
		std::string folder = path.substr(0, slash);
		if (!folder.empty() && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: %s STAGING-FOLDER INSTALLED-COMMAND\n", argv[0]);
		return 2;
	}
	std::string staging = argv[1];
	for (const host::EntryFile& entry : host::DataEntryFiles(argv[2])) {
		if (!entry.systemWide)
			continue;
		std::string path = staging + "/" + entry.path;
		std::ofstream file;
		if (MakeFolders(path.substr(0, path.rfind('/'))))
			file.open(path, std::ios::binary | std::ios::trunc);
		file << entry.text;
		file.close();
		if (!file || chmod(path.c_str(), entry.mode) != 0) {
			std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], path.c_str(), std::strerror(errno));
			return 1;
		}
	}
	return 0;
}
