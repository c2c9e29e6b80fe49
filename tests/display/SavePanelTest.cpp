// The save panel: starts in its folder, reports each confirmation with the
// chosen folder and name, asks before replacing, and is one dialog shown
// again and again.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "EventRecorder.h"
#include "QtDisplayTestSupport.h"

namespace {

using display::DriverSavePanel;
using display::PanelAction;
using display::ReplaceAnswer;

class QtSavePanelTest : public DisplayTest {
protected:
	void SetUp() override
	{
		DisplayTest::SetUp();
		fRoot = std::filesystem::temp_directory_path() / ("kaltro-panel-" + std::to_string(getpid()));
		fFolder = fRoot / "scripts";
		std::filesystem::create_directories(fFolder / "other");
		std::ofstream(fFolder / "existing.sh") << "#!/bin/sh\n";
		fEvents = EventRecorder::Start();
		fRequest.id = display::NewObjectId();
		fRequest.startDirectory = fFolder.string();
		fRequest.target = fEvents->Messenger();
	}
	void TearDown() override
	{
		display::Get().DestroySavePanel(fRequest.id);
		EXPECT_FALSE(FlushedDriver().WaitForSavePanel(nullptr)) << "the panel is still up";
		fEvents->Quit();
		std::filesystem::remove_all(fRoot);
		DisplayTest::TearDown();
	}

	DriverSavePanel Shown()
	{
		DriverSavePanel panel;
		EXPECT_TRUE(Driver().WaitForSavePanel(&panel)) << Driver().LastError();
		return panel;
	}

	std::string Saved(const std::filesystem::path& folder, const std::string& name) const
	{
		return "SAVE directory={" + folder.parent_path().string() + "," + folder.filename().string() + "} name=" + name;
	}

	// Every save request posted so far, once the display thread and the
	// recorder have caught up.
	std::vector<std::string> EventsAfterFlush() const
	{
		EXPECT_TRUE(Driver().Flush()) << Driver().LastError();
		EXPECT_TRUE(fEvents->Flush());
		return fEvents->Lines();
	}

	std::filesystem::path fRoot, fFolder;
	EventRecorder* fEvents = nullptr;
	display::SavePanelRequest fRequest;
};

TEST_F(QtSavePanelTest, StartsInItsFolderAndReportsEachConfirmation)
{
	display::Get().ShowSavePanel(fRequest);
	DriverSavePanel first = Shown();
	EXPECT_EQ(first.folder, fFolder.string());
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "script.sh")) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(1));

	display::Get().ShowSavePanel(fRequest);
	DriverSavePanel second = Shown();
	EXPECT_EQ(second.identity, first.identity) << "a second dialog was made";
	EXPECT_EQ(second.panels, 1);
	ASSERT_TRUE(Driver().ConfirmSavePanel((fFolder / "other").string(), "two words.sh")) << Driver().LastError();

	const std::vector<std::string> expected = {
		Saved(fFolder, "script.sh"),
		Saved(fFolder / "other", "two words.sh"),
	};
	ASSERT_TRUE(fEvents->WaitFor(2));
	EXPECT_EQ(EventsAfterFlush(), expected);
}

TEST_F(QtSavePanelTest, AsksBeforeReplacingAnExistingFile)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "existing.sh", ReplaceAnswer::No)) << Driver().LastError();
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{}) << "saved although told not to replace";
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "existing.sh", ReplaceAnswer::Yes)) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(1));
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{Saved(fFolder, "existing.sh")});
}

TEST_F(QtSavePanelTest, TheRootFolderIsNamedByAnEmptyLeaf)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	std::string name = "kaltro-no-such-file-" + std::to_string(getpid());
	ASSERT_TRUE(Driver().ConfirmSavePanel("/", name)) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(1));
	EXPECT_EQ(fEvents->Lines(), std::vector<std::string>{"SAVE directory={/,} name=" + name});
}

TEST_F(QtSavePanelTest, CancelHidesAndSendsNothing)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	ASSERT_TRUE(Driver().CancelSavePanel()) << Driver().LastError();
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{});
	display::Get().ShowSavePanel(fRequest);
	EXPECT_EQ(Shown().panels, 1);
}

TEST_F(QtSavePanelTest, DestroyingTheShownPanelRemovesIt)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	display::Get().DestroySavePanel(fRequest.id);
	EXPECT_FALSE(FlushedDriver().WaitForSavePanel(nullptr));
	// A later show makes a new one.
	display::Get().ShowSavePanel(fRequest);
	EXPECT_EQ(Shown().folder, fFolder.string());
}

TEST_F(QtSavePanelTest, ListsFoldersFirstAndHiddenFilesOnlyWhenAsked)
{
	std::ofstream(fFolder / ".hidden.sh") << "";
	std::ofstream(fFolder / "B.sh") << "";
	display::Get().ShowSavePanel(fRequest);
	Shown();
	EXPECT_TRUE(Driver().WaitForSavePanelList(fFolder.string(), {"other", "B.sh", "existing.sh"}))
		<< Driver().LastError();
	ASSERT_TRUE(Driver().ActInSavePanel(PanelAction::ToggleHidden)) << Driver().LastError();
	EXPECT_TRUE(Driver().WaitForSavePanelList(fFolder.string(), {"other", ".hidden.sh", "B.sh", "existing.sh"}))
		<< Driver().LastError();
}

TEST_F(QtSavePanelTest, GoesUpAndIntoAFolder)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	ASSERT_TRUE(Driver().ActInSavePanel(PanelAction::GoUp)) << Driver().LastError();
	ASSERT_TRUE(Driver().WaitForSavePanelList(fRoot.string(), {"scripts"})) << Driver().LastError();
	ASSERT_TRUE(Driver().ActInSavePanel(PanelAction::EnterFirst)) << Driver().LastError();
	EXPECT_TRUE(Driver().WaitForSavePanelList(fFolder.string(), {"other", "existing.sh"})) << Driver().LastError();
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{}) << "entering a folder saved something";
}

TEST_F(QtSavePanelTest, ABigFolderShowsAThousandAndNarrowsToWhatIsTyped)
{
	std::filesystem::path many = fRoot / "many";
	std::filesystem::create_directory(many);
	std::vector<std::string> first;
	for (int i = 0; i < 1003; i++) {
		char name[16];
		std::snprintf(name, sizeof name, "n%04d", i);
		std::ofstream(many / name) << "";
		if (i < 1000)
			first.push_back(name);
	}
	first.push_back("… and 3 more; type a part of a name to narrow the list");
	fRequest.startDirectory = many.string();
	display::Get().ShowSavePanel(fRequest);
	Shown();
	EXPECT_TRUE(Driver().WaitForSavePanelList(many.string(), first)) << Driver().LastError();
	ASSERT_TRUE(Driver().TypeInSavePanel("N100")) << Driver().LastError();
	EXPECT_TRUE(Driver().WaitForSavePanelList(many.string(), {"n1000", "n1001", "n1002"})) << Driver().LastError();
	ASSERT_TRUE(Driver().TypeInSavePanel("zz")) << Driver().LastError();
	EXPECT_TRUE(Driver().WaitForSavePanelList(many.string(), {"No name here holds “zz”"})) << Driver().LastError();
}

TEST_F(QtSavePanelTest, ATypedPathSavesElsewhereAndATypedFolderIsOpened)
{
	display::Get().ShowSavePanel(fRequest);
	Shown();
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "other/in other.sh")) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(1));

	display::Get().ShowSavePanel(fRequest);
	Shown();
	ASSERT_TRUE(Driver().TypeInSavePanel("other")) << Driver().LastError();
	ASSERT_TRUE(Driver().ActInSavePanel(PanelAction::PressSave)) << Driver().LastError();
	ASSERT_TRUE(Driver().WaitForSavePanelList((fFolder / "other").string(), {"This folder is empty"}))
		<< Driver().LastError();
	ASSERT_TRUE(Driver().ConfirmSavePanel("", "../up.sh")) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(2));
	const std::vector<std::string> expected = {Saved(fFolder / "other", "in other.sh"), Saved(fFolder, "up.sh")};
	EXPECT_EQ(EventsAfterFlush(), expected);
}

TEST_F(QtSavePanelTest, TheSideBarLeadsHomeAndToTheRoot)
{
	display::Get().ShowSavePanel(fRequest);
	DriverSavePanel panel = Shown();
	const char* home = std::getenv("HOME");
	ASSERT_NE(home, nullptr);
	std::vector<std::string> places = panel.places;
	ASSERT_GE(places.size(), 2u);
	EXPECT_EQ(places.front(), "Home=" + std::filesystem::path(home).lexically_normal().string());
	EXPECT_EQ(places.back(), "File System=/");
}

}	// namespace
