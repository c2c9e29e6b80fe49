#include <gtest/gtest.h>

#include "Invoker.h"
#include "Looper.h"
#include "MessageLog.h"

namespace {

class CountedMessage : public BMessage {
public:
	CountedMessage(uint32 command, int* deleted) : BMessage(command), fDeleted(deleted) {}
	~CountedMessage() override { ++*fDeleted; }

private:
	int* fDeleted;
};

class LoggingHandler : public BHandler {
public:
	explicit LoggingHandler(MessageLog& log) : fLog(log) {}
	void MessageReceived(BMessage* message) override { fLog.Add({message->what, -1, find_thread(nullptr)}); }

private:
	MessageLog& fLog;
};

TEST(Invoker, OwnsItsMessage)
{
	int deleted = 0;
	{
		BInvoker invoker(new CountedMessage('one', &deleted), nullptr);
		EXPECT_EQ(invoker.Command(), static_cast<uint32>('one'));
		invoker.SetMessage(new CountedMessage('two', &deleted));
		EXPECT_EQ(deleted, 1);
		invoker.SetMessage(invoker.Message());	// the same message stays
		EXPECT_EQ(deleted, 1);
		EXPECT_EQ(invoker.Command(), static_cast<uint32>('two'));
	}
	EXPECT_EQ(deleted, 2);
}

TEST(Invoker, HandlerWithoutLooperTargetsTheHandlersLooper)
{
	MessageLog log;
	auto* looper = new BLooper("target");
	LoggingHandler handler(log);
	BInvoker invoker(new BMessage('invk'), nullptr);
	EXPECT_EQ(invoker.Invoke(), B_BAD_HANDLER);
	EXPECT_EQ(invoker.SetTarget(&handler), B_BAD_HANDLER);
	EXPECT_FALSE(invoker.Messenger().IsValid());

	looper->AddHandler(&handler);
	EXPECT_EQ(invoker.SetTarget(&handler), B_OK);
	EXPECT_EQ(invoker.Messenger(), BMessenger(&handler, looper));
	looper->Run();
	// Each Invoke sends a copy: the invoker's message stays for the next.
	EXPECT_EQ(invoker.Invoke(), B_OK);
	EXPECT_EQ(invoker.Invoke(), B_OK);
	BMessage other('othr');
	EXPECT_EQ(invoker.Invoke(&other), B_OK);
	ASSERT_TRUE(log.WaitFor(3));
	std::vector<Received> entries = log.Entries();
	EXPECT_EQ(entries[0].what, static_cast<uint32>('invk'));
	EXPECT_EQ(entries[1].what, static_cast<uint32>('invk'));
	EXPECT_EQ(entries[2].what, static_cast<uint32>('othr'));
	EXPECT_NE(invoker.Message(), nullptr);

	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&handler);
	looper->Quit();
	BInvoker empty;
	EXPECT_EQ(empty.Invoke(), B_BAD_VALUE);
}

}	// namespace
