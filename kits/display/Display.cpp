#include "Display.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "QtDisplayFactory.h"

namespace display {

namespace {
std::mutex sLock;
Display* sInstalled = nullptr;
Display* sQt = nullptr;
std::atomic<ObjectId> sNextId{1};
}	// namespace

Display::~Display() = default;

ObjectId NewObjectId() { return sNextId++; }

Display& Get()
{
	std::lock_guard guard(sLock);
	if (sInstalled != nullptr)
		return *sInstalled;
	if (sQt == nullptr) {
		std::string whyNot;
		if (!QtDisplayPossible(&whyNot)) {
			std::fprintf(stderr, "%s: cannot open a display: %s\n", program_invocation_short_name, whyNot.c_str());
			std::_Exit(1);
		}
		sQt = StartQtDisplay();
	}
	return *sQt;
}

void Shutdown()
{
	std::lock_guard guard(sLock);
	if (sQt != nullptr)
		StopQtDisplay();
}

void Install(Display* display)
{
	std::lock_guard guard(sLock);
	sInstalled = display;
}

bool Available(std::string* whyNot)
{
	std::lock_guard guard(sLock);
	if (sInstalled != nullptr || sQt != nullptr)
		return true;
	std::string reason;
	bool possible = QtDisplayPossible(&reason);
	if (!possible && whyNot != nullptr)
		*whyNot = reason;
	return possible;
}

}	// namespace display
