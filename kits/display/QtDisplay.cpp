#include "QtDisplay.h"

#include <QApplication>
#include <QPixmapCache>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "DisplayBackend.h"
#include "PlatformProbe.h"
#include "QtAlert.h"
#include "QtSavePanel.h"
#include "QtWindow.h"
#include "RequestQueue.h"

namespace display {

namespace {

QtMessageHandler sQtHandler = nullptr;
std::atomic<bool> sApplicationMade{false};

// Qt warns that its application object lives off the main thread, which
// here is by design. Everything else goes on as Qt would print it.
void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
	if (type == QtWarningMsg && message.contains(QLatin1String("was not created in the main() thread")))
		return;
	// Qt aborts when no platform it tries will start; the probe foresees
	// most such cases, and the rest (a plugin that is there but does not
	// load, a device that will not open) end as a missing display does.
	if (type == QtFatalMsg && !sApplicationMade) {
		const char* requested = std::getenv("QT_QPA_PLATFORM");
		std::string which = requested != nullptr && requested[0] != '\0'
			? std::string(" for QT_QPA_PLATFORM=\"") + requested + "\"" : std::string();
		std::fprintf(stderr, "%s: cannot open a display: Qt could not start a platform plugin%s\n",
			program_invocation_short_name, which.c_str());
		std::_Exit(1);
	}
	if (sQtHandler != nullptr)
		sQtHandler(type, context, message);
	else
		std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Loads fontconfig's configuration and font list into its caches.
void WarmUpFontConfiguration()
{
	if (!FcInit())
		return;
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
	if (pattern != nullptr && properties != nullptr) {
		if (FcFontSet* fonts = FcFontList(nullptr, pattern, properties))
			FcFontSetDestroy(fonts);
	}
	if (properties != nullptr)
		FcObjectSetDestroy(properties);
	if (pattern != nullptr)
		FcPatternDestroy(pattern);
}

}	// namespace

QtDisplay* QtDisplay::Start()
{
	auto* display = new QtDisplay;
	display->fThread = std::thread([display] { display->Run(); });
	{
		std::unique_lock guard(display->fStateLock);
		display->fStateChanged.wait(guard, [display] { return display->fStarted; });
	}
	return display;
}

void QtDisplay::Run()
{
	fThreadId = std::this_thread::get_id();
	// Named, so that a stack dump or "top -H" tells it from the loopers.
	pthread_setname_np(pthread_self(), kThreadName);
	sQtHandler = qInstallMessageHandler(FilterQtMessage);
	QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
	static int argc = 1;
	static char* argv[] = {program_invocation_name, nullptr};
	// Reading the font configuration is a good part of the first window's
	// cost; it goes on beside Qt's own start and is done before Qt needs it.
	std::thread fontWarmUp(WarmUpFontConfiguration);
	auto* application = new QApplication(argc, argv);
	sApplicationMade = true;
	fontWarmUp.join();
	application->setQuitOnLastWindowClosed(false);
	// Qt's pixmap cache is a static that goes at exit on the main thread,
	// which cannot stop the flush timer this thread would start for it.
	// Given no room, it never starts one; our few widgets need no cache.
	QPixmapCache::setCacheLimit(0);
	// Never deleted: other threads may still call Push(), which only
	// answers false once the queue is closed.
	fQueue = new RequestQueue;
	{
		std::lock_guard guard(fStateLock);
		fStarted = true;
	}
	fStateChanged.notify_all();

	application->exec();
	// The widgets go first, and with them the events Qt posted to them and
	// had not delivered yet; then whatever else is left.
	DeleteWidgets();
	QCoreApplication::sendPostedEvents();
	delete application;
	{
		std::lock_guard guard(fStateLock);
		fEnded = true;
	}
	fStateChanged.notify_all();
}

bool QtDisplay::Stop(std::chrono::milliseconds within)
{
	std::unique_lock guard(fStateLock);
	if (IsDisplayThread())
		return false;
	if (fStopping)
		return fJoined;
	fStopping = true;
	// Every request queued before the close runs before the quit. exit(),
	// not quit(): quit() first asks each window to close, and ours refuse
	// until the kits decide.
	fQueue->CloseAndThen([] { QCoreApplication::exit(0); });
	if (!fStateChanged.wait_for(guard, within, [this] { return fEnded; }))
		return false;
	// It has nothing left to do but return.
	fThread.join();
	fJoined = true;
	return true;
}

void QtDisplay::DeleteWidgets()
{
	for (auto& [id, window] : fWindows)
		delete window;
	fWindows.clear();
	for (auto& [id, panel] : fPanels)
		delete panel;
	fPanels.clear();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	// Each alert still up answers its caller as it goes.
	for (QWidget* widget : QApplication::topLevelWidgets()) {
		if (auto* alert = qobject_cast<QtAlert*>(widget))
			delete alert;
	}
}

bool QtDisplay::Post(std::function<void()> request)
{
	return fQueue->Push(std::move(request));
}

bool QtDisplay::IsDisplayThread() const { return std::this_thread::get_id() == fThreadId; }

int32 QtDisplay::RunAlert(const AlertRequest& alert)
{
	int32 last = std::max(0, static_cast<int32>(alert.buttons.size()) - 1);
	// The display thread must never block.
	if (IsDisplayThread())
		return last;
	auto answer = std::make_shared<std::promise<int32>>();
	std::future<int32> pressed = answer->get_future();
	bool queued = Post([alert, answer] {
		auto* box = new QtAlert(alert, [answer](int32 button) { answer->set_value(button); });
		box->show();
		box->raise();
		box->activateWindow();
	});
	return queued ? pressed.get() : last;
}

void QtDisplay::WithWindow(ObjectId id, std::function<void(QtWindow&)> action)
{
	auto found = fWindows.find(id);
	if (found != fWindows.end())
		action(*found->second);
}

void QtDisplay::CreateWindow(const WindowState& window, const BMessenger& events)
{
	Post([this, window, events] {
		if (fWindows.count(window.id) == 0)
			fWindows[window.id] = new QtWindow(window, events);
	});
}

void QtDisplay::UpdateWindow(const WindowState& window)
{
	Post([this, window] { WithWindow(window.id, [&](QtWindow& qt) { qt.Update(window); }); });
}

void QtDisplay::SetView(ObjectId window, const ViewState& view)
{
	Post([this, window, view] { WithWindow(window, [&](QtWindow& qt) { qt.SetView(view); }); });
}

void QtDisplay::RemoveView(ObjectId window, ObjectId view)
{
	Post([this, window, view] { WithWindow(window, [&](QtWindow& qt) { qt.RemoveView(view); }); });
}

void QtDisplay::ShowWindow(ObjectId window)
{
	Post([this, window] {
		WithWindow(window, [](QtWindow& qt) {
			qt.show();
			qt.raise();
			qt.activateWindow();
		});
	});
}

void QtDisplay::HideWindow(ObjectId window)
{
	Post([this, window] { WithWindow(window, [](QtWindow& qt) { qt.hide(); }); });
}

void QtDisplay::DestroyWindow(ObjectId window)
{
	Post([this, window] {
		auto found = fWindows.find(window);
		if (found == fWindows.end())
			return;
		delete found->second;
		fWindows.erase(found);
	});
}

void QtDisplay::ShowSavePanel(const SavePanelRequest& panel)
{
	Post([this, panel] {
		QtSavePanel*& qt = fPanels[panel.id];
		if (qt == nullptr)
			qt = new QtSavePanel(panel);
		qt->Present(panel);
	});
}

void QtDisplay::DestroySavePanel(ObjectId panel)
{
	Post([this, panel] {
		auto found = fPanels.find(panel);
		if (found == fPanels.end())
			return;
		found->second->Retire();
		fPanels.erase(found);
	});
}

void QtDisplay::WatchHandling(ObjectId window, const std::shared_ptr<HandlingClock>& clock)
{
	Post([this, window, clock] { WithWindow(window, [&](QtWindow& qt) { qt.WatchHandling(clock); }); });
}

}	// namespace display

extern "C" __attribute__((visibility("default"))) const display::Backend* kaltro_display_backend()
{
	static display::QtDisplay* started = nullptr;
	static const display::Backend backend{
		[](std::string* whyNot) { return display::DisplayPossible(whyNot); },
		[]() -> display::Display* {
			started = display::QtDisplay::Start();
			// Qt holds its own connection now.
			display::ReleaseProbeConnection();
			return started;
		},
		[](std::chrono::milliseconds within) { return started->Stop(within); },
	};
	return &backend;
}
