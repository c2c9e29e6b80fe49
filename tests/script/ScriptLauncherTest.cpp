/*
 * Starts real processes through Launch, StartShellWith, RunScriptWith and SaveScript, and checks
 * what reaches them and what comes back when a start fails. The launched side reports through
 * files, so a test first waits for the file to appear, then reads it and compares. Standard input,
 * the environment and the signal mask belong to the whole test process or thread; the test that
 * alters them puts them back right after its launch. Checks for zombies come last, once the
 * started program has ended.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "File.h"
#include "RecordingDisplay.h"
#include "Roster.h"
#include "ScriptLauncher.h"
#include "ScriptWriter.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;

namespace {

using Descriptors = std::vector<std::pair<int, std::string>>;

// What a program started now should find open: standard input replaced by
// /dev/null, our standard output and error, and nothing else, whatever we
// hold open without close-on-exec.
Descriptors ExpectedInChild()
{
	// The links of 1 and 2 are read in this process, so the result is right only for a child that
	// shares them. Entries are in ascending order, as the caller compares them with a sorted list.
	Descriptors expected = {{0, "/dev/null"}};
	for (int fd : {1, 2}) {
		std::error_code error;
		expected.emplace_back(fd, std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string());
	}
	return expected;
}

TEST(RosterTest, LaunchesTheProgramWithItsArgumentsAndOnlyTheStandardDescriptors)
{
	// Spaces, a dollar sign and quotes in the folder name would break the paths if a shell ever
	// parsed them on the way.
	TempFolder folder("kaltro launch $x 'q' -");
	const std::string report = folder.PathOf("report");
	const std::string mark = "mark " + std::to_string(getpid());
	setenv("KALTRO_PROBE_MARK", mark.c_str(), 1);
	// Open while the program starts, as the script is in the writer.
	BFile held(folder.PathOf("held").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	ASSERT_EQ(held.InitCheck(), B_OK);
	// As a caller's "7</etc/hostname" is: inherited, not close-on-exec.
	WriteFile(folder.PathOf("inherited"), "");
	int inherited = open(folder.PathOf("inherited").c_str(), O_RDONLY);
	ASSERT_GE(inherited, 0);
	const Descriptors expectedFds = ExpectedInChild();

	// Our standard input is not handed on, nor the launching thread's mask.
	WriteFile(folder.PathOf("input"), "");
	// The saved copy is close-on-exec, so it adds no further inheritable descriptor to the one
	// opened above on purpose.
	int ownInput = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
	int input = open(folder.PathOf("input").c_str(), O_RDONLY);
	ASSERT_GE(ownInput, 0);
	// dup2 leaves the new descriptor 0 inheritable: if Launch passed it on, the report would show
	// the input file there instead of /dev/null.
	ASSERT_EQ(dup2(input, STDIN_FILENO), STDIN_FILENO);
	close(input);
	sigset_t blocked;
	sigset_t old;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR1);
	pthread_sigmask(SIG_BLOCK, &blocked, &old);
	entry_ref probe = RefFor(ProbePath());
	// The count passed is 4, without the closing null. The probe takes the first text as its
	// report path, so three come back as arguments, the empty one among them.
	const char* args[] = {report.c_str(), "a b", "$x;`y` *", "", nullptr};
	team_id team = -1;
	status_t status = be_roster->Launch(&probe, 4, args, &team);
	// Everything is restored before the status is asserted, because a failed ASSERT leaves the
	// test at once and later tests share this process.
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	dup2(ownInput, STDIN_FILENO);
	close(ownInput);
	unsetenv("KALTRO_PROBE_MARK");
	ASSERT_EQ(status, B_OK);
	EXPECT_GT(team, 0);

	ASSERT_TRUE(WaitForFile(report));
	ProbeReport seen;
	ASSERT_TRUE(ParseReport(ReadFile(report), &seen));
	EXPECT_EQ(seen.argv0, ProbePath());
	EXPECT_EQ(seen.args, (std::vector<std::string>{"a b", "$x;`y` *", ""}));
	EXPECT_EQ(seen.pid, team);
	EXPECT_EQ(seen.ppid, getpid()) << "started without a process in between";
	EXPECT_EQ(seen.sid, seen.pid) << "leads a session of its own";
	EXPECT_NE(seen.sid, getsid(0));
	EXPECT_EQ(seen.cwd, std::filesystem::current_path().string());
	EXPECT_EQ(seen.mark, mark);
	// Where SIGUSR1 is 10, an inherited mask would read 0000000000000200, since signal n is bit n
	// - 1.
	EXPECT_EQ(seen.signalMask, "0000000000000000");
	Descriptors fds = seen.fds;
	// The probe lists descriptors in directory order, which is not guaranteed to be numeric.
	std::sort(fds.begin(), fds.end());
	EXPECT_EQ(fds, expectedFds);
	close(inherited);

	// While the probe still runs there is no zombie to find, so the next check proves something
	// only after its end.
	ASSERT_TRUE(WaitForEnd(seen.pid));
	EXPECT_TRUE(WaitForNoZombies()) << "the ended program was not waited for";
}

TEST(RosterTest, AFailedStartIsTheResultOfLaunch)
{
	TempFolder folder;
	WriteFile(folder.PathOf("plain"), "echo\n", 0644);
	WriteFile(folder.PathOf("garbage"), "not a program\n", 0755);
	const char* none[] = {nullptr};
	// Holds one text where the case claims two, so the null turns up at index 1, inside the count.
	const char* hole[] = {"x", nullptr};
	const entry_ref relative("relative", "x");
	const entry_ref plain = folder.Ref("plain");
	const entry_ref missing = folder.Ref("missing");
	const entry_ref garbage = folder.Ref("garbage");
	const entry_ref directory = folder.Ref();
	struct Case {
		const char* why;
		const entry_ref* ref;
		int argc;
		const char* const* args;
		status_t status;
	};
	// The rows with bad arguments use the plain file, which alone would give B_PERMISSION_DENIED;
	// B_BAD_VALUE therefore shows that the arguments are judged before the start is tried.
	const Case cases[] = {
		{"nothing there", &missing, 0, none, B_ENTRY_NOT_FOUND},
		{"not executable", &plain, 0, none, B_PERMISSION_DENIED},
		{"a folder", &directory, 0, none, B_PERMISSION_DENIED},
		{"not a program", &garbage, 0, none, status_from_errno(ENOEXEC)},
		{"null ref", nullptr, 0, none, B_BAD_VALUE},
		{"relative folder", &relative, 0, none, B_BAD_VALUE},
		{"fewer texts than argc", &plain, 2, hole, B_BAD_VALUE},
		{"negative argc", &plain, -1, none, B_BAD_VALUE},
		{"no texts at all", &plain, 1, nullptr, B_BAD_VALUE},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.why);
		team_id team = -1;
		EXPECT_EQ(be_roster->Launch(row.ref, row.argc, row.args, &team), row.status);
		EXPECT_EQ(team, -1);
	}
	// Looked at without waiting: a child whose start failed must already be collected when Launch
	// returns.
	EXPECT_EQ(ZombieChildren(), std::vector<pid_t>{});
}

TEST(RunScriptTest, ShellGetsThePathAsItsOneArgument)
{
	TempFolder folder("kaltro run $x 'q' -");
	// The probe takes its first argument as where to report.
	const std::string path = folder.PathOf("a b;$(c) 'd'");
	// The probe stands in for the shell and writes its report to the path it is given. Were the
	// path split at the space or the semicolon, no report would appear under the full name.
	EXPECT_EQ(script_internal::StartShellWith(ProbePath(), path.c_str()), ShellStart::Started);
	ASSERT_TRUE(WaitForFile(path));
	ProbeReport seen;
	ASSERT_TRUE(ParseReport(ReadFile(path), &seen));
	EXPECT_EQ(seen.argv0, ProbePath());
	EXPECT_EQ(seen.args, std::vector<std::string>{});
}

TEST(RunScriptTest, AMissingShellIsNoShellAndARefusedOneIsSaidBothWays)
{
	TempFolder folder;
	WriteFile(folder.PathOf("script"), "#!/bin/sh\n\n");
	WriteFile(folder.PathOf("not a shell"), "", 0644);
	const std::string script = folder.PathOf("script");
	const std::string refusing = folder.PathOf("not a shell");

	EXPECT_EQ(script_internal::StartShellWith("/nonexistent-kaltro/sh", script.c_str()), ShellStart::NoShell);
	EXPECT_EQ(script_internal::StartShellWith(refusing.c_str(), script.c_str()), ShellStart::Refused);

	// RunScript, for callers other than the writer, shows the refusal itself.
	testing_support::RecordingDisplay display;
	// A missing shell brings up no alert here, while each of the two refused starts below brings
	// up its own.
	script_internal::RunScriptWith("/nonexistent-kaltro/sh", script.c_str());
	EXPECT_EQ(Describe(display.Alerts()), "");
	script_internal::RunScriptWith(refusing.c_str(), script.c_str());
	script_internal::RunScriptWith(refusing.c_str(), script.c_str());
	EXPECT_EQ(Describe(display.Alerts()), AlertLine("Can't run script") + AlertLine("Can't run script"));
	EXPECT_EQ(ReadFile(script), "#!/bin/sh\n\n");
	EXPECT_EQ(ZombieChildren(), std::vector<pid_t>{});
}

// The writer with the real /bin/sh.
class WriterLaunchTest : public testing::Test {
protected:
	// SaveScript gets no starter of the test's own, so a run goes to the default one. With a
	// single entry selected, the template is expanded once per script.
	SaveOutcome Save(const char* name, const char* tmpl, bool run)
	{
		BMessage request = SaveRequest(fFolder.Ref(), name);
		BMessage selection = Selection({fFolder.Ref("entry")});
		return SaveScript(&request, &selection, tmpl, run).outcome;
	}

	// The templates below use %P without quotes around it, so their redirections reach this folder
	// only if the expansion quotes the braces, spaces and operators itself.
	TempFolder fFolder{"kaltro run $x 'q' {a,b} ;&|-"};
};

TEST_F(WriterLaunchTest, FlagSetStartsOneShellOnTheScript)
{
	// The sixth field of /proc/PID/stat is the session.
	const char* tmpl = "echo $$ $PPID $(cut -d' ' -f6 /proc/$$/stat) >> %P/runs; "
					   "cat /proc/$$/cmdline > %P/cmdline.part; mv %P/cmdline.part %P/cmdline";
	const std::string name = "run me $(x) 'q';&.sh";
	// Same template, not run: had this script been started too, runs would gain a second line and
	// break the count below.
	EXPECT_EQ(Save("quiet.sh", tmpl, false), SaveOutcome::Written);
	EXPECT_EQ(Save(name.c_str(), tmpl, true), SaveOutcome::Started);

	// The template appends to runs first and renames cmdline into place last, so once cmdline
	// exists both files are complete.
	ASSERT_TRUE(WaitForFile(fFolder.PathOf("cmdline")));
	const std::string script = fFolder.PathOf(name);
	// The kernel ends each argument with a null byte. The length 8 covers the seven characters of
	// /bin/sh and that byte, which a plain C string would drop.
	EXPECT_EQ(ReadFile(fFolder.PathOf("cmdline")), std::string("/bin/sh\0", 8) + script + std::string(1, '\0'));
	std::string runs = ReadFile(fFolder.PathOf("runs"));
	ASSERT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1) << runs;
	std::istringstream fields(runs);
	pid_t shell = 0, parent = 0, session = 0;
	fields >> shell >> parent >> session;
	EXPECT_EQ(parent, getpid()) << "started by us, with no process in between";
	EXPECT_EQ(session, shell) << "the shell leads a session of its own";

	struct stat info;
	ASSERT_EQ(stat(script.c_str(), &info), 0);
	// The shell reads the script as its argument, so starting it takes no execute bit.
	EXPECT_EQ(info.st_mode & 0111, 0u);
	ASSERT_TRUE(WaitForEnd(shell));
	EXPECT_TRUE(WaitForNoZombies());
}

TEST_F(WriterLaunchTest, SecondShellStartsWhileTheFirstStillRuns)
{
	ASSERT_EQ(Save("first.sh", "echo $$ > %P/first.part; mv %P/first.part %P/first; "
						 "while [ ! -e %P/release ]; do sleep 0.02; done", true),
		SaveOutcome::Started);
	ASSERT_TRUE(WaitForFile(fFolder.PathOf("first")));
	pid_t first = std::atoi(ReadFile(fFolder.PathOf("first")).c_str());

	// Saved from another thread, so that a save which waits for the first shell shows up as a
	// timeout instead of hanging the test.
	auto second = std::async(std::launch::async, [&] { return Save("second.sh", "echo $$ > %P/second", true); });
	bool returned = second.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
	bool secondRan = WaitForFile(fFolder.PathOf("second"));
	// A zero timeout only asks whether the first shell has ended by now.
	bool firstRunning = !WaitForEnd(first, std::chrono::milliseconds(0));
	// Must come before second.get(): a save stuck behind the first shell could not return until
	// this file ends the loop. For the same reason the findings above are kept in variables and
	// not asserted on the spot.
	WriteFile(fFolder.PathOf("release"), "");
	EXPECT_EQ(second.get(), SaveOutcome::Started);

	EXPECT_TRUE(returned) << "the second save waited for the first shell";
	EXPECT_TRUE(secondRan);
	EXPECT_TRUE(firstRunning);
	EXPECT_TRUE(WaitForEnd(first));
	EXPECT_TRUE(WaitForNoZombies());
}

}	// namespace
