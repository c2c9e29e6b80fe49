// The texts of the menu entries that offer "Kaltro..." in each file manager.
// Each but the Python extension starts the command (an absolute path) with
// "--" and then the selection, one path per argument, in the file manager's
// own notation. Each begins with the marker line given, a comment.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Every file written carries this line, so that only our own files are
// ever replaced or removed.
extern const char kMenuEntryMarker[];
// The package's entries say so instead: dpkg owns them.
extern const char kPackageEntryMarker[];
// Names our action among the others in Thunar's uca.xml.
inline constexpr char kThunarActionId[] = "kaltro-file-manager-entry";

// A /bin/sh script for GNOME Files and Caja, which run it in the shown
// folder with the selection as arguments. From the background menu, with
// no selection, it passes the folder shown.
std::string ScriptMenuEntry(std::string_view command);
// ~/.local/share/nemo/actions/*.nemo_action; hidden while the file exists
// whose path is given, Nemo's Python binding, which then shows the extension.
std::string NemoMenuEntry(std::string_view marker, std::string_view command,
	std::string_view hiddenBy);
// A Dolphin service menu.
std::string DolphinMenuEntry(std::string_view marker, std::string_view command);
// A file manager action for PCManFM-Qt (the freedesktop.org actions format).
std::string PcmanfmQtMenuEntry(std::string_view marker, std::string_view command);
// The Python extension that GNOME Files, Nemo, Caja and Thunar load through
// their bindings; it pipes the selection to "command --from-file -".
std::string PythonMenuEntry(std::string_view marker, std::string_view command);
// One <action> element of Thunar's uca.xml, without a final line break.
std::string ThunarMenuEntry(std::string_view command);

}	// namespace host
