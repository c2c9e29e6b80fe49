// Type codes of message fields: four characters, most significant first.
#pragma once

#include "SupportDefs.h"

enum : type_code {
	B_ANY_TYPE = 'ANYT',
	B_BOOL_TYPE = 'BOOL',
	B_INT32_TYPE = 'LONG',
	B_INT64_TYPE = 'LLNG',
	B_FLOAT_TYPE = 'FLOT',
	B_STRING_TYPE = 'CSTR',
	B_REF_TYPE = 'RREF',
	B_POINTER_TYPE = 'PNTR',
	B_RAW_TYPE = 'RAWT',
};
