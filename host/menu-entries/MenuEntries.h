// Writing and removing the menu entries that offer "Kaltro..." in GNOME Files,
// Nemo, Caja, Thunar, Dolphin and PCManFM-Qt. Only our own files and our
// own Thunar action are ever replaced or removed.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace host {

struct MenuEntryFolders {
	std::string dataHome;		// $XDG_DATA_HOME, ~/.local/share
	std::string configHome;		// $XDG_CONFIG_HOME, ~/.config
	// $XDG_CONFIG_DIRS, /etc/xdg: Thunar reads the first uca.xml of these
	// only while the user has none of their own.
	std::vector<std::string> systemConfigFolders;
	// $XDG_DATA_DIRS, /usr/local/share and /usr/share: where a package's
	// entries lie.
	std::vector<std::string> systemDataFolders;
	// Where the file managers' Python bindings are installed
	// (/usr/lib/<multiarch>): one that is there takes Kaltro's extension.
	std::string libraryFolder;
};

// The current user's folders: each XDG variable when it holds absolute
// paths, else its default ($HOME, or the password entry's home folder).
// False with why if there is no home folder.
bool UserMenuEntryFolders(MenuEntryFolders* folders, std::string* whyNot);

// A whole file of ours.
struct MenuEntryFile {
	std::string path;			// relative to the data folder ($datadir for the package's)
	std::string text;
	mode_t mode;
};

// The package's entries, for the installed command: Nemo's action, hidden
// while nemo-python is installed in libraryFolder, Dolphin's and
// PCManFM-Qt's, and the Python extension for each of the four bindings.
std::vector<MenuEntryFile> PackageMenuEntryFiles(const std::string& command,
	const std::string& libraryFolder);
// Relative to the configuration folder.
extern const char kThunarActionsFile[];

// Each writes or removes what it can and reports each problem as one line
// in problems; true if there was none. Doing either twice changes nothing.
// Install writes, for each file manager, the Python extension where its
// binding is installed, else its own kind of entry (Nemo gets both, and
// shows one), and nothing where a package's entry already runs the same
// command; notes get one line for each file manager saying which.
// What is not a regular file (or a link to one) is left alone, as a problem.
// A user without a uca.xml of their own gets one that starts from the
// system's, so that Thunar keeps offering its actions; removing takes the
// file away again once it holds nothing else of the user's. A uca.xml that
// is not well-formed XML is left as it is, as a problem. The folders that
// install made are recorded beside our files; removing takes those away
// again once they are empty, and no others.
bool InstallMenuEntries(const MenuEntryFolders& folders, const std::string& command,
	std::vector<std::string>* notes, std::vector<std::string>* problems);
bool RemoveMenuEntries(const MenuEntryFolders& folders, std::vector<std::string>* problems);

}	// namespace host
