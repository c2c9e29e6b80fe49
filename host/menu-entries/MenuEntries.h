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
};

// The current user's folders: each XDG variable when it holds absolute
// paths, else its default ($HOME, or the password entry's home folder).
// False with why if there is no home folder.
bool UserMenuEntryFolders(MenuEntryFolders* folders, std::string* whyNot);

// A whole file of ours.
struct MenuEntryFile {
	std::string path;			// relative to its base folder
	std::string text;
	mode_t mode;
	bool systemWide;			// the file manager also reads it from $XDG_DATA_DIRS
};

// Our files under the data folder (~/.local/share, or /usr/share for those
// that are systemWide) and under the configuration folder (~/.config). Thunar's uca.xml is not among them:
// it is shared with the user's other actions.
std::vector<MenuEntryFile> DataMenuEntryFiles(const std::string& command);
std::vector<MenuEntryFile> ConfigMenuEntryFiles(const std::string& command);
// Relative to the configuration folder.
extern const char kThunarActionsFile[];

// Each writes or removes what it can and reports each problem as one line
// in problems; true if there was none. Doing either twice changes nothing.
// A user without a uca.xml of their own gets one that starts from the
// system's, so that Thunar keeps offering its actions; removing takes the
// file away again once it holds nothing else of the user's. A uca.xml that
// is not well-formed XML is left as it is, as a problem. Removing also
// takes away the folders that held our files once they are empty, up to
// the data and configuration folders themselves.
bool InstallMenuEntries(const MenuEntryFolders& folders, const std::string& command,
	std::vector<std::string>* problems);
bool RemoveMenuEntries(const MenuEntryFolders& folders, std::vector<std::string>* problems);

}	// namespace host
