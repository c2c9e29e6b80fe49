#include "Button.h"

#include "Window.h"

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
	uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

void BButton::MakeDefault(bool isDefault)
{
	if (isDefault == fIsDefault)
		return;
	fIsDefault = isDefault;
	PushState();
	BWindow* window = Window();
	if (window == nullptr)
		return;
	if (isDefault)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(nullptr);
}

void BButton::FillState(display::ViewState& state) const
{
	BControl::FillState(state);
	state.kind = display::ViewKind::Button;
	state.isDefault = fIsDefault;
}
