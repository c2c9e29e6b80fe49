// Build step: writes the system-wide file manager menu entries, which call
// the installed command, into a staging folder laid out like $datadir.
//   kaltro_system_menu_entries <staging folder> <installed command> <binding library folder>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "FileHelpers.h"
#include "MenuEntries.h"

int main(int argc, char** argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: %s STAGING-FOLDER INSTALLED-COMMAND BINDING-LIBRARY-FOLDER\n", argv[0]);
		return 2;
	}
	std::string staging = argv[1];
	for (const host::MenuEntryFile& entry : host::PackageMenuEntryFiles(argv[2], argv[3])) {
		std::string path = staging + "/" + entry.path;
		std::ofstream file;
		std::string failed;
		if (host::MakeFolders(std::string(host::FolderOfPath(path)), &failed))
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
