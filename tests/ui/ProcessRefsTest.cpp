// The add-on entry on the offscreen platform: what it shows, and that it
// returns exactly when it should.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "AddOnEntry.h"
#include "UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Runs process_refs on a thread of its own, as the host's calling thread,
// and notes what was still shown when it returned.
class Call {
public:
	Call(entry_ref directory, BMessage* selection)
		:
		fResult(std::async(std::launch::async, [=] {
			process_refs(directory, selection, nullptr);
			display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
			return flushed.NothingShown() ? std::string() : flushed.LastError();
		}))
	{
	}

	bool Returned(std::chrono::milliseconds wait = 0ms) const
	{
		return fResult.wait_for(wait) == std::future_status::ready;
	}

	// Empty when nothing was; once Returned().
	std::string ShownOnReturn() { return fResult.get(); }

private:
	std::future<std::string> fResult;
};

BMessage SelectionWithRefsAsStrings()
{
	BMessage selection;
	selection.AddString("refs", "/tmp/a");
	return selection;
}

TEST(ProcessRefs, WithoutEntriesShowsItsAlertAndReturnsWhenDismissed)
{
	TempFolder folder;
	for (BMessage selection : {BMessage(), SelectionWithRefsAsStrings()}) {
		Call call(folder.Ref(), &selection);
		display::DriverAlert alert;
		ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
		EXPECT_EQ(alert.title, "Alert");
		EXPECT_EQ(alert.text, "Kaltro v1.0\nNo files selected.");
		EXPECT_EQ(alert.kind, B_INFO_ALERT);
		EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});

		ASSERT_TRUE(Driver().PressAlertButton("OK"));
		ASSERT_TRUE(call.Returned(10s));
		EXPECT_EQ(call.ShownOnReturn(), "") << "returned with the alert up";
		EXPECT_EQ(add_on::TakeFailure(), B_OK);
		display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
		EXPECT_FALSE(flushed.WaitForWindow("Kaltro")) << "a window opened";
	}
}

TEST(ProcessRefs, WithEntriesReturnsOnlyOnceTheWindowHasClosed)
{
	// Folders and files count alike.
	TempFolder folder({"file"});
	std::filesystem::create_directory(folder / "sub");
	BMessage selection = folder.Selection({"sub", "file"});

	Call call(folder.Ref(), &selection);
	ASSERT_TRUE(Driver().WaitForWindow("Kaltro")) << Driver().LastError();
	display::DriverWindow window;
	ASSERT_TRUE(Driver().ReadWindow("Kaltro", &window));
	EXPECT_EQ(window.frame, BRect(390, 411, 691, 552));

	ASSERT_TRUE(Driver().PressCloseBox("Kaltro")) << Driver().LastError();
	ASSERT_TRUE(call.Returned(10s));
	EXPECT_EQ(call.ShownOnReturn(), "") << "returned with the window open";
	EXPECT_TRUE(Driver().WaitForWindowGone("Kaltro"));
	// A window that came and went is no failure for the host to report.
	EXPECT_EQ(add_on::TakeFailure(), B_OK);
}

}	// namespace
