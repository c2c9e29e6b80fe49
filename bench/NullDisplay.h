// A display that draws nothing and counts the alerts it is asked to show,
// answering each at once; enough for code that may alert but opens no window.
#pragma once

#include <atomic>

#include "Display.h"

class NullDisplay : public display::Display {
public:
	NullDisplay();				// installs itself
	~NullDisplay() override;	// uninstalls itself

	int Alerts() const { return fAlerts; }

	int32 RunAlert(const display::AlertRequest& alert) override;
	void CreateWindow(const display::WindowState&, const BMessenger&) override {}
	void UpdateWindow(const display::WindowState&) override {}
	void SetView(display::ObjectId, const display::ViewState&) override {}
	void RemoveView(display::ObjectId, display::ObjectId) override {}
	void ShowWindow(display::ObjectId) override {}
	void HideWindow(display::ObjectId) override {}
	void DestroyWindow(display::ObjectId) override {}
	void ShowSavePanel(const display::SavePanelRequest&) override {}
	void DestroySavePanel(display::ObjectId) override {}

private:
	std::atomic<int> fAlerts{0};
};
