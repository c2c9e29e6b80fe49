// Turns one confirmed save into a shell script on disk, and starts it when
// asked. Runs on the calling thread to its end; keeps nothing between calls.
#pragma once

class BMessage;

// saveRequest: entry ref "directory" (the chosen folder, taken as itself
// even when it is a link) and string "name". selection: entry refs "refs",
// read from index 0 up to the first missing one.
//
// The script goes under the folder's path plus the name in one step
// (ReplacingFile): "#!/bin/sh\n\n", then, per entry in order, the template
// filled in (ExpandTemplate) and a line feed, written to a new file that
// replaces the name only when whole. Whatever is under the name (a file, a
// link, a FIFO) stays as it was until then, and is never written through.
// %F is the name of the entry that a selected link leads to; an entry that
// leads nowhere, or to the root folder, or has gone keeps its own name.
// Then, with runOnSave, RunScript on the path.
//
// Ends early, without changing the name or starting anything:
//   empty template             info alert "Output must be something..."
//   no "directory" or no "name"  nothing shown
//   the file cannot be made (no folder, a folder or a device under the
//   name, an existing file this process may not write)
//                              warning alert "Can't create script file"
//   a write, the flush to disk or the rename fails
//                              warning alert "Can't write script file"
// Every alert has the title "About...".
//
// Memory: one line and one block of output, and while the entries' types
// are learned, the names of up to a million entries (SelectionLeaves).
void WriteScript(BMessage* saveRequest, BMessage* selection, const char* tmpl, bool runOnSave);
