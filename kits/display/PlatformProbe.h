// Decides, without loading Qt, whether the Qt display could start here:
// Qt aborts the process when none of the platforms it tries can open, so
// this is asked first. It goes through the platforms as Qt does (those
// named by QT_QPA_PLATFORM, else Wayland where the session says so, then
// X) and counts one whose plugin is installed and whose server, if it
// needs one, accepts a connection. Needs only xcb. Any thread.
#pragma once

#include <string>

namespace display {

// True when a Qt platform can be started here; otherwise false and why.
// Keeps the X connection it made open, see below.
bool DisplayPossible(std::string* whyNot);

// The same, with Qt's own plugins looked for under qtPluginFolder in place
// of the folder Qt was installed with.
bool DisplayPossible(std::string* whyNot, const std::string& qtPluginFolder);

// Closes the X connection the probe kept open; call once Qt has its own.
void ReleaseProbeConnection();

}	// namespace display
