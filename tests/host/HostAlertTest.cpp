// The kaltro command's problems as a file manager's user meets them: with
// standard error going nowhere anyone looks, they also appear in an alert
// on the real display (Qt's offscreen platform); on a terminal they are
// only printed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ErrorReport.h"
#include "Host.h"
#include "SystemCalls.h"
#include "UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Standard error goes to fd while the object lives.
class RedirectedErrors {
public:
	// Flushing before the switch sends text that is already buffered to the old standard error.
	// The object keeps its own duplicate of that; fd stays the caller's to close.
	explicit RedirectedErrors(int fd) : fSaved(dup(STDERR_FILENO))
	{
		std::fflush(stderr);
		dup2(fd, STDERR_FILENO);
	}
	~RedirectedErrors()
	{
		// Text still buffered belongs to the redirected time, so it must go out before the old
		// descriptor comes back.
		std::fflush(stderr);
		dup2(fSaved, STDERR_FILENO);
		close(fSaved);
	}
	// A copy would restore standard error and close the saved descriptor a second time.
	RedirectedErrors(const RedirectedErrors&) = delete;
	RedirectedErrors& operator=(const RedirectedErrors&) = delete;

private:
	int fSaved;
};

// How the command ended, and whether its alert was still up then.
struct HostEnd {
	int status;
	bool alertStillUp;
};

// Uses a driver of its own, because this runs on the command's thread while the test's thread uses
// Driver().
bool KaltroAlertUp()
{
	display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
	std::vector<display::DriverAlert> up;
	flushed.WaitForAlerts(0, &up);
	return std::any_of(up.begin(), up.end(), [](const display::DriverAlert& alert) { return alert.title == "Kaltro"; });
}

// Runs the command on another thread, because an alert holds it until the test presses OK. The
// lambda owns the strings that argv points to, so they last as long as RunHost runs. Whether an
// alert is up is asked right after it returns, on the same thread.
std::future<HostEnd> StartHost(std::vector<std::string> arguments)
{
	return std::async(std::launch::async, [arguments = std::move(arguments)] {
		std::vector<const char*> argv = {"kaltro"};
		for (const std::string& argument : arguments)
			argv.push_back(argument.c_str());
		int status = host::RunHost(static_cast<int>(argv.size()), argv.data());
		return HostEnd{status, KaltroAlertUp()};
	});
}

TEST(HostAlerts, ProblemsAlsoAppearInAnAlertWhenStandardErrorIsNoTerminal)
{
	TempFolder temporary;
	// The command names folders resolved.
	const std::string folder = std::filesystem::canonical(temporary.Path()).string();
	std::filesystem::create_directory(folder + "/a");
	std::filesystem::create_directory(folder + "/b");
	std::ofstream(folder + "/a/x").flush();
	std::ofstream(folder + "/b/y").flush();
	struct Case {
		std::vector<std::string> arguments;
		int status;
		std::string text;
		std::string errors;
	} cases[] = {
		{{folder + "/missing"}, 1, "'" + folder + "/missing': No such file or directory", ""},
		{{"--frobnicate"}, 2, "unknown option '--frobnicate'", "Try 'kaltro --help' for more.\n"},
		{{folder + "/a/x", folder + "/b/y"}, 1,
			"the selection spans more than one folder ('" + folder + "/a' and '" + folder
				+ "/b'); select entries of one folder at a time",
			""},
	};
	Driver();
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		const std::string log = folder + "/errors";
		// O_TRUNC empties the log, so each case sees its own output.
		int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		ASSERT_GE(fd, 0);
		// Declared outside the block because the result is fetched after standard error is
		// restored.
		std::future<HostEnd> status;
		{
			RedirectedErrors redirected(fd);
			status = StartHost(test.arguments);
			display::DriverAlert alert;
			ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
			EXPECT_EQ(alert.title, "Kaltro");
			EXPECT_EQ(alert.text, test.text);
			EXPECT_EQ(alert.kind, B_WARNING_ALERT);
			EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
			ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();
			// The command must have ended before the block does, or its last output would miss the
			// log.
			ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
		}
		close(fd);
		HostEnd end = status.get();
		EXPECT_EQ(end.status, test.status);
		EXPECT_FALSE(end.alertStillUp) << "ended with the alert up";
		// Qt's offscreen platform adds notes of its own after it.
		std::string printed = ReadFile(log);
		// With 0 as the position, rfind matches at the start or not at all, so this compares the
		// beginning and allows text after it.
		EXPECT_EQ(printed.rfind("kaltro: " + test.text + "\n" + test.errors, 0), 0u) << printed;
	}
}

TEST(HostAlerts, OnATerminalProblemsAreOnlyPrinted)
{
	// A pseudoterminal: the command writes to the terminal side and the test reads it back from
	// the master. O_NOCTTY keeps either side from becoming the test's controlling terminal.
	int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	ASSERT_GE(master, 0);
	ASSERT_EQ(grantpt(master), 0);
	ASSERT_EQ(unlockpt(master), 0);
	int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
	ASSERT_GE(terminal, 0);
	termios mode;
	ASSERT_EQ(tcgetattr(terminal, &mode), 0);
	// Raw mode turns off output processing, which would otherwise turn "\n" into "\r\n" and break
	// the comparison below.
	cfmakeraw(&mode);
	ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
	Driver();

	std::future<HostEnd> status;
	{
		RedirectedErrors redirected(terminal);
		status = StartHost({"/nonexistent-kaltro/file"});
		// An alert would hold the command until someone pressed OK.
		bool returned = status.wait_for(20s) == std::future_status::ready;
		// Pressing OK lets a held command end. Otherwise the test would hang instead of failing,
		// since the destructor of a future from std::async waits for its thread.
		if (!returned)
			Driver().PressAlertButton("OK");
		ASSERT_TRUE(returned) << "an alert held the command";
	}
	EXPECT_EQ(status.get().status, 1);
	char buffer[256];
	ssize_t got = sys::Read(master, buffer, sizeof buffer);
	EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0),
		"kaltro: '/nonexistent-kaltro/file': No such file or directory\n");
	close(terminal);
	close(master);
}

TEST(HostAlerts, ALongListShowsItsFirstLinesAndHowManyMore)
{
	// Up to ten problems are shown in full; beyond that come the first ten and a line that counts
	// the rest, so 25 gives "and 15 more problems".
	struct Case {
		int messages;
		std::string last;
	} cases[] = {
		{1, "problem 1"},
		{10, "problem 10"},
		{11, "and 1 more problem"},
		{25, "and 15 more problems"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.messages);
		host::ErrorReport report;
		int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
		{
			// What Add prints goes to /dev/null, so the made-up problems stay out of the test's
			// output.
			RedirectedErrors quiet(fd);
			for (int i = 1; i <= test.messages; i++)
				report.Add("problem " + std::to_string(i));
		}
		close(fd);
		std::string text = report.AlertText();
		EXPECT_EQ(text.substr(0, text.find('\n')), "problem 1");
		// With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken
		// as the last line.
		EXPECT_EQ(text.substr(text.rfind('\n') + 1), test.last);
		// There are at most 11 lines with a newline between each two: 1 problem gives 0 newlines,
		// 10 give 9, and both 11 and 25 give 10.
		EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::min(test.messages, 11) - 1);
	}
}

}	// namespace
