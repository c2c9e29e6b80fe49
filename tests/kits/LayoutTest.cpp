#include <gtest/gtest.h>

#include <algorithm>

#include "Box.h"
#include "Button.h"
#include "CheckBox.h"
#include "RecordingDisplay.h"
#include "TestWindow.h"
#include "TextControl.h"
#include "ViewTreeListing.h"

namespace {

using testing_support::ListViewTree;
using testing_support::RecordingDisplay;

constexpr uint32 kControlFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

// The script window's layout, built from the kits' own classes.
TestWindow* MakeScriptLikeWindow(MessageLog& log, WindowEnd* end = nullptr)
{
	auto* window = new TestWindow(BRect(390, 411, 691, 552), log, end);
	auto* panel = new BView(BRect(0, 0, 301, 141), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
	auto* box = new BBox(BRect(8, 7, 295, 99), "ABoxKaltro", B_FOLLOW_ALL_SIDES, kControlFlags, B_FANCY_BORDER);
	box->SetLabel("");
	auto* field = new BTextControl(BRect(5, 5, 270, 20), "ATextControl", "Output", "", new BMessage('NGED'),
		B_FOLLOW_ALL_SIDES, kControlFlags);
	field->SetDivider(40);
	field->SetAlignment(B_ALIGN_RIGHT, B_ALIGN_LEFT);
	box->AddChild(field);
	box->AddChild(new BCheckBox(BRect(7, 41, 142, 59), "ACheckBoxRun", "Run script on save",
		new BMessage('_RUN'), B_FOLLOW_ALL_SIDES, kControlFlags));
	panel->AddChild(box);
	auto* save = new BButton(BRect(179, 111, 295, 135), "AButtonSave", "Save", new BMessage('N_OK'),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
	save->MakeDefault(false);
	panel->AddChild(save);
	auto* about = new BButton(BRect(57, 111, 173, 135), "AButtonAbout", "About...", new BMessage('BOUT'),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
	about->MakeDefault(false);
	panel->AddChild(about);
	panel->SetViewColor(219, 219, 219);
	window->AddChild(panel);
	return window;
}

constexpr const char* kListingAt301 =
	"BView - (0, 0, 301, 141) B_FOLLOW_ALL_SIDES\n"
	"  BBox ABoxKaltro (8, 7, 295, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 270, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 142, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (179, 111, 295, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (57, 111, 173, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

constexpr const char* kListingAt401 =
	"BView - (0, 0, 401, 141) B_FOLLOW_ALL_SIDES\n"
	"  BBox ABoxKaltro (8, 7, 395, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 370, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 242, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (279, 111, 395, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (157, 111, 273, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

constexpr const char* kListingAt251 =
	"BView - (0, 0, 251, 141) B_FOLLOW_ALL_SIDES\n"
	"  BBox ABoxKaltro (8, 7, 245, 99) B_FOLLOW_ALL_SIDES\n"
	"    BTextControl ATextControl (5, 5, 220, 20) B_FOLLOW_ALL_SIDES\n"
	"    BCheckBox ACheckBoxRun (7, 41, 92, 59) B_FOLLOW_ALL_SIDES\n"
	"  BButton AButtonSave (129, 111, 245, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n"
	"  BButton AButtonAbout (7, 111, 123, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM\n";

status_t PostResize(RecordingDisplay& display, display::ObjectId window, float width, float height)
{
	BMessage resized(display::DISPLAY_RESIZED);
	resized.AddFloat("width", width);
	resized.AddFloat("height", height);
	return display.Post(window, resized);
}

class Layout : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = MakeScriptLikeWindow(fLog, &fEnd);
		fWindow->Show();
		ASSERT_EQ(fDisplay.Windows().size(), 1u);
		fId = fDisplay.Windows()[0];
	}

	void TearDown() override
	{
		thread_id thread = fWindow->Thread();
		fDisplay.Post(fId, BMessage(display::DISPLAY_CLOSE_REQUESTED));
		status_t ignored;
		EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
		EXPECT_TRUE(fEnd.deleted);
	}

	void Resize(float width, float height)
	{
		ASSERT_EQ(PostResize(fDisplay, fId, width, height), B_OK);
		ASSERT_TRUE(fWindow->Sync());
	}

	RecordingDisplay fDisplay;
	MessageLog fLog;
	WindowEnd fEnd;
	TestWindow* fWindow = nullptr;
	display::ObjectId fId = 0;
};

TEST_F(Layout, ViewsFollowTheWidthByTheirResizingModes)
{
	EXPECT_EQ(ListViewTree(fWindow), kListingAt301);
	struct Step {
		float width;
		const char* listing;
	};
	// Wider, narrower than at first, and back: the frames come back exactly.
	const Step steps[] = {{401, kListingAt401}, {251, kListingAt251}, {301, kListingAt301}, {401, kListingAt401}};
	for (const Step& step : steps) {
		Resize(step.width, 141);
		EXPECT_EQ(ListViewTree(fWindow), step.listing) << "at width " << step.width;
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fWindow->Frame(), BRect(390, 411, 390 + step.width, 552));
		fWindow->Unlock();
	}
	// The display was told each view's new frame.
	EXPECT_EQ(fDisplay.ViewNamed("AButtonSave").frame, BRect(279, 111, 395, 135));
	EXPECT_EQ(fDisplay.ViewNamed("ACheckBoxRun").frame, BRect(7, 41, 242, 59));
	EXPECT_EQ(fDisplay.ViewNamed("ATextControl").frame, BRect(5, 5, 370, 20));
}

TEST_F(Layout, HeightNeverChanges)
{
	Resize(351, 300);
	std::vector<std::string> log = fDisplay.Log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "UpdateWindow " + std::to_string(fId)), 1);
	EXPECT_EQ(fDisplay.Window(fId).frame, BRect(390, 411, 741, 552));
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Frame(), BRect(390, 411, 741, 552));
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 351, 141));
	EXPECT_EQ(fWindow->ChildAt(0)->Frame(), BRect(0, 0, 351, 141));
	EXPECT_EQ(fWindow->FindView("AButtonSave")->Frame(), BRect(229, 111, 345, 135));
	fWindow->Unlock();

	size_t before = fDisplay.Log().size();
	Resize(351, 20);
	EXPECT_EQ(fDisplay.Log().size(), before + 1);	// the window is put back, no view moves
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 351, 141));
	fWindow->Unlock();
}

TEST_F(Layout, TheDisplayMirrorsEveryViewsState)
{
	std::vector<std::string> log = fDisplay.Log();
	std::vector<std::string> setViews;
	for (const std::string& line : log) {
		if (line.rfind("SetView", 0) == 0)
			setViews.push_back(line);
	}
	// Parents before children, in the order they were added.
	std::string w = std::to_string(fId);
	std::vector<std::string> expected = {"SetView " + w + " ", "SetView " + w + " ABoxKaltro",
		"SetView " + w + " ATextControl", "SetView " + w + " ACheckBoxRun", "SetView " + w + " AButtonSave",
		"SetView " + w + " AButtonAbout"};
	EXPECT_EQ(setViews, expected);

	display::ViewState panel = fDisplay.ViewNamed("");
	EXPECT_TRUE(panel.hasViewColor);
	EXPECT_EQ(panel.viewColor, (rgb_color{219, 219, 219, 255}));
	EXPECT_EQ(panel.parent, 0u);
	display::ViewState box = fDisplay.ViewNamed("ABoxKaltro");
	EXPECT_EQ(box.kind, display::ViewKind::Box);
	EXPECT_EQ(box.border, B_FANCY_BORDER);
	EXPECT_EQ(box.parent, panel.id);
	display::ViewState field = fDisplay.ViewNamed("ATextControl");
	EXPECT_EQ(field.kind, display::ViewKind::TextControl);
	EXPECT_EQ(field.label, "Output");
	EXPECT_EQ(field.divider, 40);
	EXPECT_EQ(field.labelAlignment, B_ALIGN_RIGHT);
	EXPECT_EQ(field.textAlignment, B_ALIGN_LEFT);
	EXPECT_EQ(field.flags, kControlFlags);
	EXPECT_EQ(field.parent, box.id);
	display::ViewState save = fDisplay.ViewNamed("AButtonSave");
	EXPECT_EQ(save.kind, display::ViewKind::Button);
	EXPECT_EQ(save.label, "Save");
	EXPECT_FALSE(save.isDefault);
	EXPECT_EQ(save.resizingMode, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	EXPECT_EQ(fDisplay.ViewNamed("ACheckBoxRun").value, B_CONTROL_OFF);

	display::WindowState window = fDisplay.Window(fId);
	EXPECT_EQ(window.title, "Test");
	EXPECT_EQ(window.frame, BRect(390, 411, 691, 552));
	EXPECT_EQ(window.flags, static_cast<uint32>(B_NOT_V_RESIZABLE));
}

// One view in a parent that grows by 40 across and 20 down.
TEST(FollowModes, EachModeKeepsItsEdges)
{
	struct Case {
		uint32 mode;
		BRect after;
	};
	const Case cases[] = {
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 30, 30)},
		{B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 10, 70, 30)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 70, 30)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(30, 10, 50, 30)},
		{B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 30, 30, 50)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 30, 50)},
		{B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(10, 20, 30, 40)},
		{B_FOLLOW_ALL_SIDES, BRect(10, 10, 70, 50)},
	};
	RecordingDisplay display;
	MessageLog log;
	auto* window = new TestWindow(BRect(0, 0, 99, 99), log, nullptr, 0);
	for (const Case& c : cases)
		window->AddChild(new BView(BRect(10, 10, 30, 30), nullptr, c.mode, 0));
	window->Show();
	ASSERT_EQ(PostResize(display, display.Windows()[0], 139, 119), B_OK);
	ASSERT_TRUE(window->Sync());
	ASSERT_TRUE(window->Lock());
	for (size_t i = 0; i < std::size(cases); i++) {
		EXPECT_EQ(window->ChildAt(static_cast<int32>(i))->Frame(), cases[i].after)
			<< testing_support::ResizingModeName(cases[i].mode);
	}
	window->Quit();
}

TEST(ViewTreeListing, NamesResizingModes)
{
	struct Case {
		uint32 mode;
		const char* name;
	};
	const Case cases[] = {
		{B_FOLLOW_ALL_SIDES, "B_FOLLOW_ALL_SIDES"},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, "B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM"},
		{B_FOLLOW_NONE, "B_FOLLOW_LEFT|B_FOLLOW_TOP"},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_V_CENTER, "B_FOLLOW_LEFT_RIGHT|B_FOLLOW_V_CENTER"},
		{B_FOLLOW_H_CENTER | B_FOLLOW_TOP_BOTTOM, "B_FOLLOW_H_CENTER|B_FOLLOW_TOP_BOTTOM"},
		{B_FOLLOW_TOP, "B_FOLLOW_TOP"},
		{0x1000, "0x1000"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(testing_support::ResizingModeName(c.mode), c.name);
}

}	// namespace
