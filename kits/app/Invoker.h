// Sends a message to a target when something happens: a control when it is
// used. Owns its message.
#pragma once

#include <memory>

#include "Message.h"
#include "Messenger.h"

class BInvoker {
public:
	BInvoker();
	// Takes the message; the target as SetTarget would take it.
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;
	virtual ~BInvoker();

	// Takes the message and deletes the one held before; null clears it.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage.get(); }
	uint32 Command() const { return fMessage ? fMessage->what : 0; }

	// A handler without a looper targets the handler in the looper it is
	// in now, which it must be (else B_BAD_HANDLER and no target). A
	// looper without a handler targets the looper's preferred handler.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	BMessenger Messenger() const { return fMessenger; }

	// Sends a copy of message, or of the invoker's own when null.
	// B_BAD_VALUE when there is neither; otherwise what sending gives.
	virtual status_t Invoke(BMessage* message = nullptr);

private:
	std::unique_ptr<BMessage> fMessage;
	BMessenger fMessenger;
};
