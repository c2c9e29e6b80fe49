#include "UserPlaces.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace display {

namespace {

bool IsFolder(const std::string& path)
{
	struct stat info;
	return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Leaf(const std::string& path)
{
	size_t end = path.find_last_not_of('/');
	if (end == std::string::npos)
		return path;
	size_t slash = path.rfind('/', end);
	return path.substr(slash + 1, end - slash);
}

int HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

std::string PercentDecoded(const std::string& text)
{
	std::string decoded;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
			decoded.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
			i += 2;
		} else {
			decoded.push_back(text[i]);
		}
	}
	return decoded;
}

// user-dirs.dirs lines: XDG_NAME_DIR="$HOME/Folder" or an absolute path.
std::vector<std::string> UserFolders(const std::string& home, const std::string& config)
{
	std::vector<std::string> folders;
	std::ifstream file(config + "/user-dirs.dirs");
	std::string line;
	while (std::getline(file, line)) {
		size_t equals = line.find('=');
		if (line.rfind("XDG_", 0) != 0 || equals == std::string::npos || line.compare(equals - 4, 4, "_DIR") != 0)
			continue;
		std::string value = line.substr(equals + 1);
		if (value.size() < 2 || value.front() != '"' || value.back() != '"')
			continue;
		value = value.substr(1, value.size() - 2);
		std::string unescaped;
		for (size_t i = 0; i < value.size(); i++) {
			if (value[i] == '\\' && i + 1 < value.size())
				i++;
			unescaped.push_back(value[i]);
		}
		if (unescaped.rfind("$HOME", 0) == 0)
			unescaped = home + unescaped.substr(5);
		if (!unescaped.empty() && unescaped.front() == '/')
			folders.push_back(unescaped);
	}
	return folders;
}

std::string Trimmed(std::string path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

}	// namespace

std::vector<UserPlace> UserPlaces(const std::string& home, const std::string& config)
{
	std::vector<UserPlace> places;
	auto add = [&places](const std::string& label, const std::string& rawPath) {
		std::string path = Trimmed(rawPath);
		if (!IsFolder(path))
			return;
		for (const UserPlace& place : places) {
			if (place.path == path)
				return;
		}
		places.push_back(UserPlace{label.empty() ? Leaf(path) : label, path});
	};
	add("Home", home);
	for (const std::string& folder : UserFolders(home, config)) {
		if (Trimmed(folder) != Trimmed(home))
			add(Leaf(folder), folder);
	}
	std::ifstream bookmarks(config + "/gtk-3.0/bookmarks");
	std::string line;
	while (std::getline(bookmarks, line)) {
		if (line.rfind("file://", 0) != 0)
			continue;
		size_t space = line.find(' ');
		std::string uri = line.substr(7, space == std::string::npos ? std::string::npos : space - 7);
		std::string label = space == std::string::npos ? std::string() : line.substr(space + 1);
		// file://host/path: only this machine's own paths.
		if (uri.empty() || uri.front() != '/') {
			if (uri.rfind("localhost/", 0) != 0)
				continue;
			uri = uri.substr(9);
		}
		add(label, PercentDecoded(uri));
	}
	add("File System", "/");
	return places;
}

std::vector<UserPlace> UserPlaces()
{
	std::string home;
	if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') {
		home = value;
	} else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
		home = user->pw_dir;
	}
	std::string config;
	if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/')
		config = value;
	else
		config = home + "/.config";
	return UserPlaces(home, config);
}

}	// namespace display
