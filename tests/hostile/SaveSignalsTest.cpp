// Signals that reach a save: a file size limit must make the write fail
// and be told, not kill the process; a signal that ends the process where
// the new file has a temporary name of its own must take that name away.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "ScriptWriter.h"
#include "UiTestSupport.h"

namespace {

const std::string kOld = "#!/bin/sh\n\necho old\n";

// 4 KiB a line, 64 MiB in all: far more than is written by the time the
// first blocks are seen.
struct BigSave {
	explicit BigSave(const TempFolder& folder) : tmpl(std::string(4090, 'x') + " %N")
	{
		entry_ref entry(folder.Path().c_str(), "entry");
		for (int i = 0; i < 16384; i++)
			selection.AddRef("refs", &entry);
		entry_ref folderRef = folder.Ref();
		request.AddRef("directory", &folderRef);
		request.AddString("name", "s.sh");
	}
	SaveResult Save() { return SaveScript(&request, &selection, tmpl.c_str(), false); }

	std::string tmpl;
	BMessage selection;
	BMessage request{B_SAVE_REQUESTED};
};

// The size of a hidden temporary file in folder, -1 when there is none.
off_t TemporaryFileSize(const std::string& folder)
{
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (entry.path().filename().string().rfind(".kaltro-", 0) != 0)
			continue;
		struct stat info;
		if (stat(entry.path().c_str(), &info) == 0)
			return info.st_size;
	}
	return -1;
}

TEST(SaveSignals, AFileSizeLimitIsAFailedWriteAndTheLimitKillsAgainAfterwards)
{
	TempFolder folder;
	std::ofstream(folder / "s.sh", std::ios::binary) << kOld;
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		signal(SIGXFSZ, SIG_DFL);
		rlimit limit = {1 << 20, RLIM_INFINITY};
		setrlimit(RLIMIT_FSIZE, &limit);
		BigSave save(folder);
		SaveResult saved = save.Save();
		struct sigaction after{};
		sigaction(SIGXFSZ, nullptr, &after);
		_exit(saved.outcome == SaveOutcome::CannotWrite && saved.status == status_from_errno(EFBIG)
					&& after.sa_handler == SIG_DFL
				? 0
				: 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
	EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "not CannotWrite for EFBIG, or SIGXFSZ left ignored";
	EXPECT_EQ(ReadFile(folder / "s.sh"), kOld);
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"s.sh"});
}

// Without O_TMPFILE (here: without /proc, through which an unnamed file is
// named) the new file has a hidden name from the start.
TEST(SaveSignals, AnEndingSignalTakesTheTemporaryNameAwayFirst)
{
#if defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "ThreadSanitizer runs a handler only at its next call into the runtime, maybe after the save";
#endif
	if (geteuid() != 0)
		GTEST_SKIP() << "hiding /proc needs root";
	for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
		SCOPED_TRACE(strsignal(sig));
		TempFolder folder;
		std::ofstream(folder / "s.sh", std::ios::binary) << kOld;
		int ready[2];
		ASSERT_EQ(pipe(ready), 0);
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			close(ready[0]);
			char hidden = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
					&& mount("kaltro-test", "/proc", "tmpfs", 0, "size=4k") == 0 && access("/proc/self/fd", F_OK) != 0
				? 'y'
				: 'n';
			for (int reset : {SIGTERM, SIGHUP, SIGINT})
				signal(reset, SIG_DFL);
			(void)!write(ready[1], &hidden, 1);
			if (hidden != 'y')
				_exit(2);
			BigSave save(folder);
			save.Save();
			_exit(0);
		}
		close(ready[1]);
		char hidden = 'n';
		(void)!read(ready[0], &hidden, 1);
		close(ready[0]);
		if (hidden != 'y') {
			waitpid(child, nullptr, 0);
			GTEST_SKIP() << "cannot hide /proc here";
		}
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		off_t seen = -1;
		int status = 0;
		bool ended = false;
		while (!ended && (seen = TemporaryFileSize(folder.Path())) < (1 << 20)
			&& std::chrono::steady_clock::now() < deadline)
			ended = waitpid(child, &status, WNOHANG) == child;
		if (!ended) {
			kill(child, sig);
			waitpid(child, &status, 0);
		}
		EXPECT_GE(seen, 1 << 20) << "the temporary file was never seen being written";
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "did not die of the signal";
		EXPECT_EQ(ReadFile(folder / "s.sh"), kOld);
		EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"s.sh"});
	}
}

}	// namespace
