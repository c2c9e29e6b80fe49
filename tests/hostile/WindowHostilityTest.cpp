// The window at awkward moments: closed while an alert is up, and saved
// twice in quick succession with the run flag set.
#include <gtest/gtest.h>

#include <future>

#include "AWindowKaltro.h"
#include "OS.h"
#include "UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

const char* const kTitle = "Kaltro";

// The window runs on a thread of its own, so the tests watch it from outside: fWaiting becomes
// ready when that thread has ended, and its value says whether an alert was still up at that
// moment.
class OpenWindow : public testing::Test {
protected:
	void SetUp() override
	{
		fStartDir = fFolder.Ref();
		fSelection = fFolder.Selection({"a", "b", "c"});
		auto* window = new TWindowKaltro(kTitle, BRect(390, 411, 691, 552), &fStartDir, &fSelection);
		ASSERT_TRUE(window->Lock());
		window->Show();
		// Read while the lock is still held: once it is let go, the window may close on its own
		// thread and the pointer may no longer be good.
		fThread = window->Thread();
		window->Unlock();
		// Notes whether an alert was still up when the window's thread ended.
		fWaiting = std::async(std::launch::async, [this] {
			status_t exitValue;
			wait_for_thread(fThread, &exitValue);
			display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
			std::vector<display::DriverAlert> up;
			flushed.WaitForAlerts(0, &up);
			return !up.empty();
		}).share();
		ASSERT_TRUE(Driver().WaitForWindow(kTitle)) << Driver().LastError();
	}

	void TearDown() override
	{
		// A test that has already ended the window leaves the future ready, and there is no close
		// box left to press.
		if (fWaiting.wait_for(0s) != std::future_status::ready) {
			ASSERT_TRUE(Driver().PressCloseBox(kTitle));
		}
		EXPECT_EQ(fWaiting.wait_for(10s), std::future_status::ready);
		EXPECT_TRUE(Driver().NothingShown()) << Driver().LastError();
	}

	bool Ended(std::chrono::milliseconds wait) { return fWaiting.wait_for(wait) == std::future_status::ready; }

	TempFolder fFolder{{"a", "b", "c"}};
	entry_ref fStartDir;
	BMessage fSelection;
	thread_id fThread = -1;
	// Shared, because a test may take the value with get() and TearDown still waits on it
	// afterwards; a plain future would be spent by the first get().
	std::shared_future<bool> fWaiting;
};

TEST_F(OpenWindow, ClosedWhileAnAlertIsUpEndsOnceItIsDismissed)
{
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonAbout"));
	display::DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	ASSERT_TRUE(Driver().PressCloseBox(kTitle)) << Driver().LastError();
	// The window's thread waits in the alert; the close comes after it.
	display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
	EXPECT_TRUE(flushed.WaitForWindow(kTitle)) << "the window went with its alert up";
	// A wait of 0 ms only polls: the thread must still be running now, with the close already
	// pressed.
	EXPECT_FALSE(Ended(0ms));
	ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();
	ASSERT_TRUE(Ended(10s));
	EXPECT_FALSE(fWaiting.get()) << "the window ended with its alert up";
	EXPECT_TRUE(Driver().WaitForWindowGone(kTitle));
}

TEST_F(OpenWindow, TwoQuickSavesStartTwoShellsEachOnItsOwnWholeScript)
{
	// $0 is the path of the running script, so each shell writes beside its own script: first.sh
	// fills first.sh.ran. With >>, a script run twice would leave six lines there instead of
	// three.
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "echo %N %F >> \"$0.ran\""));
	ASSERT_TRUE(Driver().PressEnter(kTitle, "ATextControl"));
	ASSERT_TRUE(Driver().Click(kTitle, "ACheckBoxRun"));
	for (const char* name : {"first.sh", "second.sh"}) {
		ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
		ASSERT_TRUE(Driver().ConfirmSavePanel("", name)) << Driver().LastError();
	}
	// Checked only after both saves are confirmed, so the second save does not wait for the first
	// shell to finish.
	for (const char* name : {"first.sh", "second.sh"})
		EXPECT_TRUE(WaitForContent(fFolder / name + ".ran", "1 a\n2 b\n3 c\n")) << name;
}

}	// namespace
