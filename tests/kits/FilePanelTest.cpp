/*
 * Checks where a save panel starts, that showing it again reuses it, and that it goes when its
 * owner does. A RecordingDisplay keeps the requests that panels make, and the tests compare those.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AppDefs.h"
#include "FilePanel.h"
#include "RecordingDisplay.h"
#include "TestWindow.h"
#include "View.h"

namespace {

using testing_support::RecordingDisplay;

// Owns its save panel, as the panel view does.
class PanelOwner : public BView {
public:
	// Keeps the pointer and not a copy, so the ref must outlive this view.
	explicit PanelOwner(const entry_ref* start) : BView(BRect(0, 0, 10, 10), "owner", B_FOLLOW_NONE, 0), fStart(start)
	{
	}

	~PanelOwner() override { delete fPanel; }

	// The panel is made on the first call and kept, so later calls show the same one.
	void ShowPanel()
	{
		if (fPanel == nullptr) {
			BMessenger target(this);
			fPanel = new BFilePanel(B_SAVE_PANEL, &target, fStart, B_FILE_NODE, false);
		}
		fPanel->Show();
	}

private:
	const entry_ref* fStart;
	BFilePanel* fPanel = nullptr;
};

// Folder and name are joined with a single slash, even under the root: "/" and "tmp" give "/tmp".
// An empty name stands for the folder itself.
TEST(FilePanel, StartsInTheFolderOfItsRef)
{
	struct Case {
		entry_ref ref;
		const char* path;
	};
	const Case cases[] = {
		{entry_ref("/home/ann", "pics"), "/home/ann/pics"},
		{entry_ref("/", "tmp"), "/tmp"},
		{entry_ref("/", ""), "/"},
		{entry_ref("/a b", "c'd"), "/a b/c'd"},
	};
	for (const Case& c : cases) {
		BFilePanel panel(B_SAVE_PANEL, nullptr, &c.ref);
		EXPECT_STREQ(panel.StartDirectory(), c.path);
	}
}

TEST(FilePanel, ShowsTheSamePanelAgainAndGoesWithItsOwner)
{
	RecordingDisplay display;
	MessageLog log;
	entry_ref start("/home/ann", "pics");
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log);
	auto* owner = new PanelOwner(&start);
	window->AddChild(owner);
	window->Show();
	thread_id thread = window->Thread();
	BMessenger toOwner(owner);

	ASSERT_TRUE(window->Lock());
	owner->ShowPanel();
	owner->ShowPanel();
	window->Unlock();
	std::vector<display::SavePanelRequest> shows = display.SavePanelShows();
	ASSERT_EQ(shows.size(), 2u);
	EXPECT_EQ(shows[0].id, shows[1].id);
	EXPECT_EQ(shows[0].startDirectory, "/home/ann/pics");
	EXPECT_EQ(shows[0].target, toOwner);

	// Closing the window deletes its views, and the owner deletes the panel in turn; the display
	// must be told of that exactly once.
	display.Post(display.Windows()[0], BMessage(display::DISPLAY_CLOSE_REQUESTED));
	status_t ignored;
	ASSERT_EQ(wait_for_thread(thread, &ignored), B_OK);
	std::vector<std::string> requests = display.Log();
	EXPECT_EQ(std::count(requests.begin(), requests.end(), "DestroySavePanel " + std::to_string(shows[0].id)), 1);
	// What the panel would send now is dropped.
	EXPECT_EQ(shows[0].target.SendMessage(B_SAVE_REQUESTED), B_BAD_PORT_ID);
}

TEST(FilePanel, APanelNeverShownOrOpenAsksNothingOfTheDisplay)
{
	RecordingDisplay display;
	{
		// The inner block ends both panels before the log is read, so their destruction is covered
		// as well.
		BFilePanel unused(B_SAVE_PANEL);
		BFilePanel open(B_OPEN_PANEL);
		open.Show();
	}
	EXPECT_TRUE(display.Log().empty());
}

}	// namespace
