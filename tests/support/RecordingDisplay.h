// A display that draws nothing: it records every request and every alert,
// answers alerts itself or lets the test answer them, and lets a test post
// user events to a window as the real display would. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Display.h"

namespace testing_support {

class RecordingDisplay : public display::Display {
public:
	RecordingDisplay();		// installs itself
	~RecordingDisplay() override;	// uninstalls itself

	// Alerts are answered at once with button 0 unless held; held alerts
	// block their caller until Dismiss().
	void HoldAlerts(bool hold);
	// Waits until at least count alerts have been shown (up to timeout).
	bool WaitForAlerts(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
	// Answers the oldest held alert still up.
	void Dismiss(int32 button = 0);
	std::vector<display::AlertRequest> Alerts() const;

	// Requests in order, one line each, such as "SetView 3 ATextControl".
	// Requests to watch a window's handling are kept apart (below).
	std::vector<std::string> Log() const;
	// How often the window asked the display to look at its clock, and
	// the clock it gave (null before the first time). This display never
	// stops watching; a test may play the display's part on the clock.
	int32 HandlingWatches(display::ObjectId window) const;
	std::shared_ptr<display::HandlingClock> Clock(display::ObjectId window) const;
	// The last state given for a view, found by name (empty id if none).
	display::ViewState ViewNamed(const std::string& name) const;
	display::WindowState Window(display::ObjectId id) const;
	std::vector<display::ObjectId> Windows() const;	// created and not destroyed
	bool IsShown(display::ObjectId window) const;
	std::vector<display::SavePanelRequest> SavePanelShows() const;

	// Posts a user event as the display would: to the window's messenger.
	status_t Post(display::ObjectId window, const BMessage& event) const;

	int32 RunAlert(const display::AlertRequest& alert) override;
	void CreateWindow(const display::WindowState& window, const BMessenger& events) override;
	void UpdateWindow(const display::WindowState& window) override;
	void SetView(display::ObjectId window, const display::ViewState& view) override;
	void RemoveView(display::ObjectId window, display::ObjectId view) override;
	void ShowWindow(display::ObjectId window) override;
	void HideWindow(display::ObjectId window) override;
	void DestroyWindow(display::ObjectId window) override;
	void ShowSavePanel(const display::SavePanelRequest& panel) override;
	void DestroySavePanel(display::ObjectId panel) override;
	void WatchHandling(display::ObjectId window, const std::shared_ptr<display::HandlingClock>& clock) override;

private:
	struct WindowRecord {
		display::WindowState state;
		BMessenger events;
		bool shown = false;
		int32 watches = 0;
		std::shared_ptr<display::HandlingClock> clock;
	};

	mutable std::mutex fLock;
	std::condition_variable fChanged;
	bool fHold = false;
	std::vector<display::AlertRequest> fAlerts;
	std::vector<int32> fAnswers;		// one per held alert, -1 while up
	size_t fNextToDismiss = 0;
	std::vector<std::string> fLog;
	std::map<display::ObjectId, WindowRecord> fWindows;
	std::map<display::ObjectId, display::ViewState> fViews;
	std::vector<display::SavePanelRequest> fPanelShows;
};

}	// namespace testing_support
