// What one save did. The writer only reports; the window decides what to
// show for it (ShowSaveOutcome, in ui/).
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

// Whether the script is under its name afterwards, started or not.
constexpr bool ScriptWasSaved(SaveOutcome outcome)
{
	switch (outcome) {
		case SaveOutcome::Written:
		case SaveOutcome::Started:
		case SaveOutcome::NoShell:
		case SaveOutcome::CannotRun:
			return true;
		case SaveOutcome::EmptyTemplate:
		case SaveOutcome::NoTarget:
		case SaveOutcome::CannotCreate:
		case SaveOutcome::CannotWrite:
		case SaveOutcome::Refused:
			return false;
	}
	return false;
}

struct SaveResult {
	SaveOutcome outcome = SaveOutcome::NoTarget;
	// The absolute path the script is or was to be under; empty when the
	// request gave none.
	std::string scriptPath;
	// What CannotCreate or CannotWrite ran into, or why CannotRun did not
	// start the shell (B_NOT_ALLOWED); B_OK otherwise.
	status_t status = B_OK;
	// Refused: which form, and which entry's value (RefusalText).
	std::string refusal{};
};
