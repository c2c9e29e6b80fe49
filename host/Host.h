// The kaltro command: the stand-in for the Tracker. It turns its arguments
// into a folder ref and a selection message, loads the add-on image and
// calls process_refs on the calling thread; or, given --template and
// --output, writes the script for the selection itself (ScriptCommand).
#pragma once

namespace host {

// Gives the exit status: 0 once process_refs has returned, unless the
// add-on reports that it could not open its window; 1 then and for bad
// input, 2 for a bad command line. Problems go to standard error, and also
// to an alert when standard error is no terminal, a display is there and
// no script was asked for (see ErrorReport). The caller holds the
// display::Session, which ends the display as main returns.
int RunHost(int argc, const char* const* argv);

}	// namespace host
