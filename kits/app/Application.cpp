#include "Application.h"

BApplication* be_app = nullptr;

BApplication::BApplication(const char* signature)
	:
	BLooper("application"),
	fSignature(signature != nullptr ? signature : "")
{
	be_app = this;
}

BApplication::~BApplication()
{
	if (be_app == this)
		be_app = nullptr;
}

thread_id BApplication::Run() { return B_UNSUPPORTED; }
