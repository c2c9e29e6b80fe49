// The save panel: starts in its folder, reports each confirmation with the
// chosen folder and name, asks before replacing, and is one dialog shown
// again and again.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EventRecorder.h"
#include "QtDisplayTestSupport.h"

namespace {

using display::DriverSavePanel;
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

}	// namespace
