// What a display library gives the kits, which load it on first need so
// that a program that never opens a window never loads it.
#pragma once

#include <chrono>
#include <string>

#include "Display.h"

namespace display {

struct Backend {
	// True when a Qt platform can be started here; otherwise false and
	// why. Starts nothing; keeps the X connection it made until start(),
	// so that the server cannot go between the question and the start.
	bool (*possible)(std::string* whyNot);
	// Starts the display and gives it; called at most once per process.
	// Never returns null.
	Display* (*start)();
	// Deletes every widget and ends the display's thread, waiting for it
	// at most within; later requests are dropped. True once the thread
	// has ended and been joined, false if it did not end in time. Only
	// after start(), from any thread but the display's; a second call
	// gives the first one's answer.
	bool (*stop)(std::chrono::milliseconds within);
};

}	// namespace display

// The library's one entry point, found by this name.
#define KALTRO_DISPLAY_ENTRY "kaltro_display_backend"
extern "C" const display::Backend* kaltro_display_backend();
typedef const display::Backend* (*kaltro_display_entry)();
