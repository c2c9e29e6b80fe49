// Whether a Qt platform can start, decided before Qt is touched, and what a
// program with nothing to draw on does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "Subprocess.h"
#include "PlatformProbe.h"

namespace {

// Variables to set, or to remove (nullopt); the rest stay as they are.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

const char* const kVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

// Sets the variables the probe reads for the life of the object.
class ScopedEnvironment {
public:
	explicit ScopedEnvironment(const EnvironmentChanges& changes)
	{
		for (const char* name : kVariables) {
			const char* value = std::getenv(name);
			fSaved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
			unsetenv(name);
		}
		for (const auto& [name, value] : changes) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
		}
	}
	~ScopedEnvironment()
	{
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}

private:
	EnvironmentChanges fSaved;
};

class ProbeTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = std::filesystem::temp_directory_path() / ("kaltro-probe-" + std::to_string(getpid()));
		std::filesystem::create_directories(fFolder);
		fSocket = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address{};
		address.sun_family = AF_UNIX;
		std::string path = (fFolder / "wayland-test").string();
		std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
		ASSERT_EQ(bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		std::ofstream(fFolder / "not-a-socket") << "plain file\n";
	}
	void TearDown() override
	{
		close(fSocket);
		std::filesystem::remove_all(fFolder);
	}

	std::filesystem::path fFolder;
	int fSocket = -1;
};

// No X server listens at :4242 on a test machine; the test checks that first.
constexpr const char* kNoServer = ":4242";

TEST_F(ProbeTest, DecidesFromThePlatformAndWhatIsThere)
{
	ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4242"));
	std::string socket = (fFolder / "wayland-test").string();
	std::string file = (fFolder / "not-a-socket").string();
	struct Case {
		const char* what;
		EnvironmentChanges environment;
		bool possible;
		std::string reasonHas;
	};
	const Case cases[] = {
		{"offscreen needs no server", {{"QT_QPA_PLATFORM", "offscreen"}}, true, ""},
		{"options after the name", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, true, ""},
		{"minimal needs no server", {{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", kNoServer}}, true, ""},
		{"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, false, "DISPLAY is not set"},
		{"xcb with no server", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kNoServer}}, false,
			"no X server accepts a connection at DISPLAY=\":4242\""},
		{"xcb with a bad name", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "no display here"}}, false,
			"is not a display name"},
		{"a later platform in the list", {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", kNoServer}}, true, ""},
		{"every platform in the list fails", {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"DISPLAY", kNoServer}}, false,
			"QT_QPA_PLATFORM=\"xcb;wayland\""},
		{"unset, nothing there", {{"DISPLAY", kNoServer}}, false, "and WAYLAND_DISPLAY is not set"},
		{"unset, nothing at all", {}, false, "DISPLAY is not set, and WAYLAND_DISPLAY is not set"},
		{"unset, a Wayland socket by path", {{"WAYLAND_DISPLAY", socket}}, true, ""},
		{"unset, a Wayland name that is a file", {{"WAYLAND_DISPLAY", file}}, false, "no Wayland socket at " + file},
		{"wayland, a name in the runtime folder",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", fFolder.string()}},
			true, ""},
		{"wayland, no runtime folder", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}}, false,
			"XDG_RUNTIME_DIR is not set"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		ScopedEnvironment environment(test.environment);
		std::string whyNot;
		EXPECT_EQ(display::DisplayPossible(&whyNot), test.possible);
		if (!test.possible)
			EXPECT_NE(whyNot.find(test.reasonHas), std::string::npos) << whyNot;
		else
			EXPECT_EQ(whyNot, "");
	}
}

// Xvfb tells the display number it took through a pipe once it is ready.
// It runs with no other client, so it resets whenever its last one leaves.
TEST(ProbeWithServer, FindsARunningXServer)
{
	if (access("/usr/bin/Xvfb", X_OK) != 0)
		GTEST_SKIP() << "Xvfb is not installed";
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	char program[] = "/usr/bin/Xvfb", displayFd[] = "-displayfd", fd[] = "3", noTcp[] = "-nolisten", tcp[] = "tcp";
	char* arguments[] = {program, displayFd, fd, noTcp, tcp, nullptr};
	pid_t server = -1;
	int spawned = posix_spawn(&server, program, &actions, nullptr, arguments, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(ready[1]);
	ASSERT_EQ(spawned, 0);

	std::string number;
	char digit;
	while (read(ready[0], &digit, 1) == 1 && digit != '\n')
		number += digit;
	close(ready[0]);
	for (const char* platform : {"xcb", ""}) {
		if (number.empty())
			break;
		SCOPED_TRACE(platform);
		ScopedEnvironment changed({{"QT_QPA_PLATFORM", platform}, {"DISPLAY", ":" + number}});
		std::string whyNot;
		EXPECT_TRUE(display::DisplayPossible(&whyNot)) << whyNot;
		// Qt connects right after the probe. Had the probe left, a server
		// with no other client would be resetting and turn Qt away.
		xcb_connection_t* qt = xcb_connect(nullptr, nullptr);
		EXPECT_EQ(xcb_connection_has_error(qt), 0);
		xcb_disconnect(qt);
	}
	kill(server, SIGTERM);
	waitpid(server, nullptr, 0);
	ASSERT_FALSE(number.empty()) << "Xvfb did not start";
}

TEST(ProgramWithoutDisplay, EndsWithAMessageAndStatusOne)
{
	Subprocess child;
	child.arguments = {DISPLAY_CHILD, "alert"};
	child.environment = {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", kNoServer}, {"WAYLAND_DISPLAY", std::nullopt}};
	child.timeLimitSeconds = 30;
	Subprocess::Result outcome = child.Run();
	ASSERT_FALSE(outcome.timedOut) << "the program hung";
	EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
	EXPECT_EQ(outcome.exitStatus, 1);
	EXPECT_EQ(outcome.errors,
		"display_child: cannot open a display: no X server accepts a connection at DISPLAY=\":4242\", "
		"and WAYLAND_DISPLAY is not set\n");
}

// The display library is looked for beside the kits' library; without it
// there is nothing to draw with.
TEST(ProgramWithoutDisplayLibrary, EndsWithAMessageAndStatusOne)
{
	std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("kaltro-no-display-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::filesystem::path kits = folder / std::filesystem::path(KITS_LIBRARY).filename();
	std::filesystem::copy_file(KITS_LIBRARY, kits);
	Subprocess child;
	child.arguments = {DISPLAY_CHILD, "alert"};
	// Searched before the program's RUNPATH: the copy is the one loaded.
	child.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"LD_LIBRARY_PATH", folder.string()}};
	child.timeLimitSeconds = 30;
	Subprocess::Result outcome = child.Run();
	std::filesystem::remove_all(folder);
	ASSERT_FALSE(outcome.timedOut) << "the program hung";
	EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
	EXPECT_EQ(outcome.exitStatus, 1);
	std::string expected = "display_child: cannot load the display: " + (folder / "libkaltro_qt_display.so").string();
	EXPECT_EQ(outcome.errors.rfind(expected, 0), 0u) << outcome.errors;
}

// Qt's statics go at exit; a display thread still running then would
// meet them half destroyed.
TEST(ProgramWithDisplay, EndsCleanlyWithWidgetsStillUp)
{
	for (const char* mode : {"shutdown", "return"}) {
		SCOPED_TRACE(mode);
		Subprocess child;
		child.arguments = {DISPLAY_CHILD, mode};
		child.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
		child.timeLimitSeconds = 30;
		Subprocess::Result outcome = child.Run();
		ASSERT_FALSE(outcome.timedOut) << "the program hung at exit";
		EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
		EXPECT_EQ(outcome.exitStatus, 0);
		// Qt's offscreen platform notes what it cannot do; nothing else may show.
		EXPECT_EQ(outcome.errors.find("main() thread"), std::string::npos) << outcome.errors;
		EXPECT_EQ(outcome.errors.find("another thread"), std::string::npos) << outcome.errors;
	}
}

}	// namespace
