// The display drawn with Qt Widgets. One display thread owns the
// QApplication and every widget; it runs requests queued from any thread,
// in order, and never runs add-on code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Display.h"

class QApplication;

namespace display {

class QtAlert;
class QtSavePanel;
class QtWindow;
class RequestQueue;

class QtDisplay final : public Display {
public:
	// The display thread's name, as ps -T and gdb show it.
	static constexpr const char* kThreadName = "display";

	// Starts the display thread; returns once its QApplication exists.
	// At most once per process.
	static QtDisplay* Start();
	// Deletes every widget and ends the display thread, waiting at most
	// within for it to end; true once it has ended and been joined. Any
	// thread but the display's (which gets false); later calls give the
	// first one's answer.
	bool Stop(std::chrono::milliseconds within);

	// Any thread: runs the request on the display thread after every
	// request made before it. False, and nothing runs, once the display
	// has stopped.
	bool Post(std::function<void()> request);
	bool IsDisplayThread() const;

	int32 RunAlert(const AlertRequest& alert) override;
	void CreateWindow(const WindowState& window, const BMessenger& events) override;
	void UpdateWindow(const WindowState& window) override;
	void SetView(ObjectId window, const ViewState& view) override;
	void RemoveView(ObjectId window, ObjectId view) override;
	void ShowWindow(ObjectId window) override;
	void HideWindow(ObjectId window) override;
	void DestroyWindow(ObjectId window) override;
	void ShowSavePanel(const SavePanelRequest& panel) override;
	void DestroySavePanel(ObjectId panel) override;
	void WatchHandling(ObjectId window, const std::shared_ptr<HandlingClock>& clock) override;

private:
	QtDisplay() = default;

	void Run();
	void DeleteWidgets();
	// Display thread: runs action on the window if it still exists.
	void WithWindow(ObjectId id, std::function<void(QtWindow&)> action);

	std::thread fThread;
	std::thread::id fThreadId;
	RequestQueue* fQueue = nullptr;
	std::mutex fStateLock;
	std::condition_variable fStateChanged;
	bool fStarted = false;
	bool fStopping = false;
	bool fEnded = false;
	bool fJoined = false;

	// Display thread only.
	std::map<ObjectId, QtWindow*> fWindows;
	std::map<ObjectId, QtSavePanel*> fPanels;
};

}	// namespace display
