// What the user does reaches the window's looper as events, in the order
// it happened.
#include <gtest/gtest.h>

#include <algorithm>

#include "QtDisplayTestSupport.h"

namespace {

using QtEventTest = ShownScriptWindow;

// Every typed character gives its own _dTX with the whole text so far, so the five characters of
// "cp %F" give five events, the space included. Enter and the click add three more, which makes
// the eight expected lines.
TEST_F(QtEventTest, TypingEnterAndAClickComeInOrder)
{
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", "cp %F")) << Driver().LastError();
	ASSERT_TRUE(Driver().PressEnter("Kaltro", "ATextControl")) << Driver().LastError();
	ASSERT_TRUE(Driver().Click("Kaltro", "AButtonSave")) << Driver().LastError();
	std::string field = View(fWindow.field);
	const std::vector<std::string> expected = {
		"_dTX" + field + " text=c",
		"_dTX" + field + " text=cp",
		"_dTX" + field + " text=cp ",
		"_dTX" + field + " text=cp %",
		"_dTX" + field + " text=cp %F",
		"_dEN" + field,
		// The button takes the focus before its click counts.
		"_dFC" + field + " focused=false",
		"_dCL" + View(fWindow.save),
	};
	EXPECT_EQ(Events(expected.size()), expected);
}

TEST_F(QtEventTest, EditsCarryTheWholeTextAndReplaceSelectsFirst)
{
	display::ViewState field = fWindow.field;
	field.text = "ls";
	// The text "ls" comes from the program here, not from the user, and no event is expected for
	// it: the list starts at "ls ", the first typed character.
	display::Get().SetView(fWindow.window.id, field);
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", " -l")) << Driver().LastError();
	// With true as the last argument the typed text replaces what is there. One event with "é"
	// alone is expected, although the letter takes two bytes in UTF-8, and none for an emptied
	// field in between.
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", "é", true)) << Driver().LastError();
	std::string id = View(fWindow.field);
	const std::vector<std::string> expected = {
		"_dTX" + id + " text=ls ",
		"_dTX" + id + " text=ls -",
		"_dTX" + id + " text=ls -l",
		"_dTX" + id + " text=é",
	};
	EXPECT_EQ(Events(expected.size()), expected);
}

TEST_F(QtEventTest, TabMovesTheFocusAwayFromTheField)
{
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", "x")) << Driver().LastError();
	ASSERT_TRUE(Driver().MoveFocusAway("Kaltro")) << Driver().LastError();
	std::string field = View(fWindow.field);
	const std::vector<std::string> expected = {
		"_dTX" + field + " text=x",
		"_dFC" + field + " focused=false",
	};
	EXPECT_EQ(Events(expected.size()), expected);
	// Besides the posted event, the state read back from the display has to agree that the field
	// lost the focus.
	display::DriverView read;
	ASSERT_TRUE(Driver().ReadView("Kaltro", "ATextControl", &read)) << Driver().LastError();
	EXPECT_FALSE(read.focused);
}

TEST_F(QtEventTest, TheCheckBoxReportsEachToggle)
{
	ASSERT_TRUE(Driver().Click("Kaltro", "ACheckBoxRun")) << Driver().LastError();
	ASSERT_TRUE(Driver().Click("Kaltro", "ACheckBoxRun")) << Driver().LastError();
	std::string box = View(fWindow.checkBox);
	// Only the first click moves the focus out of the field. By the second the check box already
	// has it, so one focus event stands before the two values.
	const std::vector<std::string> expected = {
		"_dFC" + View(fWindow.field) + " focused=false",
		"_dVL" + box + " value=1",
		"_dVL" + box + " value=0",
	};
	EXPECT_EQ(Events(expected.size()), expected);
}

TEST_F(QtEventTest, TheCloseBoxAsksAndLeavesTheDecisionToTheKits)
{
	ASSERT_TRUE(Driver().PressCloseBox("Kaltro")) << Driver().LastError();
	EXPECT_EQ(Events(1), std::vector<std::string>{"_dCR"});
	display::DriverWindow window;
	EXPECT_TRUE(Driver().ReadWindow("Kaltro", &window)) << "the window closed by itself";
}

TEST_F(QtEventTest, CtrlWAsksAsTheCloseBoxDoesFromAnyControl)
{
	for (const char* focused : {"ATextControl", "ACheckBoxRun", "AButtonSave"}) {
		ASSERT_TRUE(Driver().FocusView("Kaltro", focused)) << Driver().LastError();
		// Without this the _dCR of the previous control would still be there, and the count for
		// the second one would be 2.
		fEvents->Clear();
		ASSERT_TRUE(Driver().PressKey("Kaltro", display::DriverKey::CtrlW)) << Driver().LastError();
		// A second _dCR could come late, so the count is taken after a flush and not as soon as
		// the first one is there.
		std::vector<std::string> events = EventsAfterFlush();
		EXPECT_EQ(std::count(events.begin(), events.end(), "_dCR"), 1) << focused;
	}
}

TEST_F(QtEventTest, AWindowThatIsGoingPostsNothing)
{
	ASSERT_TRUE(Driver().TypeText("Kaltro", "ATextControl", "x")) << Driver().LastError();
	// The text event has to be in before the window goes. The single event counted at the end is
	// then this one, and anything the closing window posted would make it two.
	ASSERT_TRUE(fEvents->WaitFor(1));
	// The focused field goes with its window: no focus event for it.
	fWindow.Destroy();
	ASSERT_TRUE(Driver().WaitForWindowGone("Kaltro")) << Driver().LastError();
	EXPECT_EQ(EventsAfterFlush().size(), 1u);
}

}	// namespace
