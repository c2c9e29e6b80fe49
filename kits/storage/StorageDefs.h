// Open modes of BFile. One access mode, or'ed with any of the flags.
#pragma once

#include "SupportDefs.h"

enum : uint32 {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,

	B_FAIL_IF_EXISTS = 0x0100,	// with B_CREATE_FILE: the entry must be new
	B_CREATE_FILE = 0x0200,		// create the file when it is missing
	B_ERASE_FILE = 0x0400,		// empty the file to length 0 on opening
	B_OPEN_AT_END = 0x0800,		// every write goes to the file's end
};
