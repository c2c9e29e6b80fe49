#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "RecordingDisplay.h"
#include "TestWindow.h"
#include "View.h"

namespace {

using testing_support::RecordingDisplay;

// Notes when it is attached and when it goes.
class TracingView : public BView {
public:
	TracingView(const char* name, std::vector<std::string>& trace)
		:
		BView(BRect(0, 0, 10, 10), name, B_FOLLOW_NONE, 0),
		fTrace(trace)
	{
	}

	~TracingView() override { fTrace.push_back(std::string("deleted ") + Name()); }

	void AttachedToWindow() override
	{
		// By now every view of the tree is a handler of the window.
		bool allIn = Window() != nullptr && Looper() == Window();
		for (int32 i = 0; i < CountChildren(); i++)
			allIn = allIn && ChildAt(i)->Looper() == Window();
		fTrace.push_back(std::string("attached ") + Name() + (allIn ? "" : " early"));
	}

	void MessageReceived(BMessage* message) override
	{
		fTrace.push_back(std::string("received ") + Name());
		BView::MessageReceived(message);
	}

private:
	std::vector<std::string>& fTrace;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Window, IsBuiltHiddenAndShowStartsItsThread)
{
	RecordingDisplay display;
	MessageLog log;
	WindowEnd end;
	auto* window = new TestWindow(BRect(10, 20, 110, 70), log, &end);
	ASSERT_EQ(display.Windows().size(), 1u);
	display::ObjectId id = display.Windows()[0];
	EXPECT_FALSE(display.IsShown(id));
	EXPECT_TRUE(window->IsHidden());
	EXPECT_LT(window->Thread(), 0);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 100, 50));
	EXPECT_STREQ(window->Title(), "Test");

	window->Show();
	thread_id thread = window->Thread();
	EXPECT_GT(thread, 0);
	EXPECT_TRUE(display.IsShown(id));
	window->Hide();
	EXPECT_FALSE(display.IsShown(id));
	window->Show();
	EXPECT_EQ(window->Thread(), thread);
	EXPECT_TRUE(display.IsShown(id));

	ASSERT_EQ(display.Post(id, BMessage(display::DISPLAY_CLOSE_REQUESTED)), B_OK);
	status_t ignored;
	EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
	EXPECT_TRUE(end.deleted);
	EXPECT_EQ(end.deletedOn.load(), thread);
	EXPECT_TRUE(display.Windows().empty());
}

// The add-on entry's way: the id is read under the lock, so the window
// cannot have quit in between, and the wait ends with the thread.
TEST(Window, CloseRequestEndsTheThreadTheCallerWaitsFor)
{
	struct Case {
		const char* name;
		uint32 what;
		bool toWindowHandler;
	};
	const Case cases[] = {
		{"close box", display::DISPLAY_CLOSE_REQUESTED, true},
		{"quit request", B_QUIT_REQUESTED, false},
	};
	for (const Case& c : cases) {
		RecordingDisplay display;
		MessageLog log;
		WindowEnd end;
		std::vector<std::string> trace;
		auto* window = new TestWindow(BRect(0, 0, 100, 50), log, &end);
		auto* top = new TracingView("top", trace);
		top->AddChild(new TracingView("inner", trace));
		window->AddChild(top);
		display::ObjectId id = display.Windows()[0];

		ASSERT_TRUE(window->Lock());
		window->Show();
		thread_id thread = window->Thread();
		// Sent before the caller lets go: the thread cannot act on it yet.
		if (c.toWindowHandler)
			display.Post(id, BMessage(c.what));
		else
			BMessenger(nullptr, window).SendMessage(c.what);
		EXPECT_FALSE(end.deleted) << c.name;
		window->Unlock();
		status_t ignored;
		EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK) << c.name;
		EXPECT_TRUE(end.deleted) << c.name;
		EXPECT_EQ(end.deletedOn.load(), thread) << c.name;
		EXPECT_TRUE(Contains(trace, "deleted top")) << c.name;
		EXPECT_TRUE(Contains(trace, "deleted inner")) << c.name;
		std::vector<std::string> requests = display.Log();
		EXPECT_EQ(requests.back(), "DestroyWindow " + std::to_string(id)) << c.name;
	}
}

TEST(Window, RefusedQuitKeepsTheWindow)
{
	RecordingDisplay display;
	MessageLog log;
	WindowEnd end;
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log, &end);
	window->AllowQuit(false);
	window->Show();
	thread_id thread = window->Thread();
	display::ObjectId id = display.Windows()[0];
	display.Post(id, BMessage(display::DISPLAY_CLOSE_REQUESTED));
	ASSERT_TRUE(window->Sync());
	EXPECT_FALSE(end.deleted);
	window->AllowQuit(true);
	display.Post(id, BMessage(display::DISPLAY_CLOSE_REQUESTED));
	status_t ignored;
	EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
	EXPECT_TRUE(end.deleted);
}

TEST(Window, ViewsAreAttachedParentsFirstAndHandleMessagesOnTheWindowThread)
{
	RecordingDisplay display;
	MessageLog log;
	std::vector<std::string> trace;
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log);
	auto* top = new TracingView("top", trace);
	auto* middle = new TracingView("middle", trace);
	middle->AddChild(new TracingView("leaf", trace));
	top->AddChild(middle);
	window->AddChild(top);
	window->AddChild(new TracingView("second", trace));
	EXPECT_EQ(trace, (std::vector<std::string>{"attached top", "attached middle", "attached leaf", "attached second"}));

	// A view added to an attached view is attached at once.
	ASSERT_TRUE(window->Lock());
	window->FindView("leaf")->AddChild(new TracingView("late", trace));
	window->Unlock();
	EXPECT_EQ(trace.back(), "attached late");

	window->Show();
	BMessenger toLeaf(window->FindView("leaf"));
	EXPECT_EQ(toLeaf.SendMessage('ping'), B_OK);
	ASSERT_TRUE(window->Sync());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(trace.back(), "received leaf");
	window->Quit();
}

TEST(Window, MessagesToAGoneViewOrWindowAreDropped)
{
	RecordingDisplay display;
	MessageLog log;
	std::vector<std::string> trace;
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log);
	auto* top = new TracingView("top", trace);
	top->AddChild(new TracingView("doomed", trace));
	window->AddChild(top);
	window->Show();
	thread_id thread = window->Thread();
	BMessenger toDoomed(window->FindView("doomed"));
	BMessenger toTop(top);

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(toDoomed.SendMessage('lost'), B_OK);	// queued while locked
	BView* doomed = window->FindView("doomed");
	EXPECT_TRUE(top->RemoveChild(doomed));
	EXPECT_EQ(doomed->Looper(), nullptr);
	EXPECT_EQ(display.Log().back(), "RemoveView " + std::to_string(display.Windows()[0]) + " doomed");
	delete doomed;
	window->Unlock();
	EXPECT_EQ(toDoomed.SendMessage('lost'), B_OK);
	ASSERT_TRUE(window->Sync());
	ASSERT_TRUE(window->Lock());
	EXPECT_FALSE(Contains(trace, "received doomed"));
	window->Unlock();

	display.Post(display.Windows()[0], BMessage(display::DISPLAY_CLOSE_REQUESTED));
	status_t ignored;
	ASSERT_EQ(wait_for_thread(thread, &ignored), B_OK);
	EXPECT_FALSE(toTop.IsValid());
	EXPECT_EQ(toTop.SendMessage('late'), B_BAD_PORT_ID);
	EXPECT_FALSE(Contains(trace, "received top"));
}

TEST(Window, QuitFromAnotherThreadEndsItOnItsOwnThread)
{
	RecordingDisplay display;
	MessageLog log;
	WindowEnd end;
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log, &end);
	window->Show();
	thread_id thread = window->Thread();
	ASSERT_TRUE(window->Lock());
	window->Quit();
	EXPECT_TRUE(end.deleted);
	EXPECT_EQ(end.deletedOn.load(), thread);
	status_t ignored;
	EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
}

TEST(Window, NeverShownWindowIsDeletedByQuit)
{
	RecordingDisplay display;
	MessageLog log;
	WindowEnd end;
	auto* window = new TestWindow(BRect(0, 0, 100, 50), log, &end);
	window->AddChild(new BView(BRect(0, 0, 5, 5), "v", B_FOLLOW_NONE, 0));
	window->Quit();
	EXPECT_TRUE(end.deleted);
	EXPECT_TRUE(display.Windows().empty());
}

}	// namespace

namespace {

enum : uint32 { kQuitInHandler = 'qtin' };

// Quits from a handler wrapped in a catch-all, as careless code in a
// MessageReceived might be; rethrows or swallows what it catches.
class CatchingWindow : public TestWindow {
public:
	CatchingWindow(MessageLog& log, WindowEnd* end, bool rethrow, std::atomic<bool>* unwound)
		:
		TestWindow(BRect(0, 0, 100, 50), log, end),
		fRethrow(rethrow),
		fUnwound(unwound)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kQuitInHandler) {
			TestWindow::MessageReceived(message);
			return;
		}
		// The window is gone once Quit has begun: nothing of it is read after.
		bool rethrow = fRethrow;
		struct NoteUnwound {
			std::atomic<bool>* unwound;
			~NoteUnwound()
			{
				if (unwound != nullptr)
					*unwound = true;
			}
		} note{fUnwound};
		try {
			Quit();
		} catch (...) {
			if (rethrow)
				throw;
		}
	}

private:
	bool fRethrow;
	std::atomic<bool>* fUnwound;
};

void QuitThroughACatchAll(bool rethrow, WindowEnd* end, std::atomic<bool>* unwound)
{
	RecordingDisplay display;
	MessageLog log;
	auto* window = new CatchingWindow(log, end, rethrow, unwound);
	window->Show();
	thread_id thread = window->Thread();
	window->PostMessage(kQuitInHandler);
	status_t ignored;
	EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
	if (end != nullptr) {
		EXPECT_EQ(end->deletedOn.load(), thread);
	}
}

}	// namespace

TEST(Window, QuitInAHandlerUnwindsThroughACatchAllThatRethrows)
{
	WindowEnd end;
	std::atomic<bool> unwound{false};
	QuitThroughACatchAll(true, &end, &unwound);
	EXPECT_TRUE(end.deleted);
	EXPECT_TRUE(unwound.load());
}

// Swallowing the quit would run on in a deleted window; it ends the
// process instead.
TEST(WindowDeathTest, QuitInAHandlerCannotBeSwallowedByACatchAll)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(QuitThroughACatchAll(false, nullptr, nullptr), "exception not rethrown");
}
