// The script window on a real Wayland compositor, with no X server in
// sight: weston's headless backend, started for this process in a runtime
// folder of its own. Qt picks its platform itself, as in a Wayland session;
// the window and its alerts are driven in-process through the driver.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "AWindowKaltro.h"
#include "Display.h"
#include "OS.h"
#include "UiTestSupport.h"
#include "WaitUntil.h"

namespace {

bool Accepts(const std::string& socketPath)
{
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
	close(fd);
	return connected;
}

std::string Log(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

class Weston : public testing::Environment {
public:
	void SetUp() override
	{
		ASSERT_EQ(access(kWeston, X_OK), 0) << kWeston << " is missing; scripts/install-deps installs it";
		std::string pattern = (std::filesystem::temp_directory_path() / "kaltro-wayland-XXXXXX").string();
		// mkdtemp makes it 0700, as a runtime folder must be.
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRuntime = pattern;
		std::string name = "kaltro-" + std::to_string(getpid());
		std::string socket = fRuntime + "/" + name;
		fLog = fRuntime + "/weston.log";
		Start(name);
		ASSERT_GT(fWeston, 0);

		bool ended = false;
		bool listening = testing_support::WaitUntil(std::chrono::seconds(60), [&] {
			int status;
			ended = waitpid(fWeston, &status, WNOHANG) != 0;
			return ended || Accepts(socket);
		}, std::chrono::milliseconds(20));
		ASSERT_FALSE(ended) << "weston ended:\n" << Log(fLog);
		ASSERT_TRUE(listening) << "weston did not listen:\n" << Log(fLog);
		// A Wayland session and nothing else; the offscreen platform the
		// shared test support asks for goes too, so Qt chooses for itself.
		setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
		setenv("WAYLAND_DISPLAY", name.c_str(), 1);
		setenv("XDG_SESSION_TYPE", "wayland", 1);
		unsetenv("DISPLAY");
		unsetenv("QT_QPA_PLATFORM");
		// The headless compositor has no seat, and Qt's Wayland input
		// context then follows a null input device on the first key press
		// (a real session always has a seat); no input method is needed.
		setenv("QT_IM_MODULE", "none", 1);
	}

	void TearDown() override
	{
		// Before the compositor it draws on goes.
		DisplaySession().End();
		if (fWeston > 0) {
			kill(fWeston, SIGTERM);
			waitpid(fWeston, nullptr, 0);
		}
		if (!fRuntime.empty())
			std::filesystem::remove_all(fRuntime);
	}

private:
	static constexpr const char* kWeston = "/usr/bin/weston";

	// Before any thread starts. Weston goes with this process even if it
	// dies, so none is left behind.
	void Start(const std::string& name)
	{
		std::string socketOption = "--socket=" + name;
		std::string logOption = "--log=" + fLog;
		std::string runtime = "XDG_RUNTIME_DIR=" + fRuntime;
		const char* arguments[] = {kWeston, "--backend=headless-backend.so", socketOption.c_str(),
			"--idle-time=0", logOption.c_str(), nullptr};
		const char* environment[] = {runtime.c_str(), "PATH=/usr/bin:/bin", nullptr};
		pid_t parent = getpid();
		fWeston = fork();
		if (fWeston != 0)
			return;
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(1);
		int quiet = open("/dev/null", O_RDWR);
		dup2(quiet, 0);
		dup2(quiet, 1);
		dup2(quiet, 2);
		execve(kWeston, const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
		_exit(127);
	}

	pid_t fWeston = -1;
	std::string fRuntime;
	std::string fLog;
};

const testing::Environment* const kWeston = testing::AddGlobalTestEnvironment(new Weston);

const char* const kTitle = "Kaltro";

TEST(Wayland, TheWindowAndItsAlertsWorkOnACompositor)
{
	std::string whyNot;
	ASSERT_TRUE(display::Available(&whyNot)) << whyNot;

	const std::vector<std::string> files = {"a b.txt", "c$d"};
	TempFolder folder(files);
	entry_ref startDir = folder.Ref();
	BMessage selection = folder.Selection(files);
	auto* window = new TWindowKaltro(kTitle, BRect(390, 411, 691, 552), &startDir, &selection);
	ASSERT_TRUE(window->Lock());
	window->Show();
	thread_id thread = window->Thread();
	window->Unlock();
	ASSERT_TRUE(Driver().WaitForWindow(kTitle)) << Driver().LastError();
	std::string platform;
	ASSERT_TRUE(Driver().PlatformName(&platform));
	EXPECT_EQ(platform, "wayland");

	display::DriverView save;
	ASSERT_TRUE(Driver().ReadView(kTitle, "AButtonSave", &save)) << Driver().LastError();
	EXPECT_EQ(save.label, "Save");
	EXPECT_EQ(save.frame, BRect(179, 111, 295, 135));

	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "echo %N %F")) << Driver().LastError();
	ASSERT_TRUE(Driver().PressEnter(kTitle, "ATextControl")) << Driver().LastError();
	ASSERT_TRUE(Driver().FocusView(kTitle, "AButtonSave")) << Driver().LastError();
	ASSERT_TRUE(Driver().PressKey(kTitle, display::DriverKey::Return)) << Driver().LastError();
	display::DriverSavePanel panel;
	ASSERT_TRUE(Driver().WaitForSavePanel(&panel)) << Driver().LastError();
	EXPECT_EQ(panel.folder, folder.Path());
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "wayland.sh")) << Driver().LastError();
	EXPECT_TRUE(WaitForContent(folder / "wayland.sh", "#!/bin/sh\n\necho 1 a\\ b.txt\necho 2 c\\$d\n"));

	ASSERT_TRUE(Driver().Click(kTitle, "AButtonAbout")) << Driver().LastError();
	display::DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	EXPECT_EQ(alert.title, "About...");
	EXPECT_EQ(alert.kind, B_INFO_ALERT);
	EXPECT_EQ(alert.text.substr(0, alert.text.find('\n')), "Kaltro v1.0(31.5.2000)");
	ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();

	ASSERT_TRUE(Driver().PressCloseBox(kTitle)) << Driver().LastError();
	status_t exitValue;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_TRUE(Driver().WaitForWindowGone(kTitle)) << Driver().LastError();
}

}	// namespace
