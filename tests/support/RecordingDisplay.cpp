#include "RecordingDisplay.h"

#include "Message.h"

namespace testing_support {

using display::ObjectId;

RecordingDisplay::RecordingDisplay() { display::Install(this); }

RecordingDisplay::~RecordingDisplay()
{
	{
		// Let any caller still blocked in an alert go.
		std::lock_guard guard(fLock);
		fHold = false;
		for (int32& answer : fAnswers) {
			if (answer < 0)
				answer = 0;
		}
		fChanged.notify_all();
	}
	display::Install(nullptr);
}

void RecordingDisplay::HoldAlerts(bool hold)
{
	std::lock_guard guard(fLock);
	fHold = hold;
}

bool RecordingDisplay::WaitForAlerts(size_t count, std::chrono::milliseconds timeout)
{
	std::unique_lock guard(fLock);
	return fChanged.wait_for(guard, timeout, [&] { return fAlerts.size() >= count; });
}

void RecordingDisplay::Dismiss(int32 button)
{
	std::lock_guard guard(fLock);
	while (fNextToDismiss < fAnswers.size() && fAnswers[fNextToDismiss] >= 0)
		fNextToDismiss++;
	if (fNextToDismiss < fAnswers.size())
		fAnswers[fNextToDismiss++] = button;
	fChanged.notify_all();
}

std::vector<display::AlertRequest> RecordingDisplay::Alerts() const
{
	std::lock_guard guard(fLock);
	return fAlerts;
}

std::vector<std::string> RecordingDisplay::Log() const
{
	std::lock_guard guard(fLock);
	return fLog;
}

display::ViewState RecordingDisplay::ViewNamed(const std::string& name) const
{
	std::lock_guard guard(fLock);
	for (const auto& [id, view] : fViews) {
		if (view.name == name)
			return view;
	}
	return {};
}

display::WindowState RecordingDisplay::Window(ObjectId id) const
{
	std::lock_guard guard(fLock);
	auto it = fWindows.find(id);
	return it == fWindows.end() ? display::WindowState{} : it->second.state;
}

std::vector<ObjectId> RecordingDisplay::Windows() const
{
	std::lock_guard guard(fLock);
	std::vector<ObjectId> ids;
	for (const auto& [id, window] : fWindows)
		ids.push_back(id);
	return ids;
}

bool RecordingDisplay::IsShown(ObjectId window) const
{
	std::lock_guard guard(fLock);
	auto it = fWindows.find(window);
	return it != fWindows.end() && it->second.shown;
}

int32 RecordingDisplay::HandlingWatches(ObjectId window) const
{
	std::lock_guard guard(fLock);
	auto it = fWindows.find(window);
	return it != fWindows.end() ? it->second.watches : 0;
}

std::shared_ptr<display::HandlingClock> RecordingDisplay::Clock(ObjectId window) const
{
	std::lock_guard guard(fLock);
	auto it = fWindows.find(window);
	return it != fWindows.end() ? it->second.clock : nullptr;
}

std::vector<display::SavePanelRequest> RecordingDisplay::SavePanelShows() const
{
	std::lock_guard guard(fLock);
	return fPanelShows;
}

status_t RecordingDisplay::Post(ObjectId window, const BMessage& event) const
{
	BMessenger events;
	{
		std::lock_guard guard(fLock);
		auto it = fWindows.find(window);
		if (it == fWindows.end())
			return B_BAD_VALUE;
		events = it->second.events;
	}
	return events.SendMessage(&event);
}

int32 RecordingDisplay::RunAlert(const display::AlertRequest& alert)
{
	std::unique_lock guard(fLock);
	fAlerts.push_back(alert);
	fLog.push_back("Alert " + alert.title);
	fChanged.notify_all();
	if (!fHold)
		return 0;
	size_t slot = fAnswers.size();
	fAnswers.push_back(-1);
	fChanged.wait(guard, [&] { return fAnswers[slot] >= 0; });
	return fAnswers[slot];
}

void RecordingDisplay::CreateWindow(const display::WindowState& window, const BMessenger& events)
{
	std::lock_guard guard(fLock);
	fWindows[window.id] = WindowRecord{window, events, false, 0, nullptr};
	fLog.push_back("CreateWindow " + std::to_string(window.id) + " " + window.title);
}

void RecordingDisplay::UpdateWindow(const display::WindowState& window)
{
	std::lock_guard guard(fLock);
	fWindows[window.id].state = window;
	fLog.push_back("UpdateWindow " + std::to_string(window.id));
}

void RecordingDisplay::SetView(ObjectId window, const display::ViewState& view)
{
	std::lock_guard guard(fLock);
	fViews[view.id] = view;
	fLog.push_back("SetView " + std::to_string(window) + " " + view.name);
}

void RecordingDisplay::RemoveView(ObjectId window, ObjectId view)
{
	std::lock_guard guard(fLock);
	fLog.push_back("RemoveView " + std::to_string(window) + " " + fViews[view].name);
	fViews.erase(view);
}

void RecordingDisplay::ShowWindow(ObjectId window)
{
	std::lock_guard guard(fLock);
	fWindows[window].shown = true;
	fLog.push_back("ShowWindow " + std::to_string(window));
}

void RecordingDisplay::HideWindow(ObjectId window)
{
	std::lock_guard guard(fLock);
	fWindows[window].shown = false;
	fLog.push_back("HideWindow " + std::to_string(window));
}

void RecordingDisplay::DestroyWindow(ObjectId window)
{
	std::lock_guard guard(fLock);
	fWindows.erase(window);
	fLog.push_back("DestroyWindow " + std::to_string(window));
}

void RecordingDisplay::ShowSavePanel(const display::SavePanelRequest& panel)
{
	std::lock_guard guard(fLock);
	fPanelShows.push_back(panel);
	fLog.push_back("ShowSavePanel " + std::to_string(panel.id) + " " + panel.startDirectory);
}

void RecordingDisplay::DestroySavePanel(ObjectId panel)
{
	std::lock_guard guard(fLock);
	fLog.push_back("DestroySavePanel " + std::to_string(panel));
}

void RecordingDisplay::WatchHandling(ObjectId window, const std::shared_ptr<display::HandlingClock>& clock)
{
	std::lock_guard guard(fLock);
	auto it = fWindows.find(window);
	if (it == fWindows.end())
		return;
	it->second.watches++;
	it->second.clock = clock;
	fChanged.notify_all();
}

}	// namespace testing_support
