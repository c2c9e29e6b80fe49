#include "EntryRef.h"

entry_ref::entry_ref(const char* directoryPath, const char* leafName)
	:
	directory(directoryPath != nullptr ? directoryPath : ""),
	name(leafName != nullptr ? leafName : "")
{
}

std::string entry_ref::Path() const
{
	if (name.empty())
		return directory;
	if (directory == "/")
		return "/" + name;
	return directory + "/" + name;
}
