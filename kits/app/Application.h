// The application object. Kaltro never runs its loop: alerts and windows
// work without it, so Run is refused. Deleting it through be_app is fine.
#pragma once

#include <string>

#include "Looper.h"

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	~BApplication() override;

	// B_UNSUPPORTED: there is no application loop here.
	thread_id Run() override;

	const char* Signature() const { return fSignature.c_str(); }

private:
	std::string fSignature;
};

// The application object while one exists, else null.
extern BApplication* be_app;
