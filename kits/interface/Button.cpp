#include "Button.h"

#include "Message.h"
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

void BButton::DisplayEventReceived(BMessage* event)
{
	if (event->what == display::DISPLAY_CLICKED)
		Invoke();
	else
		BControl::DisplayEventReceived(event);
}

void BButton::JoinedWindow()
{
	// A button made default before it had a window becomes the window's.
	if (fIsDefault)
		Window()->SetDefaultButton(this);
}

// The window's side of its default button lives here, with the button, so
// that the window needs to know no control.
BButton* BWindow::DefaultButton() const { return static_cast<BButton*>(fDefaultButton); }

void BWindow::SetDefaultButton(BButton* button)
{
	if (button == DefaultButton())
		return;
	BButton* previous = DefaultButton();
	fDefaultButton = button;
	if (previous != nullptr)
		previous->MakeDefault(false);
	if (button != nullptr)
		button->MakeDefault(true);
}
