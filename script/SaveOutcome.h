// What one save did, and the alert, if any, that the window shows for it.
// The writer only reports; whoever owns the screen decides what to show.
#pragma once

#include <string>

#include "SupportDefs.h"

enum class SaveOutcome {
	Written,			// the script is under its name; nothing was to be started
	Started,			// written, and /bin/sh started on it
	NoShell,			// written; /bin/sh is not there, so nothing was started
	CannotRun,			// written; /bin/sh is there but could not be started
	EmptyTemplate,		// nothing done: the template is empty
	NoTarget,			// nothing done: the request names no folder or no name
	CannotCreate,		// nothing done: no file can be made under the name
	CannotWrite,		// a write, the flush or the rename failed; the name holds what it held
	Refused,			// nothing done: a value stands where no form can quote it (refusal)
};

struct SaveResult {
	SaveOutcome outcome = SaveOutcome::NoTarget;
	// The absolute path the script is or was to be under; empty when the
	// request gave none.
	std::string scriptPath;
	// What CannotCreate or CannotWrite ran into; B_OK for the others.
	status_t status = B_OK;
	// Refused: which form, and which entry's value (RefusalText).
	std::string refusal{};
};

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
