#include "EventRecorder.h"

#include "EntryRef.h"

namespace {
// Kept out of what the recorder received.
enum : uint32 { kFlush = '_flu' };
}

EventRecorder::EventRecorder() : BLooper("event recorder") {}

EventRecorder* EventRecorder::Start()
{
	auto* recorder = new EventRecorder;
	recorder->Run();
	return recorder;
}

BMessenger EventRecorder::Messenger() const { return BMessenger(nullptr, this); }

bool EventRecorder::WaitFor(size_t count, std::chrono::milliseconds timeout)
{
	std::unique_lock guard(fLock);
	return fArrived.wait_for(guard, timeout, [&] { return fMessages.size() >= count; });
}

bool EventRecorder::Flush()
{
	int32 flush = ++fFlushesSent;
	BMessage marker(kFlush);
	marker.AddInt32("flush", flush);
	if (PostMessage(&marker) != B_OK)
		return false;
	std::unique_lock guard(fLock);
	return fArrived.wait_for(guard, std::chrono::seconds(10), [&] { return fFlushesArrived >= flush; });
}

std::vector<BMessage> EventRecorder::Messages() const
{
	std::lock_guard guard(fLock);
	return fMessages;
}

void EventRecorder::Clear()
{
	std::lock_guard guard(fLock);
	fMessages.clear();
}

std::vector<std::string> EventRecorder::Lines() const
{
	std::vector<std::string> lines;
	for (const BMessage& message : Messages())
		lines.push_back(DescribeEvent(message));
	return lines;
}

void EventRecorder::MessageReceived(BMessage* message)
{
	std::lock_guard guard(fLock);
	if (message->what == kFlush)
		message->FindInt32("flush", &fFlushesArrived);
	else
		fMessages.push_back(*message);
	fArrived.notify_all();
}

std::string DescribeEvent(const BMessage& message)
{
	std::string line;
	for (int shift = 24; shift >= 0; shift -= 8)
		line += static_cast<char>((message.what >> shift) & 0xff);
	int64 view;
	if (message.FindInt64("view", &view) == B_OK)
		line += " view=" + std::to_string(view);
	std::string text;
	if (message.FindString("text", &text) == B_OK)
		line += " text=" + text;
	bool focused;
	if (message.FindBool("focused", &focused) == B_OK)
		line += focused ? " focused=true" : " focused=false";
	int32 value;
	if (message.FindInt32("value", &value) == B_OK)
		line += " value=" + std::to_string(value);
	float width, height;
	if (message.FindFloat("width", &width) == B_OK && message.FindFloat("height", &height) == B_OK)
		line += " size=" + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height));
	entry_ref directory;
	if (message.FindRef("directory", &directory) == B_OK)
		line += " directory={" + directory.directory + "," + directory.name + "}";
	std::string name;
	if (message.FindString("name", &name) == B_OK)
		line += " name=" + name;
	return line;
}
