// The one way into the Qt display, for Display.cpp.
#pragma once

#include <string>

namespace display {

class Display;

// True when a Qt platform can be started here (a reachable X or Wayland
// server, or QT_QPA_PLATFORM naming a platform that needs none).
bool QtDisplayPossible(std::string* whyNot);

// Starts the display thread with its QApplication and returns the display.
// Called at most once per process. Never returns null.
Display* StartQtDisplay();

// Deletes every widget and ends the display thread; later requests are
// dropped. Only after StartQtDisplay(); a second call does nothing.
void StopQtDisplay();

}	// namespace display
