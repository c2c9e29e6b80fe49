// A window whose thread has been handling one message for a while shows
// the busy cursor, drawn by the display thread, and only that window; it
// goes when the message ends or an alert asks the user something, and the
// close box pressed meanwhile counts once the message has ended.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Button.h"
#include "DisplayDriver.h"
#include "TextControl.h"
#include "WorkingWindow.h"

namespace {

using display::DisplayDriver;
using display::DriverCursor;
using Clock = std::chrono::steady_clock;

// Each test drives one WorkingWindow whose handlers stop at fGate, so that a test decides how long
// a message lasts. The window notes its end in fEnd, which stays readable when fWindow no longer
// points to anything.
class BusyCursor : public testing::Test {
protected:
	void SetUp() override
	{
		fTitle = testing::UnitTest::GetInstance()->current_test_info()->name();
		fDriver = std::make_unique<DisplayDriver>();
		fWindow = Open(fTitle, &fEnd);
		fThread = fWindow->Thread();
		ASSERT_TRUE(fDriver->WaitForWindow(fTitle)) << fDriver->LastError();
	}

	void TearDown() override
	{
		// This has to come first: a handler still held at the gate would keep the window from
		// getting to the close, and the wait for its thread would not return.
		fGate.OpenForGood();
		if (!fEnd.deleted) {
			EXPECT_TRUE(fDriver->PressCloseBox(fTitle)) << fDriver->LastError();
		}
		status_t ignored;
		EXPECT_EQ(wait_for_thread(fThread, &ignored), B_OK);
		EXPECT_TRUE(fDriver->NothingShown()) << fDriver->LastError();
	}

	// The window writes to end when it goes, so end must live longer than the window does.
	WorkingWindow* Open(const std::string& title, WindowEnd* end)
	{
		auto* window = new WorkingWindow(BRect(390, 411, 691, 552), fLog, fGate, end);
		window->SetTitle(title.c_str());
		auto* field = new BTextControl(BRect(5, 5, 270, 20), "field", "Output", "", nullptr);
		field->SetDivider(40);
		window->AddChild(field);
		window->AddChild(new BButton(BRect(179, 111, 295, 135), "save", "Save", nullptr));
		window->Show();
		return window;
	}

	// Returns once the handler has reached the gate, so the message is surely in progress. The
	// gate's arrivals add up over the whole test, hence the running count: a handler that stops a
	// second time needs another ++fArrivals from the test, as the alert test does.
	void Hold(uint32 what = kHold)
	{
		fWindow->PostMessage(what);
		ASSERT_TRUE(fGate.WaitForArrivals(++fArrivals));
	}

	std::string fTitle;
	std::unique_ptr<DisplayDriver> fDriver;
	MessageLog fLog;
	Gate fGate;
	WindowEnd fEnd;
	WorkingWindow* fWindow = nullptr;
	thread_id fThread = -1;
	int32 fArrivals = 0;
};

TEST_F(BusyCursor, ShowsOverTheWholeWindowOnceAMessageTakesAWhileAndGoesWhenItEnds)
{
	WindowEnd otherEnd;
	WorkingWindow* other = Open("Other", &otherEnd);
	ASSERT_TRUE(fDriver->WaitForWindow("Other")) << fDriver->LastError();

	// Taken before the message is posted, so the span measured below can only be longer than the
	// handling itself. Taken after Hold(), it could come out shorter than kBusyAfter although the
	// cursor was on time.
	Clock::time_point posted = Clock::now();
	Hold();
	ASSERT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Busy)) << fDriver->LastError();
	EXPECT_GE(Clock::now() - posted, display::kBusyAfter) << "busy before the message had taken a while";
	display::DriverWindow read;
	ASSERT_TRUE(fDriver->ReadWindow("Other", &read)) << fDriver->LastError();
	EXPECT_EQ(read.cursor, DriverCursor::Normal) << "another window shows the busy cursor";

	fGate.Open();
	EXPECT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Normal)) << fDriver->LastError();
	// Quit() is called with the window locked, so there is no Unlock() to follow.
	ASSERT_TRUE(other->Lock());
	other->Quit();
}

TEST_F(BusyCursor, ShortMessagesInARowNeverShowIt)
{
	// Counting starts before the first message is posted. A look at the cursor at the end would
	// miss one that had come and gone in between.
	ASSERT_TRUE(fDriver->CountBusyTurns(fTitle)) << fDriver->LastError();
	// Together they take longer than the wait for the busy cursor.
	constexpr int32 kMessages = 100, kEach = 3000;
	// 100 messages of 3000 microseconds make 300 ms. Should kBusyAfter grow to that or beyond, a
	// count of zero would prove nothing, so the build stops here.
	static_assert(std::chrono::microseconds(kMessages * kEach) > display::kBusyAfter);
	BMessage work(kWorkBriefly);
	work.AddInt32("microseconds", kEach);
	for (int32 i = 0; i < kMessages; i++)
		fWindow->PostMessage(&work);
	// The messages are handled in order, so all the work posted above is done when this returns.
	ASSERT_TRUE(fWindow->Sync());
	// Starts at a value that cannot pass for the expected 0.
	int32 turns = -1;
	ASSERT_TRUE(fDriver->BusyTurns(fTitle, &turns)) << fDriver->LastError();
	EXPECT_EQ(turns, 0);
}

TEST_F(BusyCursor, GivesWayToAnAlertFromTheHandlerAndComesBackAfterIt)
{
	// This handler stops at the gate twice, with the alert in between: the first Open() lets it go
	// on to the alert, the second lets it end.
	Hold(kHoldAlertHold);
	ASSERT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Busy)) << fDriver->LastError();
	fGate.Open();
	display::DriverAlert alert;
	ASSERT_TRUE(fDriver->WaitForAlert(&alert)) << fDriver->LastError();
	EXPECT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Normal)) << fDriver->LastError();

	ASSERT_TRUE(fDriver->PressAlertButton("OK")) << fDriver->LastError();
	ASSERT_TRUE(fGate.WaitForArrivals(++fArrivals));
	EXPECT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Busy)) << fDriver->LastError();
	fGate.Open();
	EXPECT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Normal)) << fDriver->LastError();
}

TEST_F(BusyCursor, TheCloseBoxPressedMeanwhileEndsTheWindowWhenTheMessageEnds)
{
	Hold();
	ASSERT_TRUE(fDriver->PressCloseBox(fTitle)) << fDriver->LastError();
	DisplayDriver flushed(std::chrono::seconds(10), display::DriverWait::AfterFlush);
	EXPECT_TRUE(flushed.WaitForWindow(fTitle)) << "the window went in the middle of its message";
	// The close has been pressed but waits behind the message held at the gate.
	EXPECT_FALSE(fEnd.deleted);

	fGate.Open();
	status_t ignored;
	EXPECT_EQ(wait_for_thread(fThread, &ignored), B_OK);
	EXPECT_TRUE(fEnd.deleted);
	EXPECT_TRUE(fDriver->WaitForWindowGone(fTitle)) << fDriver->LastError();
}

// The first round quits as soon as the message has arrived, the second once the cursor is shown.
// Only the first opens a new window afterwards, so TearDown finds fEnd.deleted set and presses no
// close box.
TEST_F(BusyCursor, AWindowThatQuitsInTheMiddleLeavesNothingBehind)
{
	// Before the busy cursor shows, its timer is still set.
	for (bool onceBusy : {false, true}) {
		SCOPED_TRACE(onceBusy ? "once busy" : "at once");
		Hold(kHoldThenQuit);
		if (onceBusy) {
			ASSERT_TRUE(fDriver->WaitForCursor(fTitle, DriverCursor::Busy)) << fDriver->LastError();
		}
		fGate.Open();
		status_t ignored;
		ASSERT_EQ(wait_for_thread(fThread, &ignored), B_OK);
		EXPECT_TRUE(fEnd.deleted);
		EXPECT_TRUE(fDriver->NothingShown()) << fDriver->LastError();
		if (!onceBusy) {
			// Cleared before the next window opens, since both rounds share fEnd; left set, it
			// would make TearDown take the new window for gone and wait for a thread nobody had
			// told to end.
			fEnd.deleted = false;
			fWindow = Open(fTitle, &fEnd);
			fThread = fWindow->Thread();
			ASSERT_TRUE(fDriver->WaitForWindow(fTitle)) << fDriver->LastError();
		}
	}
}

}	// namespace
