#include "Handler.h"

#include "Looper.h"
#include "TokenSpace.h"

BHandler::BHandler(const char* name) : fToken(token_space::AddHandler(this)) { SetName(name); }

BHandler::~BHandler()
{
	BLooper* looper = fLooper.load();
	if (looper != nullptr && looper != this)
		looper->RemoveHandler(this);
	token_space::RemoveHandler(fToken);
}

void BHandler::MessageReceived(BMessage*) {}

const char* BHandler::Name() const { return fName ? fName->c_str() : nullptr; }

void BHandler::SetName(const char* name)
{
	if (name != nullptr)
		fName = name;
	else
		fName.reset();
}
