// The texts of the menu entries that offer "Kaltro..." in each file manager.
// Each starts the command (an absolute path) with "--" and then the
// selection, one path per argument, in the file manager's own notation.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Every file written carries this line, so that only our own files are
// ever replaced or removed.
extern const char kMenuEntryMarker[];
// Names our action among the others in Thunar's uca.xml.
extern const char kThunarActionId[];

// A /bin/sh script for GNOME Files and Caja, which run it in the shown
// folder with the selection as arguments.
std::string ScriptMenuEntry(std::string_view command);
// ~/.local/share/nemo/actions/*.nemo_action.
std::string NemoMenuEntry(std::string_view command);
// A Dolphin service menu.
std::string DolphinMenuEntry(std::string_view command);
// A file manager action for PCManFM-Qt (the freedesktop.org actions format).
std::string PcmanfmQtMenuEntry(std::string_view command);
// One <action> element of Thunar's uca.xml, without a final line break.
std::string ThunarMenuEntry(std::string_view command);

}	// namespace host
