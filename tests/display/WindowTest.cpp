// Windows and views mirror what the kits ask for, pixel for pixel, and
// follow later requests without reporting them back as user events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "QtDisplayTestSupport.h"

namespace {

using display::DriverView;
using display::DriverWindow;
using display::ViewKind;

std::string Frame(const BRect& frame)
{
	std::ostringstream text;
	text << "(" << frame.left << ", " << frame.top << ", " << frame.right << ", " << frame.bottom << ")";
	return text.str();
}

const char* KindName(ViewKind kind)
{
	switch (kind) {
		case ViewKind::Box:
			return "box";
		case ViewKind::Button:
			return "button";
		case ViewKind::CheckBox:
			return "check box";
		case ViewKind::TextControl:
			return "text control";
		case ViewKind::Plain:
			break;
	}
	return "view";
}

// One line per view as the display shows it.
std::string Listing(const std::string& window, const std::string& name)
{
	DriverView view;
	if (!Driver().ReadView(window, name, &view))
		return name + ": " + Driver().LastError();
	std::string line = "\"" + name + "\" " + KindName(view.kind) + " in \"" + view.parent + "\" " + Frame(view.frame);
	if (view.kind != ViewKind::Plain)
		line += " label \"" + view.label + "\"";
	if (view.kind == ViewKind::TextControl)
		line += " field " + Frame(view.fieldFrame) + " label " + (view.labelAlignment == B_ALIGN_RIGHT ? "right" : "not right");
	return line;
}

bool SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string ColorText(rgb_color color)
{
	return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

using QtWindowTest = ShownScriptWindow;

TEST_F(QtWindowTest, FramesLabelsAndNamesArePixelForPixel)
{
	DriverWindow window;
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window)) << Driver().LastError();
	EXPECT_EQ(Frame(window.frame), "(390, 411, 691, 552)");

	std::vector<std::string> listing;
	for (const char* name : {"", "ABoxKaltro", "ATextControl", "ACheckBoxRun", "AButtonSave", "AButtonAbout"})
		listing.push_back(Listing("Kaltro", name));
	const std::vector<std::string> expected = {
		"\"\" view in \"\" (0, 0, 301, 141)",
		"\"ABoxKaltro\" box in \"\" (8, 7, 295, 99) label \"\"",
		"\"ATextControl\" text control in \"ABoxKaltro\" (5, 5, 270, 20) label \"Output\" field (40, 0, 265, 15) label right",
		"\"ACheckBoxRun\" check box in \"ABoxKaltro\" (7, 41, 142, 59) label \"Run script on save\"",
		"\"AButtonSave\" button in \"\" (179, 111, 295, 135) label \"Save\"",
		"\"AButtonAbout\" button in \"\" (57, 111, 173, 135) label \"About...\"",
	};
	EXPECT_EQ(listing, expected);
}

TEST_F(QtWindowTest, ViewColourFillsOnlyViewsThatHaveOne)
{
	display::ViewState swatch = MakeView(ViewKind::Plain, "Swatch", fWindow.panel.id, BRect(250, 112, 259, 121));
	swatch.hasViewColor = true;
	swatch.viewColor = rgb_color{200, 30, 40, 255};
	display::ViewState clear = MakeView(ViewKind::Plain, "Clear", fWindow.panel.id, BRect(10, 112, 19, 121));
	display::Get().SetView(fWindow.window.id, swatch);
	display::Get().SetView(fWindow.window.id, clear);
	DriverView read;
	ASSERT_TRUE(Driver().ReadView("Kaltro", "Clear", &read)) << Driver().LastError();

	const rgb_color grey{219, 219, 219, 255};
	struct Case {
		const char* what;
		BPoint point;
		rgb_color expected;
	};
	const Case cases[] = {
		{"the panel's own area", BPoint(2, 2), grey},
		{"the panel's last pixel", BPoint(301, 141), grey},
		{"inside the box, no child there", BPoint(150, 85), grey},
		{"a view with a colour", BPoint(255, 117), swatch.viewColor},
		{"a view without one shows its parent", BPoint(15, 117), grey},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		rgb_color color{};
		ASSERT_TRUE(Driver().ReadPixel("Kaltro", test.point, &color)) << Driver().LastError();
		EXPECT_TRUE(SameColor(color, test.expected)) << ColorText(color);
	}
}

TEST_F(QtWindowTest, TheUserCanChangeTheWidthButNotTheHeight)
{
	DriverWindow window;
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window)) << Driver().LastError();
	EXPECT_TRUE(window.fixedHeight);
	EXPECT_FALSE(window.fixedWidth);

	ASSERT_TRUE(Driver().ResizeWindow("Kaltro", 401, 200)) << Driver().LastError();
	ASSERT_TRUE(fEvents->WaitFor(1));
	EXPECT_EQ(fEvents->Lines(), std::vector<std::string>{"_dRS size=401x141"});
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window)) << Driver().LastError();
	EXPECT_EQ(Frame(window.frame), "(390, 411, 791, 552)");

	// The kits answer with the new frame; that is not a resize by the user.
	display::WindowState answer = fWindow.window;
	answer.frame.right = 791;
	display::Get().UpdateWindow(answer);
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window)) << Driver().LastError();
	EXPECT_EQ(Frame(window.frame), "(390, 411, 791, 552)");
	EXPECT_EQ(EventsAfterFlush().size(), 1u);
}

TEST_F(QtWindowTest, LaterRequestsUpdateWithoutEchoingEvents)
{
	display::Display& screen = display::Get();
	display::ViewState field = fWindow.field;
	field.text = "cp %F /backup/%N.bak";
	field.label = "Command";
	field.divider = 60;
	field.frame = BRect(5, 5, 280, 24);
	screen.SetView(fWindow.window.id, field);
	display::ViewState checkBox = fWindow.checkBox;
	checkBox.value = B_CONTROL_ON;
	screen.SetView(fWindow.window.id, checkBox);
	display::ViewState save = fWindow.save;
	save.label = "Save & Run";
	save.isDefault = true;
	save.enabled = false;
	screen.SetView(fWindow.window.id, save);
	display::WindowState window = fWindow.window;
	window.title = "Kaltro again";
	window.frame = BRect(100, 120, 451, 281);	// wider, and a new fixed height
	screen.UpdateWindow(window);
	fWindow.window.title = window.title;

	DriverWindow readWindow;
	ASSERT_TRUE(Driver().ReadWindow("Kaltro again", &readWindow)) << Driver().LastError();
	EXPECT_EQ(Frame(readWindow.frame), "(100, 120, 451, 281)");
	EXPECT_TRUE(readWindow.fixedHeight);
	DriverView read;
	ASSERT_TRUE(Driver().ReadView("Kaltro again", "ATextControl", &read)) << Driver().LastError();
	EXPECT_EQ(read.text, "cp %F /backup/%N.bak");
	EXPECT_EQ(read.label, "Command");
	EXPECT_EQ(Frame(read.frame), "(5, 5, 280, 24)");
	EXPECT_EQ(Frame(read.fieldFrame), "(60, 0, 275, 19)");
	ASSERT_TRUE(Driver().ReadView("Kaltro again", "ACheckBoxRun", &read)) << Driver().LastError();
	EXPECT_EQ(read.value, B_CONTROL_ON);
	ASSERT_TRUE(Driver().ReadView("Kaltro again", "AButtonSave", &read)) << Driver().LastError();
	EXPECT_EQ(read.label, "Save & Run");
	EXPECT_TRUE(read.isDefault);
	EXPECT_FALSE(read.enabled);
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{});
}

TEST_F(QtWindowTest, ABoxShowsItsLabelOnlyWhenItHasOne)
{
	display::ViewState box = fWindow.box;
	box.label = "Options";
	display::Get().SetView(fWindow.window.id, box);
	DriverView read;
	ASSERT_TRUE(Driver().ReadView("Kaltro", "ABoxKaltro", &read)) << Driver().LastError();
	EXPECT_EQ(read.label, "Options");
	box.label = "";
	display::Get().SetView(fWindow.window.id, box);
	ASSERT_TRUE(Driver().ReadView("Kaltro", "ABoxKaltro", &read)) << Driver().LastError();
	EXPECT_EQ(read.label, "");
}

TEST_F(QtWindowTest, RemovingAViewRemovesItsChildren)
{
	display::Get().RemoveView(fWindow.window.id, fWindow.box.id);
	DriverView read;
	ASSERT_TRUE(Driver().ReadView("Kaltro", "AButtonSave", &read)) << Driver().LastError();
	EXPECT_FALSE(FlushedDriver().ReadView("Kaltro", "ABoxKaltro", &read));
	EXPECT_FALSE(FlushedDriver().ReadView("Kaltro", "ATextControl", &read));
	EXPECT_FALSE(FlushedDriver().ReadView("Kaltro", "ACheckBoxRun", &read));
	// A request for a view that has gone changes nothing.
	display::Get().SetView(fWindow.window.id, fWindow.field);
	EXPECT_FALSE(FlushedDriver().ReadView("Kaltro", "ATextControl", &read));
}

TEST_F(QtWindowTest, HidingAndShowingAgain)
{
	display::Get().HideWindow(fWindow.window.id);
	ASSERT_TRUE(Driver().WaitForWindowGone("Kaltro")) << Driver().LastError();
	display::Get().ShowWindow(fWindow.window.id);
	ASSERT_TRUE(Driver().WaitForWindow("Kaltro")) << Driver().LastError();
	DriverWindow window;
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window)) << Driver().LastError();
	EXPECT_EQ(Frame(window.frame), "(390, 411, 691, 552)");
	EXPECT_EQ(EventsAfterFlush(), std::vector<std::string>{});
}

TEST_F(QtWindowTest, SavesWhatTheWindowShowsAsPng)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("kaltro-window-" + std::to_string(getpid()) + ".png");
	ASSERT_TRUE(Driver().SaveImage("Kaltro", path.string())) << Driver().LastError();
	std::ifstream file(path, std::ios::binary);
	unsigned char header[24] = {};
	file.read(reinterpret_cast<char*>(header), sizeof(header));
	std::filesystem::remove(path);
	ASSERT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
	auto bigEndian = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
	EXPECT_EQ(bigEndian(16), 302);	// the IHDR chunk's width and height
	EXPECT_EQ(bigEndian(20), 142);
}

}	// namespace
