#include "Looper.h"

#include <algorithm>

#include "AppDefs.h"
#include "LooperPort.h"
#include "TokenSpace.h"

BLooper::BLooper(const char* name)
	:
	BHandler(name),
	fPort(std::make_shared<LooperPort>()),
	fPortToken(token_space::AddPort(fPort))
{
	AddHandler(this);
}

BLooper::~BLooper()
{
	fPort->Close();
	token_space::RemovePort(fPortToken);
	for (BHandler* handler : fHandlers) {
		handler->fLooper = nullptr;
		token_space::SetHandlerLooper(handler->fToken, -1);
	}
	fHandlers.clear();
}

thread_id BLooper::Run()
{
	if (!Lock())
		return B_BAD_PORT_ID;
	thread_id thread = fThread.load();
	if (thread < 0) {
		thread = spawn_thread(LoopThread, Name() != nullptr ? Name() : "looper", B_DISPLAY_PRIORITY, this);
		// A thread that cannot start (no memory, no more threads) leaves
		// the looper not running; Thread() then tells why.
		if (status_t started = thread >= 0 ? resume_thread(thread) : thread; started != B_OK)
			thread = started;
		fThread = thread;
	}
	Unlock();
	return thread;
}

status_t BLooper::LoopThread(void* looper) { static_cast<BLooper*>(looper)->Loop(); }

void BLooper::Loop()
{
	std::shared_ptr<LooperPort> port = fPort;
	for (;;) {
		LooperPort::Entry entry;
		bool got = port->Next(&entry);
		// Only this thread deletes a running looper: its port stays open.
		if (!port->Lock())
			exit_thread(B_BAD_PORT_ID);
		// A quit asked for by another thread wins over what is queued.
		if (!got || port->QuitIsRequested())
			QuitOnLoopThread();
		if (BHandler* target = TargetFor(entry.handlerToken)) {
			HandlingStarts();
			DispatchMessage(entry.message.get(), target);
			HandlingEnds();
		}
		Unlock();
	}
}

void BLooper::QuitOnLoopThread()
{
	std::shared_ptr<LooperPort> port = fPort;
	delete this;
	port->UnlockAll();
	exit_thread(B_OK);
}

void BLooper::Quit()
{
	if (fThread.load() == find_thread(nullptr)) {
		// As in Loop: the loop thread always gets its own looper's lock.
		if (!fPort->Lock())
			exit_thread(B_BAD_PORT_ID);
		QuitOnLoopThread();
	}
	std::shared_ptr<LooperPort> port = fPort;
	if (!port->IsLockedByCaller() && !port->Lock())
		return;
	thread_id thread = fThread.load();
	if (thread < 0) {
		delete this;
		port->UnlockAll();
		return;
	}
	port->RequestQuit();
	port->UnlockAll();
	status_t ignored;
	wait_for_thread(thread, &ignored);
}

bool BLooper::QuitRequested() { return true; }

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

bool BLooper::Lock()
{
	// The port outlives the looper for as long as this waits, so a looper
	// deleted meanwhile is found out rather than read after it has gone.
	std::shared_ptr<LooperPort> port = fPort;
	return port->Lock();
}

void BLooper::Unlock() { fPort->Unlock(); }

bool BLooper::IsLocked() const { return fPort->IsLockedByCaller(); }

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	int32 handlerToken = -1;
	if (handler != nullptr) {
		if (handler->Looper() != this)
			return B_MISMATCHED_VALUES;
		handlerToken = handler->fToken;
	}
	return fPort->Post(std::make_unique<BMessage>(*message), handlerToken);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler)
{
	BMessage message(command);
	return PostMessage(&message, handler);
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() == this)
		return;
	if (BLooper* previous = handler->Looper())
		previous->RemoveHandler(handler);
	fHandlers.push_back(handler);
	handler->fLooper = this;
	token_space::SetHandlerLooper(handler->fToken, fPortToken);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	// The looper stays its own handler for as long as it lives.
	if (handler == nullptr || handler == this || handler->Looper() != this)
		return false;
	std::erase(fHandlers, handler);
	handler->fLooper = nullptr;
	token_space::SetHandlerLooper(handler->fToken, -1);
	if (fPreferred == handler)
		fPreferred = nullptr;
	return true;
}

int32 BLooper::CountHandlers() const { return static_cast<int32>(fHandlers.size()); }

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return fHandlers[static_cast<size_t>(index)];
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() == this)
		fPreferred = handler;
}

BHandler* BLooper::TargetFor(int32 handlerToken) const
{
	if (handlerToken < 0)
		return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
	return token_space::HandlerIn(handlerToken, fPortToken);
}
