// Command codes of system messages.
#pragma once

#include "SupportDefs.h"

enum : uint32 {
	B_QUIT_REQUESTED = '_QRQ',
	B_SAVE_REQUESTED = 'SAVE',
	B_CANCEL = '_CNC',
	B_NO_REPLY = '_NRP',
	B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
};
