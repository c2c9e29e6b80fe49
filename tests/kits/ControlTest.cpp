/*
 * Plays the display's part towards a text field, a check box and a button in a running window, and
 * checks what they report. Events go in as display messages that name a view by its id, and the
 * window's own thread handles them. The reports end up in the OutputBox, or in the window's log
 * for a control without a target. Posting does not wait for the handling, so the tests call Sync()
 * before they read results, and they hold the window's lock while they touch its views.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OutputBox.h"
#include "RecordingDisplay.h"
#include "TestWindow.h"
#include "TextControl.h"

namespace {

using testing_support::RecordingDisplay;

// One thing a user does. Send() reads text only for Type and value only for Check.
struct Event {
	enum Kind { Type, Enter, FocusIn, FocusOut, Click, Check } kind;
	std::string text;
	int32 value = 0;
};

Event Type(const char* text) { return {Event::Type, text}; }
Event Check(int32 value) { return {Event::Check, "", value}; }

class Controls : public testing::Test {
protected:
	void SetUp() override
	{
		fDisplay.emplace();
		fWindow = new TestWindow(BRect(0, 0, 301, 141), fLog);
		fBox = new OutputBox();
		fWindow->AddChild(fBox);
		fSave = new BButton(BRect(179, 111, 295, 135), "save", "Save", new BMessage(kSave));
		fWindow->AddChild(fSave);
		// Clicks are sent to the box that also hears the field, so Heard() gives both in the order
		// they came.
		fSave->SetTarget(fBox);
		fWindow->Show();
		fId = fDisplay->Windows()[0];
	}

	void TearDown() override { Close(); }

	// Ends the window and then its display, in that order, because the window's thread uses the
	// display until it has ended. A second call does nothing, so TearDown may follow a test that
	// has closed the window itself.
	void Close()
	{
		if (fWindow == nullptr)
			return;
		// Read before the close is posted; after that the window may be gone at any moment.
		thread_id thread = fWindow->Thread();
		fDisplay->Post(fId, BMessage(display::DISPLAY_CLOSE_REQUESTED));
		status_t ignored;
		wait_for_thread(thread, &ignored);
		fWindow = nullptr;
		fDisplay.reset();
	}

	// Looked up anew on each call, as the table test goes through many windows, each with its own
	// display.
	int64 IdOf(const char* name) { return static_cast<int64>(fDisplay->ViewNamed(name).id); }

	void Send(const Event& event)
	{
		BMessage message;
		switch (event.kind) {
			case Event::Type:
				message.what = display::DISPLAY_TEXT_CHANGED;
				// Carries the field's whole text, not the last key: typing "cp" is sent as "c" and
				// then "cp".
				message.AddString("text", event.text);
				message.AddInt64("view", IdOf("field"));
				break;
			case Event::Enter:
				message.what = display::DISPLAY_TEXT_ENTER;
				message.AddInt64("view", IdOf("field"));
				break;
			case Event::FocusIn:
			case Event::FocusOut:
				message.what = display::DISPLAY_FOCUS_CHANGED;
				message.AddBool("focused", event.kind == Event::FocusIn);
				message.AddInt64("view", IdOf("field"));
				break;
			case Event::Click:
				message.what = display::DISPLAY_CLICKED;
				message.AddInt64("view", IdOf("save"));
				break;
			case Event::Check:
				message.what = display::DISPLAY_VALUE_CHANGED;
				message.AddInt32("value", event.value);
				message.AddInt64("view", IdOf("check"));
				break;
		}
		ASSERT_EQ(fDisplay->Post(fId, message), B_OK);
	}

	// Returns a copy made under the lock, since handlers on the window's thread add to the list.
	// If the window has gone, the failure is recorded here, so an empty result cannot pass for
	// silence.
	std::vector<std::string> Heard()
	{
		if (!fWindow->Lock()) {
			ADD_FAILURE() << "the window has gone";
			return {};
		}
		std::vector<std::string> heard = fBox->Heard();
		fWindow->Unlock();
		return heard;
	}

	// One per window, so that view names stay unique in it.
	std::optional<RecordingDisplay> fDisplay;
	MessageLog fLog;
	TestWindow* fWindow = nullptr;
	OutputBox* fBox = nullptr;
	BButton* fSave = nullptr;
	display::ObjectId fId = 0;
};

// Enter reports each time, changed or not; losing the focus or a click reports the text only if it
// was typed since the last commit. So typing "mv", losing the focus and clicking gives "output:mv"
// once, then "save": the commit on focus loss leaves the click nothing to commit.
TEST_F(Controls, CommitAndChangeReports)
{
	struct Case {
		const char* name;
		std::vector<Event> events;
		std::vector<std::string> heard;
	};
	const Event enter{Event::Enter, ""};
	const Event focusIn{Event::FocusIn, ""};
	const Event focusOut{Event::FocusOut, ""};
	const Event click{Event::Click, ""};
	const std::vector<Case> cases = {
		{"typing alone sends nothing", {focusIn, Type("c"), Type("cp"), Type("cp %F")}, {}},
		{"Enter commits", {Type("cp %F"), enter}, {"output:cp %F"}},
		{"Enter commits even unchanged text", {enter, enter}, {"output:", "output:"}},
		{"losing focus after typing commits", {focusIn, Type("ls"), focusOut}, {"output:ls"}},
		{"losing focus without a change sends nothing", {focusIn, focusOut, focusIn, focusOut}, {}},
		{"losing focus after Enter sends nothing more", {Type("ls"), enter, focusOut}, {"output:ls"}},
		{"committing an empty field", {Type("x"), enter, Type(""), enter}, {"output:x", "output:"}},
		{"a click after typing commits first", {Type("mv %F"), click}, {"output:mv %F", "save"}},
		{"the same when the press takes the focus", {focusIn, Type("mv"), focusOut, click}, {"output:mv", "save"}},
		{"a click with nothing typed", {click, click}, {"save", "save"}},
		{"the check box reports each change", {Check(1), Check(0), Check(1)}, {"run:1", "run:0", "run:1"}},
		{"a value that is no change is not reported", {Check(0), Check(1), Check(1)}, {"run:1"}},
	};
	// The fixture has already opened a window. It is closed here so that each case starts with an
	// empty field, an unticked box and nothing heard.
	Close();
	for (const Case& c : cases) {
		SetUp();
		// At a user's pace: handlers read the controls when they run.
		for (const Event& event : c.events) {
			Send(event);
			ASSERT_TRUE(fWindow->Sync());
		}
		EXPECT_EQ(Heard(), c.heard) << c.name;
		Close();
	}
}

TEST_F(Controls, TypedTextFollowsWithoutGoingBackToTheDisplay)
{
	// A field that sent the typed text back to the display would make this log grow.
	size_t before = fDisplay->Log().size();
	Send(Type("echo %N"));
	ASSERT_TRUE(fWindow->Sync());
	ASSERT_TRUE(fWindow->Lock());
	auto* field = dynamic_cast<BTextControl*>(fWindow->FindView("field"));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->Text(), "echo %N");
	fWindow->Unlock();
	EXPECT_EQ(fDisplay->Log().size(), before);
	EXPECT_TRUE(Heard().empty());

	// Text set by the program goes to the display and counts as committed.
	ASSERT_TRUE(fWindow->Lock());
	field->SetText("preset");
	fWindow->Unlock();
	EXPECT_EQ(fDisplay->ViewNamed("field").text, "preset");
	// No report may follow: the preset text counts as committed, although "echo %N" was typed
	// before it and never was.
	Send({Event::FocusOut, ""});
	ASSERT_TRUE(fWindow->Sync());
	EXPECT_TRUE(Heard().empty());
}

TEST_F(Controls, UntargetedControlReportsToItsWindow)
{
	ASSERT_TRUE(fWindow->Lock());
	auto* lone = new BCheckBox(BRect(0, 120, 50, 135), "lone", "Lone", new BMessage('LONE'));
	fWindow->AddChild(lone);
	fWindow->Unlock();
	BMessage ticked(display::DISPLAY_VALUE_CHANGED);
	ticked.AddInt64("view", IdOf("lone"));
	ticked.AddInt32("value", 1);
	fDisplay->Post(fId, ticked);
	// Waits for the report itself to reach the window's log, as this control has no target set.
	ASSERT_TRUE(fLog.WaitForTag('LONE', -1));
	for (const Received& entry : fLog.Entries()) {
		if (entry.what == 'LONE') {
			EXPECT_EQ(entry.thread, fWindow->Thread());
		}
	}
}

// Three kinds of stray: an id that no view has, no id at all, and the id of a view of the wrong
// kind. Sync() succeeding afterwards shows that the window still handles messages.
TEST_F(Controls, EventsForUnknownViewsAreIgnored)
{
	BMessage stray(display::DISPLAY_CLICKED);
	stray.AddInt64("view", 999999);
	fDisplay->Post(fId, stray);
	BMessage noView(display::DISPLAY_TEXT_ENTER);
	fDisplay->Post(fId, noView);
	// A click reported for the field, which is no button.
	BMessage wrongKind(display::DISPLAY_CLICKED);
	wrongKind.AddInt64("view", IdOf("field"));
	fDisplay->Post(fId, wrongKind);
	ASSERT_TRUE(fWindow->Sync());
	EXPECT_TRUE(Heard().empty());
}

// Making one button the default takes that from the button that had it. Clearing it leaves the
// window with none; the earlier default does not come back.
TEST_F(Controls, OneDefaultButtonPerWindow)
{
	ASSERT_TRUE(fWindow->Lock());
	auto* other = new BButton(BRect(57, 111, 173, 135), "other", "Other", new BMessage('OTHR'));
	other->MakeDefault(true);	// before it is in the window
	fWindow->AddChild(other);
	EXPECT_EQ(fWindow->DefaultButton(), other);
	fSave->MakeDefault(true);
	EXPECT_EQ(fWindow->DefaultButton(), fSave);
	EXPECT_FALSE(other->IsDefault());
	fSave->MakeDefault(false);
	EXPECT_EQ(fWindow->DefaultButton(), nullptr);
	fWindow->Unlock();
	// The display's own record is checked too, so the change must have been passed on for both
	// buttons, not just kept in the window.
	EXPECT_FALSE(fDisplay->ViewNamed("save").isDefault);
	EXPECT_FALSE(fDisplay->ViewNamed("other").isDefault);
}

}	// namespace
