#include "QtDisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using display::ViewKind;
using display::ViewState;

namespace {

// The display ends before main returns, while Qt is still whole.
class DisplayShutdown : public testing::Environment {
public:
	void TearDown() override { fSession.End(); }

private:
	display::Session fSession;
};

[[maybe_unused]] const testing::Environment* const kShutdown =
	testing::AddGlobalTestEnvironment(new DisplayShutdown);

}	// namespace

display::DisplayDriver& Driver()
{
	static display::DisplayDriver* driver = [] {
		setenv("QT_QPA_PLATFORM", "offscreen", 1);
		return new display::DisplayDriver(std::chrono::seconds(10));
	}();
	return *driver;
}

display::DisplayDriver& FlushedDriver()
{
	Driver();
	static display::DisplayDriver flushed(std::chrono::seconds(10), display::DriverWait::AfterFlush);
	return flushed;
}

void DisplayTest::SetUp() { Driver(); }

void DisplayTest::TearDown() { EXPECT_TRUE(Driver().NothingShown()) << Driver().LastError(); }

ViewState MakeView(ViewKind kind, const std::string& name, display::ObjectId parent, BRect frame,
	const std::string& label)
{
	ViewState view;
	view.id = display::NewObjectId();
	view.parent = parent;
	view.kind = kind;
	view.name = name;
	view.frame = frame;
	view.label = label;
	return view;
}

ScriptWindow ScriptWindow::Show(const BMessenger& events, const std::string& title)
{
	Driver();
	ScriptWindow built;
	built.window.id = display::NewObjectId();
	built.window.title = title;
	built.window.frame = BRect(390, 411, 691, 552);
	built.window.flags = B_NOT_V_RESIZABLE;

	built.panel = MakeView(ViewKind::Plain, "", 0, BRect(0, 0, 301, 141));
	built.panel.hasViewColor = true;
	built.panel.viewColor = rgb_color{219, 219, 219, 255};
	built.box = MakeView(ViewKind::Box, "ABoxKaltro", built.panel.id, BRect(8, 7, 295, 99));
	built.field = MakeView(ViewKind::TextControl, "ATextControl", built.box.id, BRect(5, 5, 270, 20), "Output");
	built.field.divider = 40;
	built.field.labelAlignment = B_ALIGN_RIGHT;
	built.checkBox = MakeView(ViewKind::CheckBox, "ACheckBoxRun", built.box.id, BRect(7, 41, 142, 59),
		"Run script on save");
	built.save = MakeView(ViewKind::Button, "AButtonSave", built.panel.id, BRect(179, 111, 295, 135), "Save");
	built.about = MakeView(ViewKind::Button, "AButtonAbout", built.panel.id, BRect(57, 111, 173, 135), "About...");

	display::Display& screen = display::Get();
	screen.CreateWindow(built.window, events);
	for (const ViewState* view :
		{&built.panel, &built.box, &built.field, &built.checkBox, &built.save, &built.about})
		screen.SetView(built.window.id, *view);
	screen.ShowWindow(built.window.id);
	return built;
}

void ScriptWindow::Destroy() const { display::Get().DestroyWindow(window.id); }

void ShownScriptWindow::SetUp()
{
	DisplayTest::SetUp();
	fEvents = EventRecorder::Start();
	fWindow = ScriptWindow::Show(fEvents->Messenger());
	ASSERT_TRUE(Driver().WaitForWindow(fWindow.window.title)) << Driver().LastError();
	ASSERT_EQ(Events(1), std::vector<std::string>{"_dFC" + View(fWindow.field) + " focused=true"});
	fEvents->Clear();
}

void ShownScriptWindow::TearDown()
{
	fWindow.Destroy();
	EXPECT_TRUE(Driver().WaitForWindowGone(fWindow.window.title)) << Driver().LastError();
	fEvents->Quit();
	DisplayTest::TearDown();
}

std::vector<std::string> ShownScriptWindow::Events(size_t count) const
{
	EXPECT_TRUE(fEvents->WaitFor(count)) << "only " << fEvents->Messages().size() << " events";
	return fEvents->Lines();
}

std::vector<std::string> ShownScriptWindow::EventsAfterFlush() const
{
	EXPECT_TRUE(Driver().Flush()) << Driver().LastError();
	EXPECT_TRUE(fEvents->Flush());
	return fEvents->Lines();
}
