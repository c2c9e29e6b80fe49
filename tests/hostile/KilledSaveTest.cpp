// A save killed while it writes a large script: the name must hold the old
// script or the whole new one, never a part, and nothing may be left
// beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "RecordingDisplay.h"
#include "ScriptWriter.h"
#include "ShowSaveOutcome.h"
#include "UiTestSupport.h"

namespace {

// How far along the child's new file is: the size of a file it holds open
// in folder, other than the folder itself; -1 when it holds none.
off_t SizeOfFileBeingWritten(pid_t child, const std::string& folder)
{
	std::error_code error;
	std::string fds = "/proc/" + std::to_string(child) + "/fd";
	// Stepped with an error code: a child that ends meanwhile takes its
	// folder with it, and a range-for's step would throw.
	for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end;
		 entry.increment(error)) {
		std::string target = std::filesystem::read_symlink(entry->path(), error).string();
		if (error || target.rfind(folder + "/", 0) != 0) {
			error.clear();
			continue;
		}
		struct stat info;
		if (stat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
			return info.st_size;
	}
	return -1;
}

TEST(KilledSave, LeavesTheOldScriptOrTheWholeNewOne)
{
	TempFolder folder;
	const std::string old = "#!/bin/sh\n\necho old\n";
	std::ofstream(folder / "s.sh", std::ios::binary) << old;

	// 4 KiB a line, 64 MiB in all: far more than is written by the time
	// the first blocks are seen.
	const int kEntries = 16384;
	const std::string tmpl = std::string(4090, 'x') + " %N";
	BMessage selection;
	entry_ref entry(folder.Path().c_str(), "entry");
	for (int i = 0; i < kEntries; i++)
		selection.AddRef("refs", &entry);
	entry_ref folderRef = folder.Ref();
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folderRef);
	request.AddString("name", "s.sh");

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		testing_support::RecordingDisplay display;
		WriteScript(&request, &selection, tmpl.c_str(), false);
		_exit(0);
	}
	// Killed once a block or two has reached the new file.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	off_t seen = -1;
	int status = 0;
	bool ended = false;
	while (!ended && (seen = SizeOfFileBeingWritten(child, folder.Path())) < (1 << 20)
		&& std::chrono::steady_clock::now() < deadline)
		ended = waitpid(child, &status, WNOHANG) == child;
	if (!ended) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
	}
	EXPECT_GE(seen, 1 << 20) << "the new file was never seen being written";
	EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended before the kill";

	std::string now = ReadFile(folder / "s.sh");
	if (now != old) {
		std::string whole = "#!/bin/sh\n\n";
		for (int i = 1; i <= kEntries; i++)
			whole += std::string(4090, 'x') + " " + std::to_string(i) + "\n";
		EXPECT_EQ(now.size(), whole.size());
		EXPECT_TRUE(now == whole) << "a part of the new script is under the name";
	}
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"s.sh"});
}

}	// namespace
