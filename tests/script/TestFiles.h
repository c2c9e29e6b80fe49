// Helpers for tests that work on real files and real processes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "EntryRef.h"

namespace script_test {

// A fresh folder under the system's temporary folder, removed with all it
// holds (whatever its modes) when the object goes.
class TempFolder {
public:
	// prefix may hold any byte but "/" and NUL.
	explicit TempFolder(const std::string& prefix = "kaltro-");
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;
	~TempFolder();

	const std::string& Path() const { return fPath; }
	std::string PathOf(const std::string& name) const { return fPath + "/" + name; }
	entry_ref Ref(const std::string& name = "") const;

private:
	std::string fPath;
};

// The ref of the entry at an absolute path, made by splitting the text.
entry_ref RefFor(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
void MakeLink(const std::string& target, const std::string& linkPath);
bool Exists(const std::string& path);	// without following a link

// Leaf names made to trip up a shell: every byte alone and between two
// letters, braces, options, quotes, expansions, comments, line feeds, bytes
// that are no UTF-8, and 255 bytes of a mixture. Sorted, no duplicates.
std::vector<std::string> HostileNames();

// Fills folder with files and links of every kind (see TestFiles.cpp).
void MakeLinkFixture(const std::string& folder);

// Polls until the file exists; false after the timeout.
bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Polls until the process has ended (gone or a zombie of whoever is its
// parent now); false after the timeout.
bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Children of this process that are zombies right now.
std::vector<pid_t> ZombieChildren();
// Polls until this process has no zombie child, as one that a launch left
// has been waited for; false after the timeout.
bool WaitForNoZombies(std::chrono::milliseconds timeout = std::chrono::seconds(20));

struct ProgramRun {
	std::string program;			// path to execute
	std::vector<std::string> argv;	// argv[0] included
	std::vector<std::string> extraEnvironment;	// NAME=value, over the inherited one
	std::string stdoutPath;			// empty: inherited
	std::string stderrPath;
};
// Runs to its end; gives the exit status, or -1 when it did not start or was
// killed.
int RunProgram(const ProgramRun& run);

// Runs body in a forked copy of this process and gives what it returned,
// or "child died" when it did not end normally. For what must not happen
// in the test process itself (dropping privileges, lowering limits).
std::string InChild(const std::function<std::string()>& body);

// The path of the probe program (see Probe.cpp).
const char* ProbePath();

// A probe's record of its arguments (argv[0] excluded).
struct ProbeReport {
	std::vector<std::string> args;
	std::string argv0;
	pid_t pid = 0;
	pid_t ppid = 0;
	pid_t sid = 0;					// its session
	std::string cwd;
	std::string mark;				// KALTRO_PROBE_MARK, or "(unset)"
	std::string signalMask;			// hex, as /proc shows it
	std::vector<std::pair<int, std::string>> fds;	// number, target
};
// Parses the records the probe wrote to standard output, one per run.
std::vector<std::vector<std::string>> ParseArgRecords(const std::string& text, bool* ok);
// Parses a report file.
bool ParseReport(const std::string& text, ProbeReport* report);

}	// namespace script_test
