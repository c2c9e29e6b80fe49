// What a display library gives the kits, which load it on first need so
// that a program that never opens a window never loads it.
#pragma once

#include <chrono>

#include "Display.h"

namespace display {

struct Backend {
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
