#include "Messenger.h"

#include <memory>

#include "Looper.h"
#include "LooperPort.h"
#include "TokenSpace.h"

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		const BLooper* owner = handler->Looper();
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fLooperToken = owner->fPortToken;
			fHandlerToken = handler->fToken;
		}
	} else if (looper != nullptr) {
		fLooperToken = looper->fPortToken;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const
{
	std::shared_ptr<LooperPort> port = token_space::PortFor(fLooperToken);
	return port != nullptr && port->IsOpen();
}

status_t BMessenger::SendMessage(const BMessage* message, BHandler*) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (fLooperToken < 0)
		return B_BAD_HANDLER;
	std::shared_ptr<LooperPort> port = token_space::PortFor(fLooperToken);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return port->Post(std::make_unique<BMessage>(*message), fHandlerToken);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}
