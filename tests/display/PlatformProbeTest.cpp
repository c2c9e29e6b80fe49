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
#include <vector>

#include "Display.h"
#include "Subprocess.h"
#include "PlatformPlugins.h"
#include "PlatformProbe.h"
#include "SystemCalls.h"

namespace {

// Variables to set, or to remove (nullopt); the rest stay as they are.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Only these are saved and put back. A test that changes another variable through
// ScopedEnvironment has to add it here, or the change outlasts the object.
const char* const kVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
	"XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"};

// Sets the variables the probe reads for the life of the object.
class ScopedEnvironment {
public:
	explicit ScopedEnvironment(const EnvironmentChanges& changes)
	{
		// Everything is cleared before the changes are applied, so the desktop session the tests
		// run in cannot decide a case. A variable that a case does not mention is unset.
		for (const char* name : kVariables) {
			const char* value = std::getenv(name);
			// An unset variable is kept apart from one set to an empty text, so the destructor can
			// restore either state exactly.
			fSaved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
			unsetenv(name);
		}
		for (const auto& [name, value] : changes) {
			// A change to nullopt needs no action here, because the loop above has removed the
			// variable already.
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
		}
	}
	~ScopedEnvironment()
	{
		// Each saved variable is either set again or removed, which also undoes those that only
		// the changes had set.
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

// A UNIX socket at the path; listening, it stands for a compositor: a
// connection waits in its backlog, which is all the probe asks.
int SocketAt(const std::filesystem::path& path, bool listening)
{
	int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	// The zeroed address and the copy of one byte less than the field keep the path terminated.
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
	// Binding creates the socket file. Without listen() the file is there but a connection to it
	// is refused, which is how a socket left behind by a compositor that has ended behaves.
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
		|| (listening && listen(fd, 8) != 0)) {
		close(fd);
		return -1;
	}
	// The caller owns the descriptor and has to close it. A failure gives -1 and leaves none open.
	return fd;
}

class ProbeTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = std::filesystem::temp_directory_path() / ("kaltro-probe-" + std::to_string(getpid()));
		std::filesystem::remove_all(fFolder);
		std::filesystem::create_directories(fFolder);
		// Nothing accepts on these sockets. The kernel completes a connection as long as the
		// backlog of 8 has room, so no thread has to play the compositor.
		fCompositor = SocketAt(fFolder / "wayland-test", true);
		// This one has the name Wayland clients fall back to when WAYLAND_DISPLAY is unset, for
		// the cases that give only a runtime folder.
		fDefaultCompositor = SocketAt(fFolder / "wayland-0", true);
		fStale = SocketAt(fFolder / "wayland-gone", false);
		ASSERT_GE(fCompositor, 0);
		ASSERT_GE(fDefaultCompositor, 0);
		ASSERT_GE(fStale, 0);
		std::ofstream(fFolder / "not-a-socket") << "plain file\n";
		// A Qt without its Wayland plugin, and a folder of extra plugins
		// that holds it.
		for (const char* plugin : {"libqoffscreen.so", "libqxcb.so"})
			Link(std::filesystem::path(QT_PLUGIN_FOLDER) / "platforms" / plugin, fFolder / "qt/platforms" / plugin);
		// Since the plugin is in extra but not in qt, a case that passes qt as the Qt folder finds
		// Wayland only if the search paths in the environment are followed.
		Link(std::filesystem::path(QT_PLUGIN_FOLDER) / "platforms/libqwayland-generic.so",
			fFolder / "extra/platforms/libqwayland-generic.so");
	}
	// This runs even if an assertion in SetUp() failed. A descriptor may then still be -1, for
	// which close() just reports an error.
	void TearDown() override
	{
		for (int fd : {fCompositor, fDefaultCompositor, fStale})
			close(fd);
		std::filesystem::remove_all(fFolder);
	}

	static void Link(const std::filesystem::path& target, const std::filesystem::path& link)
	{
		// A failed assertion leaves only this function, not SetUp(), which goes on. The failure is
		// fatal all the same, so the test body does not run.
		ASSERT_TRUE(std::filesystem::exists(target)) << target;
		std::filesystem::create_directories(link.parent_path());
		std::filesystem::create_symlink(target, link);
	}

	std::filesystem::path fFolder;
	int fCompositor = -1;
	int fDefaultCompositor = -1;
	int fStale = -1;
};

// No X server listens at :4242 on a test machine; the test checks that first.
constexpr const char* kNoServer = ":4242";

TEST_F(ProbeTest, DecidesAsQtWouldFromThePlatformAndWhatIsThere)
{
	// An X server for display 4242 would have its socket under this name.
	ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4242"));
	std::string socket = (fFolder / "wayland-test").string();
	std::string stale = (fFolder / "wayland-gone").string();
	std::string file = (fFolder / "not-a-socket").string();
	std::string runtime = fFolder.string();
	std::string noWaylandQt = (fFolder / "qt").string();
	std::string extra = (fFolder / "extra").string();
	// WAYLAND_SOCKET carries a descriptor number, not a path. The cases use one that is open in
	// this process, and 100000 as one that is not.
	std::string handed = std::to_string(fCompositor);
	struct Case {
		const char* what;
		EnvironmentChanges environment;
		bool possible;
		std::string reasonHas;
		// A case that leaves this out runs against the complete Qt. Only those about a missing
		// Wayland plugin name the reduced folder.
		std::string qtFolder = QT_PLUGIN_FOLDER;
	};
	// With QT_QPA_PLATFORM set, one usable entry is enough: "xcb;offscreen" passes although
	// nothing answers at :4242. If all entries fail, their reasons are joined by a semicolon after
	// the variable and its value. With the variable unset, X and Wayland are both considered, and
	// the two reasons are joined by ", and ".
	const Case cases[] = {
		{"offscreen needs no server", {{"QT_QPA_PLATFORM", "offscreen"}}, true, ""},
		{"options after the name", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, true, ""},
		{"names in any case", {{"QT_QPA_PLATFORM", "OffScreen"}}, true, ""},
		{"minimal needs no server", {{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", kNoServer}}, true, ""},
		{"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, false, "DISPLAY is not set"},
		{"xcb with no server", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kNoServer}}, false,
			"no X server accepts a connection at DISPLAY=\":4242\""},
		{"xcb with a bad name", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "no display here"}}, false,
			"is not a display name"},
		{"a later platform in the list", {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", kNoServer}}, true, ""},
		{"every platform in the list fails", {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"DISPLAY", kNoServer}}, false,
			"QT_QPA_PLATFORM=\"xcb;wayland\": no X server accepts a connection at DISPLAY=\":4242\"; "
			"XDG_RUNTIME_DIR is not set"},
		{"a list of nothing", {{"QT_QPA_PLATFORM", ";"}}, false, "QT_QPA_PLATFORM=\";\": it names no platform"},
		{"a platform without a plugin", {{"QT_QPA_PLATFORM", "nonsense"}}, false,
			"QT_QPA_PLATFORM=\"nonsense\": Qt has no platform plugin \"nonsense\""},
		{"wayland without its plugin",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket}}, false,
			"Qt has no platform plugin \"wayland\"", noWaylandQt},
		{"the plugin from QT_PLUGIN_PATH",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket}, {"QT_PLUGIN_PATH", "/nowhere:" + extra}},
			true, "", noWaylandQt},
		{"the plugin from QT_QPA_PLATFORM_PLUGIN_PATH",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket},
				{"QT_QPA_PLATFORM_PLUGIN_PATH", extra + "/platforms"}},
			true, "", noWaylandQt},
		{"unset, a compositor but no Wayland plugin", {{"WAYLAND_DISPLAY", socket}, {"DISPLAY", kNoServer}}, false,
			"no X server accepts a connection at DISPLAY=\":4242\", and Qt has no platform plugin \"wayland\"",
			noWaylandQt},
		{"unset, nothing there", {{"DISPLAY", kNoServer}}, false, "and WAYLAND_DISPLAY is not set"},
		{"unset, nothing at all", {}, false, "DISPLAY is not set, and WAYLAND_DISPLAY is not set"},
		{"unset, a compositor by path", {{"WAYLAND_DISPLAY", socket}}, true, ""},
		{"unset, a Wayland name that is a file", {{"WAYLAND_DISPLAY", file}}, false,
			"no Wayland compositor accepts a connection at " + file},
		{"unset, a socket nobody listens at", {{"WAYLAND_DISPLAY", stale}}, false,
			"no Wayland compositor accepts a connection at " + stale},
		{"unset, a Wayland session's default socket",
			{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", runtime}}, true, ""},
		{"unset, an X session does not try Wayland",
			{{"XDG_SESSION_TYPE", "x11"}, {"XDG_RUNTIME_DIR", runtime}, {"DISPLAY", kNoServer}}, false,
			"and WAYLAND_DISPLAY is not set"},
		{"wayland, a name in the runtime folder",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}},
			true, ""},
		{"wayland, no name: wayland-0 in the runtime folder",
			{{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", runtime}}, true, ""},
		{"wayland, no runtime folder", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}}, false,
			"XDG_RUNTIME_DIR is not set"},
		{"wayland, a relative runtime folder",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", "run"}}, false,
			"XDG_RUNTIME_DIR=\"run\" is not an absolute path"},
		{"wayland, a connection handed over", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", handed}}, true, ""},
		{"wayland, a handed connection that is not open",
			{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "100000"}, {"WAYLAND_DISPLAY", socket}}, false,
			"WAYLAND_SOCKET=\"100000\" is no open connection"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		// Built anew for each case and undone at the end of the round, so no setting reaches the
		// next case.
		ScopedEnvironment environment(test.environment);
		std::string whyNot;
		EXPECT_EQ(display::DisplayPossible(&whyNot, test.qtFolder), test.possible);
		// The reason need only contain the expected text, which lets a case name the part it is
		// about. A positive answer must leave the reason empty, even if an earlier platform in the
		// list failed.
		if (!test.possible)
			EXPECT_NE(whyNot.find(test.reasonHas), std::string::npos) << whyNot;
		else
			EXPECT_EQ(whyNot, "");
	}
}

// Qt 6 plugins carry their names in an ELF note; the probe reads them
// there without loading anything.
TEST(PlatformPlugins, ReadsThePlatformNamesOfPluginFiles)
{
	std::filesystem::path platforms = std::filesystem::path(QT_PLUGIN_FOLDER) / "platforms";
	std::filesystem::path text = std::filesystem::temp_directory_path() / ("kaltro-not-elf-" + std::to_string(getpid()));
	// The file starts like an ELF file and then breaks off, so the reader gets past a check of the
	// first bytes and must cope with missing headers. The literal is split because E is a
	// hexadecimal digit.
	std::ofstream(text) << "\x7f" "ELF but no more\n";
	struct Case {
		std::filesystem::path file;
		std::vector<std::string> keys;
	};
	// The broken plugin still gives its name, since reading names does not start it. A library
	// that is no plugin, a damaged file and a missing file all give an empty list, not an error.
	const Case cases[] = {
		{platforms / "libqxcb.so", {"xcb"}},
		{platforms / "libqwayland-generic.so", {"wayland"}},
		{platforms / "libqwayland-egl.so", {"wayland-egl"}},
		{platforms / "libqoffscreen.so", {"offscreen"}},
		{BROKEN_PLUGIN, {"kaltrobroken"}},
		{KITS_LIBRARY, {}},
		{text, {}},
		{"/nonexistent/libqnone.so", {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.file);
		EXPECT_EQ(display::PluginKeys(test.file), test.keys);
	}
	std::filesystem::remove(text);
}

TEST(PlatformPlugins, ReadsOnlyWellFormedMetadata)
{
	using Bytes = std::string;
	// Every descriptor below begins with these bytes, so the cases differ only in what follows.
	// The length is given explicitly, so the string does not depend on a terminator.
	const std::string header("\x01\x06\x04\x01\xbf\x04\xa1", 7);
	const std::string keys = "\x64Keys";
	struct Case {
		const char* what;
		Bytes descriptor;
		std::vector<std::string> expected;
	};
	// Malformed data gives no names at all, not the ones read up to the fault: in "a number among
	// the names" xcb comes first and is still not returned.
	const Case cases[] = {
		{"one name", header + keys + "\x81\x63xcb\xff", {"xcb"}},
		{"several, in lower case", header + keys + "\x82\x67Wayland\x6bwayland-egl\xff", {"wayland", "wayland-egl"}},
		{"an array of open length", header + keys + "\x9f\x63one\x63two\xff\xff", {"one", "two"}},
		{"a name with a one-byte length", header + keys + "\x81\x78\x1a" + std::string(26, 'n'),
			{std::string(26, 'n')}},
		{"no names", header + "\xff", {}},
		{"not an array", header + keys + "\x63xcb", {}},
		{"a number among the names", header + keys + "\x82\x63xcb\x01", {}},
		{"cut inside a name", header + keys + "\x81\x67way", {}},
		{"cut before the count's end", header + keys + "\x81", {}},
		{"cut after the label", header + keys, {}},
		{"a count beyond the data", header + keys + "\x98\xff\x63xcb", {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		EXPECT_EQ(display::KeysFromMetadata(test.descriptor), test.expected);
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
	// The child gets the writing end as descriptor 3, the number passed after -displayfd. The
	// server's own output goes to /dev/null.
	posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	// The argument list of posix_spawn() takes pointers to writable characters, hence arrays and
	// not string literals.
	char program[] = "/usr/bin/Xvfb", displayFd[] = "-displayfd", fd[] = "3", noTcp[] = "-nolisten", tcp[] = "tcp";
	char* arguments[] = {program, displayFd, fd, noTcp, tcp, nullptr};
	pid_t server = -1;
	int spawned = posix_spawn(&server, program, &actions, nullptr, arguments, environ);
	posix_spawn_file_actions_destroy(&actions);
	// The server must hold the only writing end. Were this copy left open, a server that died
	// early would not end the pipe, and the loop below would wait forever.
	close(ready[1]);
	ASSERT_EQ(spawned, 0);

	std::string number;
	char digit;
	// Read byte by byte up to the line end. If the server ends without a word, the read returns 0
	// and the number stays empty.
	while (sys::Read(ready[0], &digit, 1) == 1 && digit != '\n')
		number += digit;
	close(ready[0]);
	// Both rounds use the same server. The second starts after the clients of the first have gone,
	// so it also meets a server that has just lost them.
	for (const char* platform : {"xcb", ""}) {
		// Leaves the loop but not the test, because the server still has to be stopped and waited
		// for below.
		if (number.empty())
			break;
		SCOPED_TRACE(platform);
		ScopedEnvironment changed({{"QT_QPA_PLATFORM", platform}, {"DISPLAY", ":" + number}});
		std::string whyNot;
		EXPECT_TRUE(display::DisplayPossible(&whyNot)) << whyNot;
		// Qt connects right after the probe. Had the probe left, a server
		// with no other client would be resetting and turn Qt away.
		xcb_connection_t* qt = xcb_connect(nullptr, nullptr);
		// xcb_connect() returns an object even when it fails, so the error has to be asked for,
		// and the object has to be released in either case. With no name given it takes the
		// DISPLAY set above.
		EXPECT_EQ(xcb_connection_has_error(qt), 0);
		xcb_disconnect(qt);
	}
	kill(server, SIGTERM);
	// Collects the ended server, which would otherwise stay behind as a zombie until the test
	// program ends.
	waitpid(server, nullptr, 0);
	// Comes last because a failed assertion leaves the test at once, and an earlier one would
	// leave the server running.
	ASSERT_FALSE(number.empty()) << "Xvfb did not start";
}

// Where Qt would abort, the program says why and ends with status 1: when
// the probe foresees it, and when a plugin that is there will not start.
TEST(ProgramWithoutDisplay, EndsWithAMessageAndStatusOne)
{
	using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
	// A list of pairs, not a map, keeps its order and may hold a name twice. Each case's settings
	// are appended to these removals, so DISPLAY is first removed and then, for instance, set to
	// :4242.
	const Environment unset = {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt},
		{"WAYLAND_DISPLAY", std::nullopt}, {"WAYLAND_SOCKET", std::nullopt}, {"XDG_SESSION_TYPE", std::nullopt},
		{"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM_PLUGIN_PATH", std::nullopt}};
	// Goes up two levels because QT_PLUGIN_PATH names the folder that contains platforms, not the
	// one with the plugin file in it.
	std::string brokenFolder = std::filesystem::path(BROKEN_PLUGIN).parent_path().parent_path().string();
	struct Case {
		const char* what;
		Environment environment;
		std::string lastLine;
		bool qtLoaded = false;	// else nothing but the program speaks
	};
	const Case cases[] = {
		{"no server", {{"DISPLAY", kNoServer}},
			"display_child: cannot open a display: no X server accepts a connection at DISPLAY=\":4242\", "
			"and WAYLAND_DISPLAY is not set\n"},
		{"a Wayland session without a compositor", {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
			"display_child: cannot open a display: DISPLAY is not set, "
			"and no Wayland compositor accepts a connection at /nonexistent/wayland-0\n"},
		{"a platform without a plugin", {{"QT_QPA_PLATFORM", "nonsense"}},
			"display_child: cannot open a display: QT_QPA_PLATFORM=\"nonsense\": "
			"Qt has no platform plugin \"nonsense\"\n"},
		{"a plugin that does not start", {{"QT_QPA_PLATFORM", "kaltrobroken"}, {"QT_PLUGIN_PATH", brokenFolder}},
			"display_child: cannot open a display: Qt could not start a platform plugin "
			"for QT_QPA_PLATFORM=\"kaltrobroken\"\n", true},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		Subprocess child;
		child.arguments = {DISPLAY_CHILD};
		child.environment = unset;
		child.environment.insert(child.environment.end(), test.environment.begin(), test.environment.end());
		child.timeLimitSeconds = 30;
		Subprocess::Result outcome = child.Run();
		ASSERT_FALSE(outcome.timedOut) << "the program hung";
		// An abort inside Qt would show up here as a signal, not as an exit status.
		EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
		EXPECT_EQ(outcome.exitStatus, 1);
		if (!test.qtLoaded) {
			// Compared as a whole: when the probe turns the platform down, Qt has not been
			// touched, so no line of its own may appear.
			EXPECT_EQ(outcome.errors, test.lastLine);
			continue;
		}
		// Qt says more before it gives up; the program's own word is last.
		size_t lineStart = outcome.errors.rfind('\n', outcome.errors.size() >= 2 ? outcome.errors.size() - 2 : 0);
		// The search starts before the final line end, so it finds the one that closes the line
		// before. For "a\nb\n", four characters, it starts at 2, finds 1, and the last line begins
		// at 2. With a single line nothing is found and the start is 0.
		lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
		EXPECT_EQ(outcome.errors.substr(lineStart), test.lastLine) << outcome.errors;
	}
}

// The display library is looked for beside the kits' library; without it
// there is nothing to draw with.
TEST(ProgramWithoutDisplayLibrary, EndsWithAMessageAndStatusOne)
{
	std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("kaltro-no-display-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::filesystem::path kits = folder / std::filesystem::path(KITS_LIBRARY).filename();
	// Only the kits' library is copied. The new folder has no display library beside it, which is
	// what makes loading fail.
	std::filesystem::copy_file(KITS_LIBRARY, kits);
	Subprocess child;
	child.arguments = {DISPLAY_CHILD};
	// Searched before the program's RUNPATH: the copy is the one loaded.
	child.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"LD_LIBRARY_PATH", folder.string()}};
	child.timeLimitSeconds = 30;
	Subprocess::Result outcome = child.Run();
	// Removed before the checks, since a failed assertion would leave the test with the folder
	// still there.
	std::filesystem::remove_all(folder);
	ASSERT_FALSE(outcome.timedOut) << "the program hung";
	EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
	EXPECT_EQ(outcome.exitStatus, 1);
	std::string expected = "display_child: cannot load the display: " + (folder / "libkaltro_qt_display.so").string();
	// Searching backwards from position 0 can match only at the very start, so this asks whether
	// the output begins with the expected text. Whatever reason follows the path is left open.
	EXPECT_EQ(outcome.errors.rfind(expected, 0), 0u) << outcome.errors;
}

// A child on Qt's offscreen platform, which must end by itself, by exit.
Subprocess::Result RunOffscreen(std::vector<std::string> arguments, int exitStatus)
{
	Subprocess child;
	child.arguments = std::move(arguments);
	child.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
	child.timeLimitSeconds = 60;
	Subprocess::Result outcome = child.Run();
	// These checks do not stop the test, because the ASSERT macros return without a value and
	// cannot be used in a function that returns one. Callers get the outcome even after a failure.
	EXPECT_FALSE(outcome.timedOut) << "the program hung at exit";
	EXPECT_EQ(outcome.signal, 0) << "killed by signal " << outcome.signal;
	EXPECT_EQ(outcome.exitStatus, exitStatus) << outcome.errors;
	return outcome;
}

// Qt's statics go at exit; a display thread still running then would
// meet them half destroyed.
TEST(ProgramWithDisplay, EndsCleanlyWithWidgetsStillUp)
{
	for (const char* mode : {"end", "return"}) {
		SCOPED_TRACE(mode);
		Subprocess::Result outcome = RunOffscreen({WIDGETS_UP_CHILD, mode}, 0);
		// Qt's offscreen platform notes what it cannot do; nothing else may show.
		EXPECT_EQ(outcome.errors.find("main() thread"), std::string::npos) << outcome.errors;
		EXPECT_EQ(outcome.errors.find("another thread"), std::string::npos) << outcome.errors;
	}
}

// A display thread that never ends is neither waited for forever nor left
// running into exit's teardown: the program says so and fails.
TEST(ProgramWithDisplay, WhoseDisplayThreadNeverEndsFailsWithAMessage)
{
	// The 60 seconds that RunOffscreen() allows must stay above kDisplayEndsWithin. Otherwise the
	// child would run into the time limit before it could give up and print its message.
	Subprocess::Result outcome = RunOffscreen({STUCK_DISPLAY_CHILD}, 1);
	std::string expected = "stuck_display_child: the display thread did not end within "
		+ std::to_string(display::kDisplayEndsWithin.count()) + " s\n";
	// Guards the subtraction below: with output shorter than the expected text the unsigned
	// difference would wrap around, and substr() would throw.
	ASSERT_GE(outcome.errors.size(), expected.size()) << outcome.errors;
	// Only the end is compared, since Qt may have printed notes of its own before the program's
	// message.
	EXPECT_EQ(outcome.errors.substr(outcome.errors.size() - expected.size()), expected) << outcome.errors;
}

}	// namespace
