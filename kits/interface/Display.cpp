#include "Display.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "DisplayBackend.h"

namespace display {

namespace {

std::mutex sLock;
Display* sInstalled = nullptr;
const Backend* sBackend = nullptr;
// Why the display library could not be loaded, once it has been tried.
std::string sLoadFailure;
bool sLoadTried = false;
Display* sStarted = nullptr;
// The program's Session is alive.
bool sInSession = false;
// Available() found a display: the probe's connection still holds the
// server, so the display can start without asking again.
bool sFoundPossible = false;
std::atomic<ObjectId> sNextId{1};

[[noreturn]] void Fail(const std::string& why)
{
	std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
	std::_Exit(1);
}

// The display library lies beside this library, wherever both were
// installed or built.
std::string DisplayLibraryPath()
{
	Dl_info info;
	if (dladdr(&sLock, &info) == 0 || info.dli_fname == nullptr)
		return KALTRO_DISPLAY_LIBRARY;
	std::string kits = info.dli_fname;
	size_t slash = kits.rfind('/');
	return slash == std::string::npos ? KALTRO_DISPLAY_LIBRARY : kits.substr(0, slash + 1) + KALTRO_DISPLAY_LIBRARY;
}

const Backend* LoadBackend(std::string* whyNot)
{
	std::string path = DisplayLibraryPath();
	// Never unloaded: its thread and its statics live to the end. Bound
	// lazily, as a program's own libraries are: binding all of Qt's names
	// now would delay the first window. It was linked with every name
	// resolved, so none is missing.
	void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
	if (library == nullptr) {
		const char* why = dlerror();
		*whyNot = why != nullptr ? why : path;
		return nullptr;
	}
	auto entry = reinterpret_cast<kaltro_display_entry>(dlsym(library, KALTRO_DISPLAY_ENTRY));
	const Backend* backend = entry != nullptr ? entry() : nullptr;
	if (backend == nullptr)
		*whyNot = path + " has no " KALTRO_DISPLAY_ENTRY;
	return backend;
}

// The display library's entry, loaded on the first call; null, with why,
// if it cannot be.
const Backend* LoadedBackend(std::string* whyNot)
{
	if (!sLoadTried) {
		sLoadTried = true;
		sBackend = LoadBackend(&sLoadFailure);
	}
	if (sBackend == nullptr)
		*whyNot = sLoadFailure;
	return sBackend;
}

}	// namespace

Display::~Display() = default;

void Display::WatchHandling(ObjectId, const std::shared_ptr<HandlingClock>&) {}

bool HandlingClock::Begin()
{
	// Never 0, which means idle.
	fStarted = std::max<Clock::rep>(1, Clock::now().time_since_epoch().count());
	return !fWatched.load() && !fWatched.exchange(true);
}

bool HandlingClock::End()
{
	fStarted = 0;
	return fBusyShown.load() && fBusyShown.exchange(false);
}

HandlingClock::Clock::time_point HandlingClock::Started() const
{
	Clock::rep started = fStarted.load();
	return started == 0 ? Clock::time_point() : Clock::time_point(Clock::duration(started));
}

bool HandlingClock::BusyShown(Clock::time_point started)
{
	fBusyShown = true;
	return Started() == started;
}

void HandlingClock::NormalShown() { fBusyShown = false; }

bool HandlingClock::StopWatching()
{
	fWatched = false;
	if (fStarted.load() == 0)
		return true;
	// A handling began: whoever sets the flag again watches it. If the
	// window's thread did, it has asked the display to look.
	return fWatched.exchange(true);
}

ObjectId NewObjectId() { return sNextId++; }

Display& Get()
{
	std::lock_guard guard(sLock);
	if (sInstalled != nullptr)
		return *sInstalled;
	if (sStarted == nullptr) {
		// Nothing would end the display thread before exit tears Qt down.
		if (!sInSession)
			Fail("the display was asked for outside a display session");
		std::string whyNot;
		const Backend* backend = LoadedBackend(&whyNot);
		if (backend == nullptr)
			Fail("cannot load the display: " + whyNot);
		if (!sFoundPossible && !backend->possible(&whyNot))
			Fail("cannot open a display: " + whyNot);
		sStarted = backend->start();
	}
	return *sStarted;
}

Session::Session()
{
	std::lock_guard guard(sLock);
	if (sInSession)
		Fail("a second display session");
	sInSession = true;
}

Session::~Session() { End(); }

void Session::End()
{
	if (fEnded)
		return;
	fEnded = true;
	const Backend* backend;
	{
		std::lock_guard guard(sLock);
		sInSession = false;
		backend = sStarted != nullptr ? sBackend : nullptr;
	}
	if (backend == nullptr || backend->stop(kDisplayEndsWithin))
		return;
	// Joining it could wait forever, and exit would destroy what it
	// still runs on: end here, without exit's teardown.
	std::fprintf(stderr, "%s: the display thread did not end within %lld s\n", program_invocation_short_name,
		static_cast<long long>(kDisplayEndsWithin.count()));
	std::fflush(nullptr);
	std::_Exit(1);
}

void Install(Display* display)
{
	std::lock_guard guard(sLock);
	sInstalled = display;
}

bool Available(std::string* whyNot)
{
	std::lock_guard guard(sLock);
	if (sInstalled != nullptr || sStarted != nullptr)
		return true;
	std::string reason;
	const Backend* backend = LoadedBackend(&reason);
	// Get() says why it cannot load the library, as it did without asking.
	if (backend == nullptr)
		return true;
	bool possible = backend->possible(&reason);
	if (!possible && whyNot != nullptr)
		*whyNot = reason;
	sFoundPossible = possible;
	return possible;
}

}	// namespace display
