// Decides, without loading Qt, whether the Qt display could start here:
// Qt aborts the process when its platform cannot open, so this is asked
// first. Needs only xcb. Any thread.
#pragma once

#include <string>

namespace display {

// True when a Qt platform can be started here (a reachable X or Wayland
// server, or QT_QPA_PLATFORM naming a platform that needs none); otherwise
// false and why. Keeps the X connection it made open, see below.
bool DisplayPossible(std::string* whyNot);

// Closes the X connection the probe kept open; call once Qt has its own.
void ReleaseProbeConnection();

}	// namespace display
