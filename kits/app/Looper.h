// A message loop on a thread of its own. Messages are handled one at a time,
// in the order they were posted, each by its target handler, while the loop
// thread holds the looper's lock.
//
// Thread rules: PostMessage, Thread, Lock, Unlock and IsLocked are safe from
// any thread while the looper exists. Everything else is for the loop
// thread, or for a thread that holds the lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Handler.h"
#include "OS.h"

class LooperPort;

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr);
	// Only through Quit (or by whoever made a looper that never ran): drops
	// queued messages; messengers to it become invalid.
	~BLooper() override;

	// Starts the loop thread; gives its id. A second call gives the same id.
	virtual thread_id Run();

	// On the loop thread: ends the loop, deletes the looper and ends the
	// thread; it does not come back (it unwinds the thread's stack, so never
	// call it from a destructor, and a catch (...) around it must rethrow:
	// one that swallows the unwind aborts the process). From any other thread: asks the loop to
	// end and waits until the thread has ended (the lock is given up while
	// waiting, taken first if the caller does not hold it); the looper is
	// gone when Quit returns. A looper that never ran is deleted at once.
	virtual void Quit();

	// Asked before a quit request is granted; true grants it.
	virtual bool QuitRequested();

	// Hands each message to its handler: B_QUIT_REQUESTED for the looper
	// itself goes to QuitRequested (then Quit), anything else to the
	// handler's MessageReceived. The looper deletes the message afterwards.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	// Recursive. Blocks while another thread holds it. False when the
	// looper went away while the caller waited: it must not be touched.
	[[nodiscard]] bool Lock();
	void Unlock();
	// True when the calling thread holds the lock.
	bool IsLocked() const;

	// The loop thread; before Run has started it, a negative value: the
	// failure of the last Run, if there was one.
	thread_id Thread() const { return fThread.load(); }

	// Queues a copy of the message for handler (which must be in this
	// looper), or for the preferred handler when null. B_OK,
	// B_MISMATCHED_VALUES for a handler of another looper, B_BAD_PORT_ID
	// when the looper is quitting.
	status_t PostMessage(BMessage* message, BHandler* handler = nullptr);
	status_t PostMessage(uint32 command, BHandler* handler = nullptr);

	// A handler leaves its previous looper first.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;

	// Where messages without a handler go: the looper itself unless set.
	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler);

private:
	friend class BMessenger;

	// On the loop thread, around the handling of each message. A handling
	// that quits the looper has no end.
	virtual void HandlingStarts() {}
	virtual void HandlingEnds() {}

	static status_t LoopThread(void* looper);
	[[noreturn]] void Loop();
	[[noreturn]] void QuitOnLoopThread();
	BHandler* TargetFor(int32 handlerToken) const;

	std::shared_ptr<LooperPort> fPort;
	const int32 fPortToken;
	std::atomic<thread_id> fThread{-1};
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred = nullptr;
};
