#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Application.h"
#include "Looper.h"
#include "Message.h"
#include "MessageLog.h"
#include "Messenger.h"
#include "WaitUntil.h"

namespace {

int32 TagOf(const BMessage* message)
{
	int32 tag = -1;
	message->FindInt32("tag", &tag);
	return tag;
}

BMessage Tagged(uint32 what, int32 tag)
{
	BMessage message(what);
	message.AddInt32("tag", tag);
	return message;
}

class LoggingHandler : public BHandler {
public:
	LoggingHandler(MessageLog& log, const char* name = nullptr) : BHandler(name), fLog(log) {}

	void MessageReceived(BMessage* message) override
	{
		fLog.Add({message->what, TagOf(message), find_thread(nullptr)});
	}

private:
	MessageLog& fLog;
};

// Logs what reaches the looper itself and notes its own end.
class LoggingLooper : public BLooper {
public:
	LoggingLooper(MessageLog& log, std::atomic<thread_id>* deletedOn = nullptr)
		:
		BLooper("logging"),
		fLog(log),
		fDeletedOn(deletedOn)
	{
	}

	~LoggingLooper() override
	{
		if (fDeletedOn != nullptr)
			*fDeletedOn = find_thread(nullptr);
	}

	void MessageReceived(BMessage* message) override
	{
		fLog.Add({message->what, TagOf(message), find_thread(nullptr)});
	}

private:
	MessageLog& fLog;
	std::atomic<thread_id>* fDeletedOn;
};

TEST(Looper, HandlesMessagesInOrderOnItsOwnThread)
{
	MessageLog log;
	auto* looper = new LoggingLooper(log);
	auto* handler = new LoggingHandler(log);
	looper->AddHandler(handler);
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	EXPECT_EQ(looper->Run(), thread);

	BMessenger toHandler(handler);
	BMessenger toLooper(nullptr, looper);
	ASSERT_TRUE(toHandler.IsValid());
	constexpr int32 kCount = 200;
	for (int32 i = 0; i < kCount; i++) {
		BMessage message = Tagged('ordr', i);
		// Three ways in, interleaved, must keep one order.
		if (i % 3 == 0)
			EXPECT_EQ(toHandler.SendMessage(&message), B_OK);
		else if (i % 3 == 1)
			EXPECT_EQ(toLooper.SendMessage(&message), B_OK);
		else
			EXPECT_EQ(looper->PostMessage(&message, handler), B_OK);
	}
	ASSERT_TRUE(log.WaitFor(kCount));
	std::vector<Received> entries = log.Entries();
	for (int32 i = 0; i < kCount; i++) {
		EXPECT_EQ(entries[static_cast<size_t>(i)].tag, i);
		EXPECT_EQ(entries[static_cast<size_t>(i)].thread, thread);
	}

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_FALSE(toHandler.IsValid());
}

TEST(Looper, PostMessageRefusesAHandlerOfAnotherLooper)
{
	MessageLog log;
	auto* first = new LoggingLooper(log);
	auto* second = new LoggingLooper(log);
	LoggingHandler stray(log);
	first->AddHandler(&stray);
	EXPECT_EQ(second->PostMessage('nope', &stray), B_MISMATCHED_VALUES);
	second->AddHandler(&stray);	// moves it
	EXPECT_EQ(stray.Looper(), second);
	EXPECT_EQ(first->CountHandlers(), 1);
	EXPECT_EQ(first->PostMessage('nope', &stray), B_MISMATCHED_VALUES);
	second->RemoveHandler(&stray);
	first->Quit();
	second->Quit();
}

TEST(Looper, PreferredHandlerGetsUntargetedMessages)
{
	MessageLog looperLog;
	MessageLog handlerLog;
	auto* looper = new LoggingLooper(looperLog);
	auto* handler = new LoggingHandler(handlerLog);
	looper->AddHandler(handler);
	looper->SetPreferredHandler(handler);
	looper->Run();
	looper->PostMessage('pref');
	ASSERT_TRUE(handlerLog.WaitFor(1));
	ASSERT_TRUE(looper->Lock());
	delete handler;	// leaves the looper, which falls back on itself
	looper->Unlock();
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	looper->PostMessage('self');
	ASSERT_TRUE(looperLog.WaitFor(1));
	EXPECT_EQ(looperLog.Entries()[0].what, static_cast<uint32>('self'));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, MessageForADeletedHandlerIsDropped)
{
	MessageLog log;
	auto* looper = new LoggingLooper(log);
	auto* doomed = new LoggingHandler(log);
	looper->AddHandler(doomed);
	BMessenger toDoomed(doomed);
	looper->Run();

	ASSERT_TRUE(looper->Lock());
	// Queued while the loop cannot dispatch, then the handler goes.
	EXPECT_EQ(toDoomed.SendMessage('gone'), B_OK);
	delete doomed;
	// A handler made now must not inherit the old one's messages.
	auto* successor = new LoggingHandler(log);
	looper->AddHandler(successor);
	looper->Unlock();
	EXPECT_EQ(toDoomed.SendMessage('gone'), B_OK);
	looper->PostMessage('last');

	ASSERT_TRUE(log.WaitFor(1));
	std::vector<Received> entries = log.Entries();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].what, static_cast<uint32>('last'));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, MessengerToAQuitLooperIsRefused)
{
	MessageLog log;
	auto* looper = new LoggingLooper(log);
	BMessenger messenger(nullptr, looper);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage('late'), B_BAD_PORT_ID);
	EXPECT_EQ(BMessenger().SendMessage('none'), B_BAD_HANDLER);
}

TEST(Looper, MessengerNeedsSomethingToTarget)
{
	struct Case {
		bool handler;
		bool handlerInLooper;
		bool looper;
		status_t expected;
	};
	const Case cases[] = {
		{false, false, false, B_BAD_VALUE},
		{true, false, false, B_BAD_HANDLER},
		{true, true, false, B_OK},
		{true, true, true, B_OK},
		{false, false, true, B_OK},
	};
	MessageLog log;
	auto* looper = new LoggingLooper(log);
	auto* other = new LoggingLooper(log);
	for (const Case& c : cases) {
		LoggingHandler handler(log);
		if (c.handlerInLooper)
			looper->AddHandler(&handler);
		status_t result = 1;
		BMessenger messenger(c.handler ? &handler : nullptr, c.looper ? looper : nullptr, &result);
		EXPECT_EQ(result, c.expected);
		EXPECT_EQ(messenger.IsValid(), c.expected == B_OK);
		looper->RemoveHandler(&handler);
	}
	LoggingHandler elsewhere(log);
	other->AddHandler(&elsewhere);
	status_t result = 1;
	BMessenger mismatched(&elsewhere, looper, &result);
	EXPECT_EQ(result, B_MISMATCHED_VALUES);
	EXPECT_FALSE(mismatched.IsValid());
	other->RemoveHandler(&elsewhere);
	looper->Quit();
	other->Quit();
}

TEST(Looper, QuitRequestEndsTheThreadAndDeletesTheLooperThere)
{
	MessageLog log;
	std::atomic<thread_id> deletedOn{0};
	auto* looper = new LoggingLooper(log, &deletedOn);
	// As the add-on entry does: the thread cannot dispatch, so cannot quit,
	// before the caller has read its id and unlocked.
	ASSERT_TRUE(looper->Lock());
	looper->Run();
	BMessenger(nullptr, looper).SendMessage(B_QUIT_REQUESTED);
	thread_id thread = looper->Thread();
	looper->Unlock();
	status_t exitValue = -1;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(deletedOn.load(), thread);
	EXPECT_TRUE(log.Entries().empty());
}

TEST(Looper, HoldingTheLockKeepsTheLoopWaiting)
{
	MessageLog log;
	auto* looper = new LoggingLooper(log);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	looper->PostMessage('wait');
	EXPECT_FALSE(log.WaitFor(1, std::chrono::milliseconds(100)));
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_FALSE(log.WaitFor(1, std::chrono::milliseconds(50)));
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_TRUE(log.WaitFor(1));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, QuitFromAnotherThreadWaitsForTheThreadToEnd)
{
	MessageLog log;
	std::atomic<thread_id> deletedOn{0};
	auto* looper = new LoggingLooper(log, &deletedOn);
	thread_id thread = looper->Run();
	looper->PostMessage('busy');
	ASSERT_TRUE(log.WaitFor(1));
	// Locked twice: Quit must give up every level while it waits.
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_EQ(deletedOn.load(), thread);
	status_t exitValue = -1;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
}

// Quits from its own thread on 'quit', once the gate opens.
class GatedQuitLooper : public LoggingLooper {
public:
	GatedQuitLooper(MessageLog& log, std::atomic<thread_id>* deletedOn, std::shared_future<void> gate)
		:
		LoggingLooper(log, deletedOn),
		fGate(std::move(gate))
	{
	}

	void MessageReceived(BMessage* message) override
	{
		LoggingLooper::MessageReceived(message);
		if (message->what == 'quit') {
			fGate.wait();
			Quit();
		}
	}

private:
	std::shared_future<void> fGate;
};

// Whether the thread sleeps, as one waiting for a lock does.
bool Sleeping(pid_t thread)
{
	std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
	std::string line;
	std::getline(stat, line);
	size_t name = line.rfind(')');
	return name != std::string::npos && line.compare(name, 3, ") S") == 0;
}

// A looper deleted while another thread waits for its lock: that thread
// gets false, and nothing of the looper is read after it has gone.
TEST(Looper, LockGivesFalseWhenTheLooperGoesWhileTheCallerWaits)
{
	MessageLog log;
	std::atomic<thread_id> deletedOn{0};
	std::promise<void> gate;
	auto* looper = new GatedQuitLooper(log, &deletedOn, gate.get_future().share());
	thread_id thread = looper->Run();
	looper->PostMessage('quit');
	// The loop thread holds the lock until it has deleted the looper.
	ASSERT_TRUE(log.WaitFor(1));
	std::atomic<pid_t> waiter{0};
	std::future<bool> locked = std::async(std::launch::async, [&] {
		waiter = gettid();
		return looper->Lock();
	});
	EXPECT_TRUE(testing_support::WaitUntil(std::chrono::seconds(10),
		[&] { return waiter.load() != 0 && Sleeping(waiter.load()); }));
	gate.set_value();
	EXPECT_FALSE(locked.get());
	status_t exitValue = -1;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(deletedOn.load(), thread);
}

TEST(Looper, QuitOnALooperThatNeverRanDeletesIt)
{
	MessageLog log;
	std::atomic<thread_id> deletedOn{0};
	auto* looper = new LoggingLooper(log, &deletedOn);
	BMessenger messenger(nullptr, looper);
	looper->Quit();
	EXPECT_EQ(deletedOn.load(), find_thread(nullptr));
	EXPECT_FALSE(messenger.IsValid());
}

TEST(Looper, SendersRacingAQuitNeverReachFreedMemory)
{
	for (int round = 0; round < 20; round++) {
		MessageLog log;
		auto* looper = new LoggingLooper(log);
		auto* handler = new LoggingHandler(log);
		looper->AddHandler(handler);
		BMessenger toHandler(handler);
		thread_id thread = looper->Run();
		std::atomic<bool> bad{false};
		std::vector<std::thread> senders;
		for (int s = 0; s < 4; s++) {
			senders.emplace_back([&] {
				for (int i = 0; i < 200; i++) {
					status_t status = toHandler.SendMessage('race');
					if (status != B_OK && status != B_BAD_PORT_ID)
						bad = true;
				}
			});
		}
		BMessenger(nullptr, looper).SendMessage(B_QUIT_REQUESTED);
		for (std::thread& sender : senders)
			sender.join();
		EXPECT_FALSE(bad.load());
		status_t ignored;
		EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
		EXPECT_EQ(toHandler.SendMessage('late'), B_BAD_PORT_ID);
	}
}

TEST(Application, IsReachedThroughBeAppAndNeverRuns)
{
	EXPECT_EQ(be_app, nullptr);
	new BApplication("application/addon.Kaltro");
	ASSERT_NE(be_app, nullptr);
	EXPECT_STREQ(be_app->Signature(), "application/addon.Kaltro");
	EXPECT_EQ(be_app->Run(), B_UNSUPPORTED);
	delete be_app;
	EXPECT_EQ(be_app, nullptr);
}

}	// namespace

namespace {

// Held until the test lets it go, then ends with its exit value, by
// returning or through exit_thread from further down its stack.
struct Gate {
	std::shared_future<void> open;
	status_t value;
	bool byExitThread;
	std::atomic<bool> unwound{false};
};

void EndThroughExitThread(Gate& gate)
{
	struct NoteUnwound {
		std::atomic<bool>& unwound;
		~NoteUnwound() { unwound = true; }
	} note{gate.unwound};
	exit_thread(gate.value);
}

status_t GatedThread(void* data)
{
	auto& gate = *static_cast<Gate*>(data);
	gate.open.wait();
	if (gate.byExitThread)
		EndThroughExitThread(gate);
	return gate.value;
}

}	// namespace

TEST(Thread, EveryWaiterGetsTheExitValueWhileItRunsAndOnceItHasEnded)
{
	for (bool byExitThread : {false, true}) {
		SCOPED_TRACE(byExitThread ? "exit_thread" : "returned");
		std::promise<void> release;
		Gate gate{release.get_future().share(), byExitThread ? -5 : 7, byExitThread};
		thread_id thread = spawn_thread(GatedThread, "gated", B_NORMAL_PRIORITY, &gate);
		ASSERT_GT(thread, 0);
		ASSERT_EQ(resume_thread(thread), B_OK);
		std::vector<std::future<std::pair<status_t, status_t>>> early;
		for (int i = 0; i < 3; i++) {
			early.push_back(std::async(std::launch::async, [thread] {
				status_t value = 0;
				status_t result = wait_for_thread(thread, &value);
				return std::make_pair(result, value);
			}));
		}
		release.set_value();
		for (auto& waiter : early)
			EXPECT_EQ(waiter.get(), std::make_pair(status_t(B_OK), gate.value));
		status_t late = 0;
		EXPECT_EQ(wait_for_thread(thread, &late), B_OK);
		EXPECT_EQ(late, gate.value);
		EXPECT_EQ(gate.unwound.load(), byExitThread);
	}
}

TEST(Thread, WaitingForAThreadThatNeverRanOrNeverWasFails)
{
	Gate gate{std::shared_future<void>(), B_OK, false};
	thread_id notResumed = spawn_thread(GatedThread, "never", B_NORMAL_PRIORITY, &gate);
	status_t value = 1;
	EXPECT_EQ(wait_for_thread(notResumed, &value), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(notResumed + 1000000, &value), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(find_thread(nullptr), &value), B_BAD_THREAD_ID);
	EXPECT_EQ(value, 1);
}

// ps -T, top -H and a debugger's thread list tell threads by the name
// spawn_thread was given, cut to the 15 bytes the kernel keeps.
TEST(Thread, RunsUnderTheNameItWasSpawnedWith)
{
	struct Case {
		const char* given;
		const char* shown;
	};
	for (const Case& test : {Case{"Kaltro", "Kaltro"}, Case{"a name of twenty bytes", "a name of twent"}}) {
		SCOPED_TRACE(test.given);
		char shown[32] = {};
		thread_id thread = spawn_thread(
			[](void* out) -> status_t {
				return pthread_getname_np(pthread_self(), static_cast<char*>(out), 32) == 0 ? B_OK : B_ERROR;
			},
			test.given, B_NORMAL_PRIORITY, shown);
		ASSERT_GT(thread, 0);
		ASSERT_EQ(resume_thread(thread), B_OK);
		status_t value = B_ERROR;
		ASSERT_EQ(wait_for_thread(thread, &value), B_OK);
		EXPECT_EQ(value, B_OK);
		EXPECT_STREQ(shown, test.shown);
	}
}
