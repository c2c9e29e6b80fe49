// For tests of the real display on Qt's offscreen platform: the driver, and
// the script window built through Display calls as the kits would build it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Display.h"
#include "DisplayDriver.h"
#include "EventRecorder.h"

// The driver of the Qt display, started on the offscreen platform on
// first use. The flushed one looks once, after a flush, for checks that
// something is not there.
display::DisplayDriver& Driver();
display::DisplayDriver& FlushedDriver();

// A test of the display; it fails if it leaves a window, an alert or a
// save panel shown.
class DisplayTest : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
};

// The script window: a panel view coloured (219, 219, 219) that holds the
// output box (with the Output field and the check box) and two buttons.
struct ScriptWindow {
	static ScriptWindow Show(const BMessenger& events, const std::string& title = "Kaltro");
	void Destroy() const;

	display::WindowState window;
	display::ViewState panel, box, field, checkBox, save, about;
};

// A view of the given kind whose other fields keep their defaults.
display::ViewState MakeView(display::ViewKind kind, const std::string& name, display::ObjectId parent,
	BRect frame, const std::string& label = {});

// A test with the script window up, its events going to a recorder. The
// window has given its Output field the focus, as a shown window does;
// the recorder holds what came after.
class ShownScriptWindow : public DisplayTest {
protected:
	void SetUp() override;
	void TearDown() override;

	std::string View(const display::ViewState& view) const { return " view=" + std::to_string(view.id); }
	// Waits for count events and gives them all.
	std::vector<std::string> Events(size_t count) const;
	// Every event the display has posted so far, once the display thread
	// and the recorder have caught up.
	std::vector<std::string> EventsAfterFlush() const;

	EventRecorder* fEvents = nullptr;
	ScriptWindow fWindow;
};
