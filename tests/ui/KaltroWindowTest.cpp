// The script window as a user meets it: real Qt widgets on the offscreen
// platform, typed into and clicked through the driver.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "AWindowKaltro.h"
#include "OS.h"
#include "TemplateHistory.h"
#include "UiTestSupport.h"
#include "ViewTreeListing.h"
#include "WaitUntil.h"

namespace {

using display::DriverAlert;
using display::DriverSavePanel;
using display::DriverView;
using display::DriverWindow;

const char* const kTitle = "Kaltro";
const std::vector<std::string> kFiles = {"a b.txt", "c$d", "e{f}"};

std::string Script(const std::string& body) { return "#!/bin/sh\n\n" + body; }

class KaltroWindow : public testing::Test {
protected:
	void SetUp() override
	{
		// Templates that other tests saved would open Output's list of
		// suggestions as text is typed: each test starts with none.
		const char* state = std::getenv("XDG_STATE_HOME");
		fKeptState = state != nullptr ? std::optional<std::string>(state) : std::nullopt;
		fState = std::filesystem::temp_directory_path() / ("kaltro-state-" + std::to_string(getpid()));
		std::filesystem::remove_all(fState);
		setenv("XDG_STATE_HOME", fState.c_str(), 1);
		Prepare();
		fStartDir = fFolder.Ref();
		fSelection = fFolder.Selection(kFiles);
		fWindow = new TWindowKaltro(kTitle, BRect(390, 411, 691, 552), &fStartDir, &fSelection);
		ASSERT_TRUE(fWindow->Lock());
		fWindow->Show();
		fThread = fWindow->Thread();
		fWindow->Unlock();
		ASSERT_TRUE(Driver().WaitForWindow(kTitle)) << Driver().LastError();
	}

	void TearDown() override
	{
		if (!fClosed)
			Close();
		EXPECT_TRUE(Driver().NothingShown()) << Driver().LastError();
		if (fKeptState)
			setenv("XDG_STATE_HOME", fKeptState->c_str(), 1);
		else
			unsetenv("XDG_STATE_HOME");
		std::filesystem::remove_all(fState);
	}

	// Writes what the state folder holds before the window opens.
	virtual void Prepare() {}

	void Close()
	{
		ASSERT_TRUE(Driver().PressCloseBox(kTitle)) << Driver().LastError();
		status_t exitValue;
		EXPECT_EQ(wait_for_thread(fThread, &exitValue), B_OK);
		fClosed = true;
	}

	void Commit(const std::string& tmpl)
	{
		ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", tmpl, true)) << Driver().LastError();
		ASSERT_TRUE(Driver().PressEnter(kTitle, "ATextControl")) << Driver().LastError();
	}

	void SaveAs(const std::string& name)
	{
		ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave")) << Driver().LastError();
		ASSERT_TRUE(Driver().ConfirmSavePanel("", name)) << Driver().LastError();
	}

	void ExpectAlertAndPressOk(const std::string& text, alert_type kind)
	{
		DriverAlert alert;
		ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
		EXPECT_EQ(alert.title, "About...");
		EXPECT_EQ(alert.text, text);
		EXPECT_EQ(alert.kind, kind);
		EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
		ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();
	}

	// Waits until the window's view tree reads as expected.
	bool WaitForListing(const std::string& expected)
	{
		if (testing_support::WaitUntil(std::chrono::seconds(5),
				[&] { return testing_support::ListViewTree(fWindow) == expected; }))
			return true;
		ADD_FAILURE() << testing_support::ListViewTree(fWindow);
		return false;
	}

	TempFolder fFolder{kFiles};
	entry_ref fStartDir;
	BMessage fSelection;
	TWindowKaltro* fWindow = nullptr;
	thread_id fThread = -1;
	bool fClosed = false;
	std::filesystem::path fState;
	std::optional<std::string> fKeptState;
};

const char* const kListingAt301 =
	"TViewKaltro - (0, 0, 301, 141) B_FOLLOW_ALL_SIDES\n"
	"  TBoxKaltro ABoxKaltro (8, 7, 295, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 270, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 142, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (179, 111, 295, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (57, 111, 173, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

const char* const kListingAt401 =
	"TViewKaltro - (0, 0, 401, 141) B_FOLLOW_ALL_SIDES\n"
	"  TBoxKaltro ABoxKaltro (8, 7, 395, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 370, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 242, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (279, 111, 395, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (157, 111, 273, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

const char* const kListingAt251 =
	"TViewKaltro - (0, 0, 251, 141) B_FOLLOW_ALL_SIDES\n"
	"  TBoxKaltro ABoxKaltro (8, 7, 245, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 220, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 92, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (129, 111, 245, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (7, 111, 123, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

TEST_F(KaltroWindow, OpensAsLaidOutAndFollowsWidthOnly)
{
	DriverWindow window;
	ASSERT_TRUE(Driver().ReadWindow(kTitle, &window)) << Driver().LastError();
	EXPECT_EQ(window.frame, BRect(390, 411, 691, 552));
	EXPECT_TRUE(window.fixedHeight);
	EXPECT_FALSE(window.fixedWidth);
	EXPECT_TRUE(WaitForListing(kListingAt301));

	rgb_color background{};
	ASSERT_TRUE(Driver().ReadPixel(kTitle, BPoint(3, 3), &background));
	EXPECT_EQ(background, (rgb_color{219, 219, 219, 255}));

	struct Shown {
		const char* view;
		const char* label;
	};
	for (Shown shown : {Shown{"ATextControl", "Output"}, Shown{"ACheckBoxRun", "Run script on save"},
			 Shown{"AButtonSave", "Save"}, Shown{"AButtonAbout", "About..."}}) {
		DriverView view;
		ASSERT_TRUE(Driver().ReadView(kTitle, shown.view, &view)) << Driver().LastError();
		EXPECT_EQ(view.label, shown.label) << shown.view;
		EXPECT_FALSE(view.isDefault) << shown.view;
	}
	DriverView field;
	ASSERT_TRUE(Driver().ReadView(kTitle, "ATextControl", &field));
	EXPECT_EQ(field.text, "");
	EXPECT_EQ(field.labelAlignment, B_ALIGN_RIGHT);
	EXPECT_EQ(field.fieldFrame.left, 40);
	DriverView checkBox;
	ASSERT_TRUE(Driver().ReadView(kTitle, "ACheckBoxRun", &checkBox));
	EXPECT_EQ(checkBox.value, 0);

	ASSERT_TRUE(Driver().ResizeWindow(kTitle, 401, 141)) << Driver().LastError();
	EXPECT_TRUE(WaitForListing(kListingAt401));
	DriverView save;
	ASSERT_TRUE(Driver().ReadView(kTitle, "AButtonSave", &save));
	EXPECT_EQ(save.frame, BRect(279, 111, 395, 135));

	// Asking for a taller window changes the width alone.
	ASSERT_TRUE(Driver().ResizeWindow(kTitle, 251, 200)) << Driver().LastError();
	EXPECT_TRUE(WaitForListing(kListingAt251));
	ASSERT_TRUE(Driver().ReadWindow(kTitle, &window));
	EXPECT_EQ(window.frame.Height(), 141);
	EXPECT_EQ(window.frame.Width(), 251);
}

TEST_F(KaltroWindow, SaveBeforeAnyCommitSaysSoAndWritesNothing)
{
	SaveAs("nothing.sh");
	ExpectAlertAndPressOk("Output must be something...", B_INFO_ALERT);
	EXPECT_FALSE(Exists(fFolder / "nothing.sh"));
}

TEST_F(KaltroWindow, TypedTextCountsOnlyOnceCommitted)
{
	// The panel is up before typing, so confirming it takes no focus from
	// the field: what was typed is not committed.
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
	DriverSavePanel panel;
	ASSERT_TRUE(Driver().WaitForSavePanel(&panel)) << Driver().LastError();
	EXPECT_EQ(panel.folder, fFolder.Path());
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "echo %N %F")) << Driver().LastError();
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "typed.sh")) << Driver().LastError();
	ExpectAlertAndPressOk("Output must be something...", B_INFO_ALERT);
	EXPECT_FALSE(Exists(fFolder / "typed.sh"));

	// Enter commits.
	ASSERT_TRUE(Driver().PressEnter(kTitle, "ATextControl"));
	SaveAs("entered.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "entered.sh",
		Script("echo 1 a\\ b.txt\necho 2 c\\$d\necho 3 e\\{f\\}\n")));

	// Pressing Save right after typing commits first.
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "ls %F", true));
	SaveAs("clicked.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "clicked.sh", Script("ls a\\ b.txt\nls c\\$d\nls e\\{f\\}\n")));

	// So does leaving the field.
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "rm %F", true));
	ASSERT_TRUE(Driver().MoveFocusAway(kTitle)) << Driver().LastError();
	SaveAs("left.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "left.sh", Script("rm a\\ b.txt\nrm c\\$d\nrm e\\{f\\}\n")));
}

TEST_F(KaltroWindow, RunsTheScriptOnlyWhileTheBoxIsTicked)
{
	Commit("echo %N >> \"$0.ran\"");
	const std::string lines = "echo 1 >> \"$0.ran\"\necho 2 >> \"$0.ran\"\necho 3 >> \"$0.ran\"\n";

	// On and off again: not run.
	ASSERT_TRUE(Driver().Click(kTitle, "ACheckBoxRun"));
	ASSERT_TRUE(Driver().Click(kTitle, "ACheckBoxRun"));
	SaveAs("off.sh");
	ASSERT_TRUE(WaitForContent(fFolder / "off.sh", Script(lines)));

	ASSERT_TRUE(Driver().Click(kTitle, "ACheckBoxRun"));
	DriverView checkBox;
	ASSERT_TRUE(Driver().ReadView(kTitle, "ACheckBoxRun", &checkBox));
	EXPECT_EQ(checkBox.value, 1);
	SaveAs("on.sh");
	ASSERT_TRUE(WaitForContent(fFolder / "on.sh", Script(lines)));
	EXPECT_TRUE(WaitForContent(fFolder / "on.sh.ran", "1\n2\n3\n"));
	// Had the first save started a shell, it would have started earlier.
	EXPECT_FALSE(Exists(fFolder / "off.sh.ran"));
}

TEST_F(KaltroWindow, TwoSavesWriteTwoFilesEachNumberedFromOne)
{
	Commit("echo %N");
	SaveAs("one.sh");
	SaveAs("two.sh");
	const std::string expected = Script("echo 1\necho 2\necho 3\n");
	EXPECT_TRUE(WaitForContent(fFolder / "one.sh", expected));
	EXPECT_TRUE(WaitForContent(fFolder / "two.sh", expected));
}

TEST_F(KaltroWindow, SaveShowsTheSamePanelAgain)
{
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
	DriverSavePanel first;
	ASSERT_TRUE(Driver().WaitForSavePanel(&first)) << Driver().LastError();
	ASSERT_TRUE(Driver().CancelSavePanel()) << Driver().LastError();
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
	DriverSavePanel second;
	ASSERT_TRUE(Driver().WaitForSavePanel(&second)) << Driver().LastError();
	EXPECT_EQ(second.identity, first.identity);
	EXPECT_EQ(second.panels, 1);
	EXPECT_EQ(second.folder, fFolder.Path());
	ASSERT_TRUE(Driver().CancelSavePanel());
}

TEST_F(KaltroWindow, AboutShowsThreeLinesAndLeavesTheWindowAsItWas)
{
	Commit("echo %N");
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonAbout"));
	DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	EXPECT_EQ(alert.title, "About...");
	EXPECT_EQ(alert.kind, B_INFO_ALERT);
	EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
	EXPECT_EQ(alert.text.substr(0, alert.text.find('\n')), "Kaltro v1.0(31.5.2000)");
	EXPECT_EQ(std::count(alert.text.begin(), alert.text.end(), '\n'), 2) << alert.text;
	ASSERT_TRUE(Driver().PressAlertButton("OK"));

	EXPECT_TRUE(WaitForListing(kListingAt301));
	SaveAs("after-about.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "after-about.sh", Script("echo 1\necho 2\necho 3\n")));
}

// Tab goes round Output, the check box, Save and About, Shift+Tab back;
// Space ticks, Return and Enter press the focused button.
TEST_F(KaltroWindow, KeyboardAloneWritesAndRunsAScript)
{
	using display::DriverKey;
	ASSERT_TRUE(Driver().FocusView(kTitle, "ATextControl")) << Driver().LastError();
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "echo %N >> \"$0.ran\"")) << Driver().LastError();
	struct Step {
		DriverKey key;
		const char* focused;
	};
	const Step round[] = {
		{DriverKey::Tab, "ACheckBoxRun"},
		{DriverKey::Tab, "AButtonSave"},
		{DriverKey::Tab, "AButtonAbout"},
		{DriverKey::Tab, "ATextControl"},
		{DriverKey::Backtab, "AButtonAbout"},
		{DriverKey::Backtab, "AButtonSave"},
		{DriverKey::Backtab, "ACheckBoxRun"},
	};
	for (const Step& step : round) {
		ASSERT_TRUE(Driver().PressKey(kTitle, step.key)) << Driver().LastError();
		std::string focused;
		ASSERT_TRUE(Driver().FocusedView(kTitle, &focused)) << Driver().LastError();
		ASSERT_EQ(focused, step.focused);
	}

	ASSERT_TRUE(Driver().PressKey(kTitle, DriverKey::Space));
	DriverView checkBox;
	ASSERT_TRUE(Driver().ReadView(kTitle, "ACheckBoxRun", &checkBox));
	EXPECT_EQ(checkBox.value, 1);
	ASSERT_TRUE(Driver().PressKey(kTitle, DriverKey::Tab));
	ASSERT_TRUE(Driver().PressKey(kTitle, DriverKey::Return));
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "keys.sh")) << Driver().LastError();
	// Leaving the field committed what was typed.
	const std::string lines = "echo 1 >> \"$0.ran\"\necho 2 >> \"$0.ran\"\necho 3 >> \"$0.ran\"\n";
	EXPECT_TRUE(WaitForContent(fFolder / "keys.sh", Script(lines)));
	EXPECT_TRUE(WaitForContent(fFolder / "keys.sh.ran", "1\n2\n3\n"));

	ASSERT_TRUE(Driver().FocusView(kTitle, "AButtonAbout")) << Driver().LastError();
	ASSERT_TRUE(Driver().PressKey(kTitle, DriverKey::KeypadEnter));
	DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	EXPECT_EQ(alert.title, "About...");
	ASSERT_TRUE(Driver().PressAlertButton("OK"));
}

TEST_F(KaltroWindow, ClosingWithThePanelOpenEndsAtOnceAndWritesNothing)
{
	Commit("echo %N");
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
	DriverSavePanel panel;
	ASSERT_TRUE(Driver().WaitForSavePanel(&panel)) << Driver().LastError();
	Close();
	EXPECT_TRUE(Driver().WaitForWindowGone(kTitle)) << Driver().LastError();

	display::DisplayDriver flushed(std::chrono::seconds(10), display::DriverWait::AfterFlush);
	EXPECT_FALSE(flushed.WaitForSavePanel(&panel)) << "the panel outlived its window";
	size_t entries = 0;
	for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
		entries++;
	EXPECT_EQ(entries, kFiles.size());
}

TEST_F(KaltroWindow, CtrlWEndsTheWindowAsItsCloseBoxDoes)
{
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "echo %N")) << Driver().LastError();
	ASSERT_TRUE(Driver().PressKey(kTitle, display::DriverKey::CtrlW)) << Driver().LastError();
	status_t exitValue;
	EXPECT_EQ(wait_for_thread(fThread, &exitValue), B_OK);
	fClosed = true;
	EXPECT_TRUE(Driver().WaitForWindowGone(kTitle)) << Driver().LastError();
}

TEST_F(KaltroWindow, SavingAgainUnderTheSameNameReplacesTheScript)
{
	Commit("echo %N");
	SaveAs("same.sh");
	ASSERT_TRUE(WaitForContent(fFolder / "same.sh", Script("echo 1\necho 2\necho 3\n")));
	Commit("ls %N");
	ASSERT_TRUE(Driver().Click(kTitle, "AButtonSave"));
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "same.sh", display::ReplaceAnswer::Yes)) << Driver().LastError();
	EXPECT_TRUE(WaitForContent(fFolder / "same.sh", Script("ls 1\nls 2\nls 3\n")));
}
// The window with a file of remembered templates of its own, written
// before the window opens.
class RememberingWindow : public KaltroWindow {
protected:
	std::string Path() const { return (fState / "kaltro" / "templates").string(); }

	std::string FieldText()
	{
		DriverView field;
		EXPECT_TRUE(Driver().ReadView(kTitle, "ATextControl", &field)) << Driver().LastError();
		return field.text;
	}
	void Press(display::DriverKey key) { ASSERT_TRUE(Driver().PressKey(kTitle, key)) << Driver().LastError(); }
	// The window remembers a template just after the script is in place.
	bool WaitForTemplates(const std::vector<std::string>& expected) const
	{
		if (testing_support::WaitUntil(std::chrono::seconds(5), [&] { return ReadTemplates(Path()) == expected; }))
			return true;
		std::string read;
		for (const std::string& tmpl : ReadTemplates(Path()))
			read += " [" + tmpl + "]";
		ADD_FAILURE() << "the templates remembered are" << read;
		return false;
	}

};

class WindowWithTemplates : public RememberingWindow {
	void Prepare() override
	{
		ASSERT_TRUE(RememberTemplate(Path(), "ls %N"));
		ASSERT_TRUE(RememberTemplate(Path(), "echo %N"));
	}
};

TEST_F(WindowWithTemplates, StartsEmptyAndUpAndDownStepThroughEarlierTemplates)
{
	EXPECT_EQ(FieldText(), "");
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "my own")) << Driver().LastError();
	using display::DriverKey;
	const std::pair<DriverKey, const char*> steps[] = {
		{DriverKey::Up, "echo %N"},
		{DriverKey::Up, "ls %N"},
		{DriverKey::Up, "ls %N"},	// the oldest: no further
		{DriverKey::Down, "echo %N"},
		{DriverKey::Down, "my own"},	// back to what was typed
		{DriverKey::Up, "echo %N"},
	};
	for (auto [key, shown] : steps) {
		Press(key);
		EXPECT_EQ(FieldText(), shown);
	}
	// A template stepped to is committed and saved as a typed one would
	// be, and comes first from then on, once.
	Press(DriverKey::Up);
	EXPECT_EQ(FieldText(), "ls %N");
	ASSERT_TRUE(Driver().PressEnter(kTitle, "ATextControl")) << Driver().LastError();
	SaveAs("stepped.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "stepped.sh", Script("ls 1\nls 2\nls 3\n")));
	EXPECT_TRUE(WaitForTemplates({"ls %N", "echo %N"}));

	// From the user's own text, Down opens the list of them all.
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "own", true)) << Driver().LastError();
	Press(display::DriverKey::Down);
	DriverView field;
	ASSERT_TRUE(Driver().ReadView(kTitle, "ATextControl", &field)) << Driver().LastError();
	// (The text then follows whichever line the pointer rests on.)
	EXPECT_TRUE(field.suggestionsShown);
}

TEST_F(RememberingWindow, OnlyASuccessfulSaveIsRememberedAndOfferedAtOnce)
{
	SaveAs("nothing.sh");
	ExpectAlertAndPressOk("Output must be something...", B_INFO_ALERT);
	EXPECT_FALSE(Exists(Path())) << "a save that wrote nothing was remembered";

	Commit("cat %F");
	SaveAs("one.sh");
	ASSERT_TRUE(WaitForContent(fFolder / "one.sh", Script("cat a\\ b.txt\ncat c\\$d\ncat e\\{f\\}\n")));
	ASSERT_TRUE(WaitForTemplates({"cat %F"}));
	struct stat info;
	ASSERT_EQ(stat(Path().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	// The window offers it as soon as it has remembered it.
	ASSERT_TRUE(Driver().TypeText(kTitle, "ATextControl", "", true)) << Driver().LastError();
	std::string shown;
	testing_support::WaitUntil(std::chrono::seconds(4), [&] {
		Press(display::DriverKey::Up);
		shown = FieldText();
		return shown == "cat %F";
	}, std::chrono::milliseconds(20));
	EXPECT_EQ(shown, "cat %F");
}

class WindowWithAnUnreadableFile : public RememberingWindow {
	void Prepare() override { std::filesystem::create_directories(Path()); }
};

TEST_F(WindowWithAnUnreadableFile, WorksAndLeavesTheFileAlone)
{
	EXPECT_EQ(FieldText(), "");
	Commit("echo %N");
	Press(display::DriverKey::Up);
	EXPECT_EQ(FieldText(), "echo %N") << "nothing to step to";
	SaveAs("saved.sh");
	EXPECT_TRUE(WaitForContent(fFolder / "saved.sh", Script("echo 1\necho 2\necho 3\n")));
	EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

}	// namespace
