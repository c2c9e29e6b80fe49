// Turns one confirmed save into a shell script on disk, and starts it when
// asked. Runs on the calling thread to its end; keeps nothing between calls.
#pragma once

class BMessage;

// saveRequest: entry ref "directory" (the chosen folder, taken as itself
// even when it is a link) and string "name". selection: entry refs "refs",
// read from index 0 up to the first missing one.
//
// The file at the folder's path plus the name is created or emptied and
// gets "#!/bin/sh\n\n" in one write, then, per entry in order, one write of
// the template filled in (ExpandTemplate) and a line feed. %F is the name of
// the entry that a selected link leads to; an entry that leads nowhere or
// has gone keeps its own name. Then, with runOnSave, RunScript on the path.
//
// Ends early, without writing or starting anything:
//   empty template             info alert "Output must be something..."
//   no "directory" or no "name"  nothing shown
//   the file cannot be opened  warning alert "Can't create script file"
// and stops at a failed or short write, with the warning alert "Can't write
// script file", leaving the script unstarted. Every alert has the title
// "About...".
//
// Memory does not grow with the selection: one line is held at a time.
void WriteScript(BMessage* saveRequest, BMessage* selection, const char* tmpl, bool runOnSave);
