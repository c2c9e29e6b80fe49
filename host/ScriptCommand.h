// kaltro --template T --output FILE: the script that the window would write
// for the selection saved as FILE, written with no window, no display and
// no alert. Problems go to standard error only.
#pragma once

#include <string>

#include "CommandLine.h"
#include "ErrorReport.h"
#include "Message.h"
#include "ScriptWriter.h"
#include "Selection.h"

namespace host {

// line: a WriteScript command line. selection: its "refs", made by refs
// (whose working folder is the current one) and checked as for the window.
// FILE is saved by the writer (SaveScript), its folder as %P; "-" writes the
// text to standard output, with --folder or the current folder as %P. With
// --run, the shell is started on FILE in the selection's folder. Gives the
// exit status: 0, or 1 with the problem reported.
//   --output nowhere/s.sh   1, "cannot save the script as 'nowhere/s.sh':
//                              'nowhere': No such file or directory"
//   --output sub            1, "cannot create 'sub': Is a directory"
//   --template ''           1, "the template is empty", nothing made
int WriteScriptCommand(const CommandLine& line, RefMaker* refs, const BMessage& selection,
	ErrorReport* errors, const ShellStarter& start = StartShell);

// Makes the folder where a script started for the selection runs the
// current one: the folder of its entries, or fallback when it has none. A
// started script finds there the entries that %F names by bare names.
bool EnterRunFolder(const BMessage& selection, const std::string& fallback, ErrorReport* errors);

}	// namespace host
