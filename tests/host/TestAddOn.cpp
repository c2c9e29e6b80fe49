// A stand-in add-on image for testing the image mechanics and the host.
// process_refs records what it was given in the file $KALTRO_TEST_RECORD;
// main prints its arguments. Both tell whether static constructors ran.
// Records are "key=value" fields, each ended by a NUL byte, so that any
// name can travel.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AddOnEntry.h"
#include "Message.h"

namespace {

bool sConstructed = false;

struct ConstructionMark {
	ConstructionMark() { sConstructed = true; }
} sConstructionMark;

void Put(std::string* record, const char* key, const std::string& value)
{
	*record += key;
	*record += '=';
	*record += value;
	*record += '\0';
}

std::string RefText(const entry_ref& ref)
{
	return ref.directory + "|" + ref.name;
}

}	// namespace


extern "C" void process_refs(entry_ref directory, BMessage* selection, void* reserved)
{
	std::string record;
	Put(&record, "constructed", sConstructed ? "yes" : "no");
	Put(&record, "main-thread", getpid() == syscall(SYS_gettid) ? "yes" : "no");
	Put(&record, "reserved", reserved == nullptr ? "null" : "set");
	char folder[4096];
	Put(&record, "working-folder", getcwd(folder, sizeof folder) != nullptr ? folder : "?");
	Put(&record, "directory", RefText(directory));
	entry_ref ref;
	for (int32 index = 0; selection->FindRef("refs", index, &ref) == B_OK; index++)
		Put(&record, "ref", RefText(ref));

	const char* path = std::getenv("KALTRO_TEST_RECORD");
	if (path == nullptr)
		return;
	if (std::FILE* file = std::fopen(path, "wb")) {
		std::fwrite(record.data(), 1, record.size(), file);
		std::fclose(file);
	}
}

int main(int argc, char** argv)
{
	std::printf("constructed=%s\n", sConstructed ? "yes" : "no");
	for (int index = 0; index < argc; index++)
		std::printf("argv[%d]=%s\n", index, argv[index]);
	return 0;
}
