// The kits on the real Qt display (offscreen platform), driven through its
// widgets as a user would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DisplayDriver.h"
#include "OutputBox.h"
#include "TestWindow.h"
#include "ViewTreeListing.h"

namespace {

using display::DisplayDriver;

class QtOffscreen : public testing::Environment {
public:
	void SetUp() override { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
	// Qt's statics must not meet a running display thread at exit.
	void TearDown() override { fSession.End(); }

private:
	display::Session fSession;
};

const testing::Environment* const kQtOffscreen = testing::AddGlobalTestEnvironment(new QtOffscreen);

class Offscreen : public testing::Test {
protected:
	void SetUp() override
	{
		char folder[] = "/tmp/kaltro-offscreen-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolderPath = folder;
		std::string path = fFolderPath;
		size_t slash = path.rfind('/');
		fFolder = entry_ref(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());

		fTitle = testing::UnitTest::GetInstance()->current_test_info()->name();
		fDriver = std::make_unique<DisplayDriver>();
		fWindow = new TestWindow(BRect(390, 411, 691, 552), fLog, &fEnd);
		fWindow->SetTitle(fTitle.c_str());
		fBox = new OutputBox(&fFolder);
		fWindow->AddChild(fBox);
		auto* save = new BButton(BRect(179, 111, 295, 135), "save", "Save", new BMessage(kSave),
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fWindow->AddChild(save);
		save->SetTarget(fBox);
		fWindow->Show();
		fThread = fWindow->Thread();
		ASSERT_TRUE(fDriver->WaitForWindow(fTitle)) << fDriver->LastError();
	}

	void TearDown() override
	{
		if (!fEnd.deleted) {
			EXPECT_TRUE(fDriver->PressCloseBox(fTitle)) << fDriver->LastError();
			status_t ignored;
			EXPECT_EQ(wait_for_thread(fThread, &ignored), B_OK);
		}
		EXPECT_TRUE(fEnd.deleted);
		EXPECT_TRUE(fDriver->WaitForWindowGone(fTitle)) << fDriver->LastError();
		EXPECT_TRUE(fDriver->NothingShown()) << fDriver->LastError();
		std::string command = "rm -rf '" + fFolderPath + "'";
		EXPECT_EQ(std::system(command.c_str()), 0);
	}

	// What the box heard since the last call, once the window has caught up.
	std::vector<std::string> Heard()
	{
		EXPECT_TRUE(fWindow->Sync());
		if (!fWindow->Lock()) {
			ADD_FAILURE() << "the window has gone";
			return {};
		}
		std::vector<std::string> heard = fBox->Heard();
		fBox->ClearHeard();
		fWindow->Unlock();
		return heard;
	}

	std::string FieldText()
	{
		if (!fWindow->Lock()) {
			ADD_FAILURE() << "the window has gone";
			return {};
		}
		std::string text = fBox->Field()->Text();
		fWindow->Unlock();
		return text;
	}

	std::string fTitle;
	std::string fFolderPath;
	entry_ref fFolder;
	std::unique_ptr<DisplayDriver> fDriver;
	MessageLog fLog;
	WindowEnd fEnd;
	TestWindow* fWindow = nullptr;
	OutputBox* fBox = nullptr;
	thread_id fThread = -1;
};

using Strings = std::vector<std::string>;

TEST_F(Offscreen, TypedTextIsCommittedOnlyByEnterOrLeavingTheField)
{
	ASSERT_TRUE(fDriver->TypeText(fTitle, "field", "cp %F")) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{});
	EXPECT_EQ(FieldText(), "cp %F");	// the model follows, nothing is sent

	ASSERT_TRUE(fDriver->PressEnter(fTitle, "field")) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{"output:cp %F"});

	ASSERT_TRUE(fDriver->TypeText(fTitle, "field", " x")) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{});
	ASSERT_TRUE(fDriver->MoveFocusAway(fTitle)) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{"output:cp %F x"});

	// Leaving it again, unchanged, sends nothing.
	ASSERT_TRUE(fDriver->TypeText(fTitle, "field", "")) << fDriver->LastError();
	ASSERT_TRUE(fDriver->MoveFocusAway(fTitle)) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{});
}

TEST_F(Offscreen, ClickAfterTypingCommitsFirst)
{
	ASSERT_TRUE(fDriver->TypeText(fTitle, "field", "mv %F %N")) << fDriver->LastError();
	ASSERT_TRUE(fDriver->Click(fTitle, "save")) << fDriver->LastError();
	EXPECT_EQ(Heard(), (Strings{"output:mv %F %N", "save"}));
	ASSERT_TRUE(fDriver->CancelSavePanel()) << fDriver->LastError();
}

// Space presses what has the focus, and Return or Enter a focused button
// too; in the field Enter commits, and no button is pressed by it there.
TEST_F(Offscreen, KeysPressWhatHasTheFocus)
{
	using display::DriverKey;
	struct Case {
		const char* what;
		const char* focus;
		const char* typed;
		DriverKey key;
		Strings heard;
	};
	const Case cases[] = {
		{"Return in the field commits", "field", "cp %F", DriverKey::Return, {"output:cp %F"}},
		{"keypad Enter in the field commits", "field", " x", DriverKey::KeypadEnter, {"output:cp %F x"}},
		{"Space on the check box ticks it", "check", "", DriverKey::Space, {"run:1"}},
		{"Return on the check box does nothing", "check", "", DriverKey::Return, {}},
		{"Space on the button presses it", "save", "", DriverKey::Space, {"save"}},
		{"Return on the button presses it", "save", "", DriverKey::Return, {"save"}},
		{"keypad Enter on the button presses it", "save", "", DriverKey::KeypadEnter, {"save"}},
		{"Escape on the button does nothing", "save", "", DriverKey::Escape, {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		ASSERT_TRUE(fDriver->FocusView(fTitle, test.focus)) << fDriver->LastError();
		if (test.typed[0] != '\0') {
			ASSERT_TRUE(fDriver->TypeText(fTitle, test.focus, test.typed)) << fDriver->LastError();
		}
		Heard();
		ASSERT_TRUE(fDriver->PressKey(fTitle, test.key)) << fDriver->LastError();
		EXPECT_EQ(Heard(), test.heard);
		std::string focused;
		ASSERT_TRUE(fDriver->FocusedView(fTitle, &focused)) << fDriver->LastError();
		EXPECT_EQ(focused, test.focus);
		if (test.heard == Strings{"save"}) {
			ASSERT_TRUE(fDriver->CancelSavePanel()) << fDriver->LastError();
		}
	}
}

TEST_F(Offscreen, CheckBoxReportsEachChange)
{
	for (int32 expected : {1, 0, 1}) {
		ASSERT_TRUE(fDriver->Click(fTitle, "check")) << fDriver->LastError();
		EXPECT_EQ(Heard(), Strings{"run:" + std::to_string(expected)});
		display::DriverView shown;
		ASSERT_TRUE(fDriver->ReadView(fTitle, "check", &shown)) << fDriver->LastError();
		EXPECT_EQ(shown.value, expected);
	}
}

TEST_F(Offscreen, SavePanelStartsInItsFolderAndReportsEachConfirmation)
{
	ASSERT_TRUE(fDriver->Click(fTitle, "save")) << fDriver->LastError();
	display::DriverSavePanel first;
	ASSERT_TRUE(fDriver->WaitForSavePanel(&first)) << fDriver->LastError();
	EXPECT_EQ(first.folder, fFolderPath);
	EXPECT_EQ(first.panels, 1);
	ASSERT_TRUE(fDriver->ConfirmSavePanel("", "one.sh")) << fDriver->LastError();
	EXPECT_EQ(Heard(), (Strings{"save", "save request:" + fFolderPath + "/one.sh"}));

	// Each later Save shows the same panel; an existing file needs a yes.
	std::ofstream(fFolderPath + "/two.sh") << "#!/bin/sh\n";
	std::ofstream(fFolderPath + "/three.sh") << "#!/bin/sh\n";
	struct Step {
		const char* name;
		display::ReplaceAnswer answer;
		Strings heard;
	};
	const Step steps[] = {
		{"two.sh", display::ReplaceAnswer::Yes, {"save", "save request:" + fFolderPath + "/two.sh"}},
		{"three.sh", display::ReplaceAnswer::No, {"save"}},
	};
	for (const Step& step : steps) {
		ASSERT_TRUE(fDriver->Click(fTitle, "save")) << fDriver->LastError();
		display::DriverSavePanel again;
		ASSERT_TRUE(fDriver->WaitForSavePanel(&again)) << fDriver->LastError();
		EXPECT_EQ(again.identity, first.identity);
		EXPECT_EQ(again.panels, 1);
		ASSERT_TRUE(fDriver->ConfirmSavePanel("", step.name, step.answer)) << fDriver->LastError();
		EXPECT_EQ(Heard(), step.heard);
	}
	// Told not to replace, the panel stays up until cancelled.
	ASSERT_TRUE(fDriver->CancelSavePanel()) << fDriver->LastError();
	EXPECT_EQ(Heard(), Strings{});
}

TEST_F(Offscreen, ClosingTheWindowWithThePanelOpenEndsCleanly)
{
	ASSERT_TRUE(fDriver->Click(fTitle, "save")) << fDriver->LastError();
	display::DriverSavePanel panel;
	ASSERT_TRUE(fDriver->WaitForSavePanel(&panel)) << fDriver->LastError();
	ASSERT_TRUE(fDriver->PressCloseBox(fTitle)) << fDriver->LastError();
	status_t ignored;
	ASSERT_EQ(wait_for_thread(fThread, &ignored), B_OK);
	EXPECT_TRUE(fEnd.deleted);
	DisplayDriver flushed(std::chrono::seconds(10), display::DriverWait::AfterFlush);
	EXPECT_FALSE(flushed.WaitForSavePanel(&panel));
}

TEST_F(Offscreen, WindowOpensAtItsFrameAndOnlyItsWidthChanges)
{
	display::DriverWindow shown;
	ASSERT_TRUE(fDriver->ReadWindow(fTitle, &shown)) << fDriver->LastError();
	EXPECT_EQ(shown.frame, BRect(390, 411, 691, 552));
	EXPECT_FALSE(shown.fixedWidth);
	EXPECT_TRUE(shown.fixedHeight);

	ASSERT_TRUE(fDriver->ResizeWindow(fTitle, 401, 200)) << fDriver->LastError();
	ASSERT_TRUE(fWindow->Sync());
	EXPECT_EQ(testing_support::ListViewTree(fWindow),
		"OutputBox box (8, 7, 395, 99) B_FOLLOW_ALL_SIDES\n"
		"  BTextControl field (5, 5, 370, 20) B_FOLLOW_ALL_SIDES\n"
		"  BCheckBox check (7, 41, 142, 59) B_FOLLOW_LEFT|B_FOLLOW_TOP\n"
		"BButton save (279, 111, 395, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n");
	display::DriverView button;
	ASSERT_TRUE(fDriver->ReadView(fTitle, "save", &button)) << fDriver->LastError();
	EXPECT_EQ(button.frame, BRect(279, 111, 395, 135));
	ASSERT_TRUE(fDriver->ReadWindow(fTitle, &shown)) << fDriver->LastError();
	EXPECT_EQ(shown.frame.Width(), 401);
	EXPECT_EQ(shown.frame.Height(), 141);
}

}	// namespace
