#include "CheckBox.h"

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

void BCheckBox::FillState(display::ViewState& state) const
{
	BControl::FillState(state);
	state.kind = display::ViewKind::CheckBox;
}
