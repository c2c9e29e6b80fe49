// Alerts: Qt message boxes that block their caller until dismissed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "QtDisplayTestSupport.h"

namespace {

using display::AlertDismissal;
using display::AlertRequest;
using display::DriverAlert;

// RunAlert on a thread of its own, as a window's thread would call it.
// On its return the thread notes whether its alert was still up.
class AlertCall {
public:
	explicit AlertCall(AlertRequest request)
		:
		fText(request.text),
		fThread([this, request] {
			int32 pressed = display::Get().RunAlert(request);
			bool stillUp = IsUp(request.text);
			std::lock_guard guard(fLock);
			fResult = pressed;
			fReturnedWithItsAlertUp = stillUp;
			fReturned.notify_all();
		})
	{
	}

	~AlertCall()
	{
		// A failed test must not leave its caller blocked for ever.
		if (!Result(std::chrono::milliseconds(0)))
			Driver().DismissAlert(AlertDismissal::CloseBox, fText);
		if (Result(std::chrono::seconds(5)))
			fThread.join();
		else
			fThread.detach();
	}

	std::optional<int32> Result(std::chrono::milliseconds wait = std::chrono::seconds(10))
	{
		std::unique_lock guard(fLock);
		fReturned.wait_for(guard, wait, [this] { return fResult.has_value(); });
		return fResult;
	}

	// Only once Result() has a value.
	bool ReturnedWithItsAlertUp()
	{
		std::lock_guard guard(fLock);
		return fReturnedWithItsAlertUp;
	}

private:
	static bool IsUp(const std::string& text)
	{
		display::DisplayDriver flushed(std::chrono::seconds(10), display::DriverWait::AfterFlush);
		std::vector<DriverAlert> up;
		flushed.WaitForAlerts(0, &up);
		for (const DriverAlert& alert : up) {
			if (alert.text == text)
				return true;
		}
		return false;
	}

	std::string fText;
	std::mutex fLock;
	std::condition_variable fReturned;
	std::optional<int32> fResult;
	bool fReturnedWithItsAlertUp = false;
	std::thread fThread;
};

AlertRequest Request(std::string text, std::vector<std::string> buttons = {"OK"}, alert_type kind = B_INFO_ALERT)
{
	return AlertRequest{"About...", std::move(text), std::move(buttons), kind, B_WIDTH_AS_USUAL};
}

using QtAlert = DisplayTest;

TEST_F(QtAlert, ShowsTitleTextKindAndOneOKAndBlocksUntilPressed)
{
	const std::string text = "Kaltro v1.0(31.5.2000)\nSecond line\n<b>not bold</b> & more";
	for (alert_type kind : {B_INFO_ALERT, B_WARNING_ALERT, B_STOP_ALERT}) {
		SCOPED_TRACE(kind);
		AlertCall call(Request(text, {"OK"}, kind));
		DriverAlert shown;
		ASSERT_TRUE(Driver().WaitForAlert(&shown)) << Driver().LastError();
		EXPECT_EQ(shown.title, "About...");
		EXPECT_EQ(shown.text, text);
		EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
		EXPECT_EQ(shown.kind, kind);

		ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();
		EXPECT_EQ(call.Result(), 0);
		EXPECT_FALSE(call.ReturnedWithItsAlertUp()) << "returned before the button was pressed";
	}
}

TEST_F(QtAlert, AlertsFromTwoThreadsAreUpAtOnce)
{
	AlertCall first(Request("first"));
	AlertCall second(Request("second", {"OK"}, B_WARNING_ALERT));
	std::vector<DriverAlert> shown;
	ASSERT_TRUE(Driver().WaitForAlerts(2, &shown)) << Driver().LastError();
	EXPECT_EQ(shown.size(), 2u);

	ASSERT_TRUE(Driver().PressAlertButton("OK", "second")) << Driver().LastError();
	EXPECT_EQ(second.Result(), 0);
	ASSERT_TRUE(Driver().PressAlertButton("OK", "first")) << Driver().LastError();
	EXPECT_EQ(first.Result(), 0);
	EXPECT_FALSE(first.ReturnedWithItsAlertUp()) << "the other alert's caller was let go too";
	EXPECT_FALSE(second.ReturnedWithItsAlertUp());
}

TEST_F(QtAlert, GivesTheIndexPressedAndTheLastOneWhenDismissed)
{
	const std::vector<std::string> buttons = {"Cancel", "Save & Run", "OK"};
	struct Case {
		const char* what;
		std::optional<std::string> press;	// else dismissed
		AlertDismissal how;
		int32 expected;
	};
	const Case cases[] = {
		{"first button", "Cancel", AlertDismissal::CloseBox, 0},
		{"a label with &", "Save & Run", AlertDismissal::CloseBox, 1},
		{"last button", "OK", AlertDismissal::CloseBox, 2},
		{"close box", std::nullopt, AlertDismissal::CloseBox, 2},
		{"Escape", std::nullopt, AlertDismissal::Escape, 2},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		AlertCall call(Request(test.what, buttons));
		DriverAlert shown;
		ASSERT_TRUE(Driver().WaitForAlert(&shown)) << Driver().LastError();
		EXPECT_EQ(shown.buttons, buttons);
		bool acted = test.press ? Driver().PressAlertButton(*test.press) : Driver().DismissAlert(test.how);
		ASSERT_TRUE(acted) << Driver().LastError();
		EXPECT_EQ(call.Result(), test.expected);
	}
}

}	// namespace
