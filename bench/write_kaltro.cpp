// Kaltro's own writer on a benchmark selection, as the panel view calls it:
// a save request with "directory" and "name", the selection message with
// one "refs" per entry, the template "cp %F /backup/%N.bak", run flag off.
// A display that draws nothing stands in for the screen, so no window is
// needed.
//
//   bench_write_kaltro FOLDER LIST OUTDIR NAME [REPEAT [command]]
//
// With "command", the selection is made as the kaltro command makes it
// (SelectionBuilder, from the paths FOLDER/NAME), so it carries the types
// that the command's listing of the folder learned.
//
// Prints one line of JSON: the seconds WriteScript took (the median of
// REPEAT calls, for selections too small to time once), the memory the
// selection message takes (the heap in use, and the resident size, before
// and after building it), and the writer's own peak on top of that.

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "AppDefs.h"
#include "Message.h"
#include "NullDisplay.h"
#include "ScriptWriter.h"
#include "SelectionBuilder.h"
#include "ShowSaveOutcome.h"

namespace {

long StatusKb(const char* field)
{
	std::ifstream status("/proc/self/status");
	std::string line;
	const size_t length = std::strlen(field);
	while (std::getline(status, line)) {
		if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
			return std::stol(line.substr(length + 1));
	}
	return -1;
}

// Bytes the heap has handed out and not yet taken back, mapped blocks
// included.
size_t HeapInUse()
{
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// From here on VmHWM is the peak since this moment.
void ResetPeak()
{
	int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
	if (fd < 0 || write(fd, "5", 1) != 1)
		std::fprintf(stderr, "bench_write_kaltro: cannot reset the peak; it includes the selection\n");
	if (fd >= 0)
		close(fd);
}

// Calls take(name) for each name of the list, NUL-ended names end to end.
template<typename Take>
bool ForEachName(const char* listPath, const Take& take)
{
	std::string names;
	{
		std::ifstream list(listPath, std::ios::binary);
		if (!list)
			return false;
		names.assign(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>());
	}
	for (size_t start = 0; start < names.size();) {
		size_t end = names.find('\0', start);
		if (end == std::string::npos)
			end = names.size();
		take(std::string_view(names).substr(start, end - start));
		start = end + 1;
	}
	return true;
}

bool ReadSelection(const char* folder, const char* listPath, BMessage* selection)
{
	return ForEachName(listPath, [&](std::string_view name) {
		const entry_ref ref(folder, std::string(name).c_str());
		selection->AddRef("refs", &ref);
	});
}

// As kaltro --from-file does with the paths FOLDER/NAME.
bool BuildSelection(const char* folder, const char* listPath, BMessage* selection)
{
	host::RefMaker refs(folder);
	host::SelectionBuilder builder(&refs);
	const std::string prefix = std::string(folder) + "/";
	std::string path;
	if (!ForEachName(listPath, [&](std::string_view name) { builder.AddPath(path.assign(prefix).append(name)); }))
		return false;
	return builder.Finish(selection, [](const std::string& problem) {
		std::fprintf(stderr, "bench_write_kaltro: %s\n", problem.c_str());
	});
}

entry_ref RefForFolder(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return entry_ref(slash == 0 ? "/" : path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc < 5 || argc > 7 || (argc == 7 && std::strcmp(argv[6], "command") != 0)) {
		std::fprintf(stderr, "usage: bench_write_kaltro FOLDER LIST OUTDIR NAME [REPEAT [command]]\n");
		return 2;
	}
	const int repeat = argc >= 6 ? std::max(1, std::atoi(argv[5])) : 1;
	const bool asCommand = argc == 7;
	NullDisplay display;

	const long before = StatusKb("VmRSS");
	const size_t heapBefore = HeapInUse();
	BMessage selection;
	if (!(asCommand ? BuildSelection(argv[1], argv[2], &selection) : ReadSelection(argv[1], argv[2], &selection))) {
		std::perror(argv[2]);
		return 1;
	}
	const size_t heapWithSelection = HeapInUse();
	const long withSelection = StatusKb("VmRSS");

	BMessage request(B_SAVE_REQUESTED);
	const entry_ref folder = RefForFolder(argv[3]);
	request.AddRef("directory", &folder);
	request.AddString("name", argv[4]);

	ResetPeak();
	const long start = StatusKb("VmRSS");
	std::vector<double> took;
	for (int i = 0; i < repeat; i++) {
		const auto started = std::chrono::steady_clock::now();
		WriteScript(&request, &selection, "cp %F /backup/%N.bak", false);
		took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
	}
	const long peak = StatusKb("VmHWM");
	std::sort(took.begin(), took.end());

	int32 entries = 0;
	type_code type;
	selection.GetInfo("refs", &type, &entries);
	if (display.Alerts() != 0)
		return 1;	// the writer failed; the alert's text is on standard error
	std::printf("{\"seconds\": %.9f, \"calls\": %d, \"entries\": %d, \"selection_kb\": %ld, "
		"\"selection_bytes\": %zu, \"writer_kb\": %ld}\n",
		took[took.size() / 2], repeat, entries, withSelection - before, heapWithSelection - heapBefore,
		peak - start);
	return 0;
}
