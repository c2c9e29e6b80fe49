// The places of a user's side bar, as the desktop's own file chooser
// shows them: the home folder, the XDG user folders that exist and are not
// the home folder itself, the GTK bookmarks of local folders, and the file
// system's root. No Qt here.
#pragma once

#include <string>
#include <vector>

namespace display {

struct UserPlace {
	std::string label;
	std::string path;

	bool operator==(const UserPlace&) const = default;
};

// home: the home folder; config: the XDG configuration folder (where
// user-dirs.dirs and gtk-3.0/bookmarks are). Folders that do not exist
// are left out, and so is a second entry for the same folder.
std::vector<UserPlace> UserPlaces(const std::string& home, const std::string& config);

// From the environment: $HOME (else the password database) and
// $XDG_CONFIG_HOME (else ~/.config).
std::vector<UserPlace> UserPlaces();

}	// namespace display
