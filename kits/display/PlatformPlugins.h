// Which platforms Qt's platform plugins offer, read from the metadata each
// plugin file carries, without loading the plugins or Qt itself: Qt aborts
// the process when no platform it is asked for has a plugin.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace display {

// The folders that Qt searches for platform plugins: the folder named by
// QT_QPA_PLATFORM_PLUGIN_PATH, the platforms/ folder of each folder in
// QT_PLUGIN_PATH, of Qt's own plugin folder and of the running program's
// folder.
std::vector<std::string> PlatformPluginFolders(const std::string& qtPluginFolder);

// The platform names that the plugins in these folders offer, in lower
// case, as Qt compares them.
std::set<std::string> PlatformNames(const std::vector<std::string>& folders);

// The names that one plugin file offers; none if it is not a Qt 6 plugin
// or cannot be read.
std::vector<std::string> PluginKeys(const std::string& path);

// The same, from the descriptor of a plugin's "qt-project!" ELF note.
std::vector<std::string> KeysFromMetadata(const std::string& descriptor);

}	// namespace display
