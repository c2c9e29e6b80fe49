// Command codes of the messages the window's controls send.
#pragma once

#include "SupportDefs.h"

enum : uint32 {
	MSG_OUTPUT_CHANGED = 'NGED',	// the Output field committed its text
	MSG_RUN_TOGGLED = '_RUN',		// the run-on-save check box changed
	MSG_SAVE = 'N_OK',				// the Save button
	MSG_ABOUT = 'BOUT',				// the About button
};
