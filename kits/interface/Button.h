// A push button: sends its message when pressed and released.
#pragma once

#include "Control.h"

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

	// The default button of a window is the one Enter would press; a window
	// has at most one.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const { return fIsDefault; }

protected:
	void FillState(display::ViewState& state) const override;
	// Pressed and released on the display.
	void DisplayEventReceived(BMessage* event) override;

private:
	void JoinedWindow() override;

	bool fIsDefault = false;
};
