#include "EntryRef.h"

entry_ref::entry_ref(const char* directoryPath, const char* leafName)
	:
	directory(directoryPath != nullptr ? directoryPath : ""),
	name(leafName != nullptr ? leafName : "")
{
}
