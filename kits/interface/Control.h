// A view the user operates: it has a label and a value and sends its
// message to its target when used. Without a target set, the message goes
// to the control's window.
#pragma once

#include <string>

#include "Invoker.h"
#include "View.h"

class BControl : public BView, public BInvoker {
public:
	// Takes the message.
	BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
		uint32 flags);

	int32 Value() const { return fValue; }
	virtual void SetValue(int32 value);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetLabel(const char* label);
	bool IsEnabled() const { return fEnabled; }
	virtual void SetEnabled(bool enabled);

	// Sends a copy of message (or of the control's own) with "when" (int64,
	// microseconds) and "source" (pointer to the control) added.
	status_t Invoke(BMessage* message = nullptr) override;

protected:
	void FillState(display::ViewState& state) const override;
	// A value the user chose on the display; subclasses handle their own
	// events and pass the rest on to this.
	void DisplayEventReceived(BMessage* event) override;

private:
	// The user set the value on the display; the display shows it already.
	void ValueChosen(int32 value);

	std::string fLabel;
	int32 fValue = B_CONTROL_OFF;
	bool fEnabled = true;
};
