// A labelled box to tick: its value is B_CONTROL_ON or B_CONTROL_OFF (off
// at first). Sends its message on every change the user makes.
#pragma once

#include "Control.h"

class BCheckBox : public BControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

protected:
	void FillState(display::ViewState& state) const override;
};
