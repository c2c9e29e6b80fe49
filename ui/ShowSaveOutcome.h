// What the window shows for a save: the outcomes' alerts, and the writer
// and the launcher with their alerts. Any thread but the display's; each
// blocks until its alert, if any, is dismissed.
#pragma once

#include "SaveOutcome.h"

class BMessage;

// The one table from outcomes to alerts, each titled "About..." with the
// one button "OK":
//   EmptyTemplate  info     "Output must be something..."
//   CannotCreate   warning  "Can't create script file"
//   CannotWrite    warning  "Can't write script file"
//   CannotRun      warning  "Can't run script"
//   Refused        warning  the result's refusal text
//   the others     nothing
// Blocks until the alert is dismissed; any thread but the display's.
void ShowSaveOutcome(SaveOutcome outcome);
void ShowSaveOutcome(const SaveResult& result);

// SaveScript, then its outcome's alert (ShowSaveOutcome). Gives the
// outcome, so the window can tell whether a script was saved.
SaveOutcome WriteScript(BMessage* saveRequest, BMessage* selection, const char* tmpl, bool runOnSave);

// StartShell, and when the shell is refused, the warning alert "Can't run
// script" (title "About..."), dismissed before this returns. Nothing is
// shown when /bin/sh is not there.
void RunScript(const char* scriptPath);

namespace script_internal {
// RunScript with another shell in place of /bin/sh, for the tests.
void RunScriptWith(const char* shellPath, const char* scriptPath);
}	// namespace script_internal
