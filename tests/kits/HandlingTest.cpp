// The window tells the display how long it has been handling a message,
// so that a display can show a busy cursor, at a cost of next to nothing
// per message: the display is asked to look only when it is not watching
// or shows the busy cursor, and a wait for the user does not count.
#include <gtest/gtest.h>

#include "RecordingDisplay.h"
#include "WorkingWindow.h"

namespace {

using testing_support::RecordingDisplay;
using Clock = display::HandlingClock::Clock;

const Clock::time_point kIdle{};

class Handling : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new WorkingWindow(BRect(0, 0, 100, 50), fLog, fGate, &fEnd);
		fWindow->Show();
		fThread = fWindow->Thread();
		fId = fDisplay.Windows()[0];
	}

	void TearDown() override
	{
		fGate.OpenForGood();
		fDisplay.Dismiss();
		if (!fEnd.deleted)
			fDisplay.Post(fId, BMessage(display::DISPLAY_CLOSE_REQUESTED));
		status_t ignored;
		EXPECT_EQ(wait_for_thread(fThread, &ignored), B_OK);
	}

	// Returns once the window has handled all that was posted to it and
	// has ended its last message: the loop lets go of the lock only then.
	bool Idle()
	{
		if (!fWindow->Sync() || !fWindow->Lock())
			return false;
		fWindow->Unlock();
		return true;
	}

	// The clock, once the window has given it to the display.
	std::shared_ptr<display::HandlingClock> HeldClock()
	{
		EXPECT_TRUE(fGate.WaitForArrivals(++fHeld));
		std::shared_ptr<display::HandlingClock> clock = fDisplay.Clock(fId);
		EXPECT_NE(clock, nullptr);
		return clock;
	}

	RecordingDisplay fDisplay;
	MessageLog fLog;
	Gate fGate;
	WindowEnd fEnd;
	WorkingWindow* fWindow = nullptr;
	thread_id fThread = -1;
	display::ObjectId fId = 0;
	int32 fHeld = 0;
};

TEST_F(Handling, RunsWhileAMessageIsHandledAndAsksTheDisplayOnlyOnce)
{
	Clock::time_point before = Clock::now();
	fWindow->PostMessage(kHold);
	std::shared_ptr<display::HandlingClock> clock = HeldClock();
	ASSERT_NE(clock, nullptr);
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 1);
	EXPECT_GE(clock->Started(), before);
	EXPECT_LE(clock->Started(), Clock::now());
	fGate.Open();
	ASSERT_TRUE(Idle());
	EXPECT_EQ(clock->Started(), kIdle);

	// The display watches on: more messages ask nothing more of it.
	for (int i = 0; i < 50; i++)
		fWindow->PostMessage(kWorkBriefly);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 1);
	EXPECT_EQ(clock->Started(), kIdle);
}

TEST_F(Handling, TheDisplayStopsWatchingOnlyAnIdleWindowAndIsAskedAgainByTheNextMessage)
{
	fWindow->PostMessage(kHold);
	std::shared_ptr<display::HandlingClock> clock = HeldClock();
	ASSERT_NE(clock, nullptr);
	EXPECT_FALSE(clock->StopWatching()) << "stopped watching a window in the middle of a message";
	EXPECT_TRUE(clock->IsWatched());
	fGate.Open();
	ASSERT_TRUE(Idle());
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 1);

	EXPECT_TRUE(clock->StopWatching());
	EXPECT_FALSE(clock->IsWatched());
	fWindow->PostMessage(kWorkBriefly);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 2);
	EXPECT_TRUE(clock->IsWatched());
}

TEST_F(Handling, TheEndOfAMessageShownAsBusyAsksTheDisplayOnce)
{
	fWindow->PostMessage(kHold);
	std::shared_ptr<display::HandlingClock> clock = HeldClock();
	ASSERT_NE(clock, nullptr);
	EXPECT_TRUE(clock->BusyShown(clock->Started()));
	fGate.Open();
	ASSERT_TRUE(Idle());
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 2);
	// Asked once; the later messages of Sync() asked nothing.
	ASSERT_TRUE(Idle());
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 2);
	// Too late: the message shown as busy has ended.
	EXPECT_FALSE(clock->BusyShown(Clock::now() - std::chrono::seconds(1)));
}

TEST_F(Handling, AnAlertFromAHandlerIsAWaitForTheUserNotWork)
{
	fDisplay.HoldAlerts(true);
	fWindow->PostMessage(kHoldAlertHold);
	std::shared_ptr<display::HandlingClock> clock = HeldClock();
	ASSERT_NE(clock, nullptr);
	EXPECT_TRUE(clock->BusyShown(clock->Started()));
	fGate.Open();

	ASSERT_TRUE(fDisplay.WaitForAlerts(1));
	EXPECT_EQ(clock->Started(), kIdle) << "busy while the alert waits for the user";
	EXPECT_EQ(fDisplay.HandlingWatches(fId), 2) << "the busy cursor was not taken away for the alert";

	Clock::time_point dismissed = Clock::now();
	fDisplay.Dismiss();
	HeldClock();
	EXPECT_GE(clock->Started(), dismissed) << "the work after the alert does not count afresh";
	fGate.Open();
	ASSERT_TRUE(Idle());
	EXPECT_EQ(clock->Started(), kIdle);
}

TEST_F(Handling, AnAlertOnAnotherThreadLeavesTheWindowsClockAlone)
{
	fWindow->PostMessage(kHold);
	std::shared_ptr<display::HandlingClock> clock = HeldClock();
	ASSERT_NE(clock, nullptr);
	Clock::time_point started = clock->Started();
	int32 watches = fDisplay.HandlingWatches(fId);
	(new BAlert("Alert", "From the calling thread", "OK"))->Go();
	EXPECT_EQ(fDisplay.Alerts().size(), 1u);
	EXPECT_EQ(clock->Started(), started);
	EXPECT_EQ(fDisplay.HandlingWatches(fId), watches);
	fGate.Open();
}

}	// namespace
