#include "Control.h"

#include <chrono>

#include "Message.h"
#include "Window.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	BInvoker(message, nullptr),
	fLabel(label != nullptr ? label : "")
{
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	PushState();
}

void BControl::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	PushState();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	PushState();
}

status_t BControl::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	BMessage copy(*message);
	auto now = std::chrono::steady_clock::now().time_since_epoch();
	copy.AddInt64("when", std::chrono::duration_cast<std::chrono::microseconds>(now).count());
	copy.AddPointer("source", this);
	if (Messenger() == BMessenger() && Window() != nullptr)
		return BMessenger(nullptr, Window()).SendMessage(&copy);
	return BInvoker::Invoke(&copy);
}

void BControl::FillState(display::ViewState& state) const
{
	BView::FillState(state);
	state.label = fLabel;
	state.value = fValue;
	state.enabled = fEnabled;
}

void BControl::DisplayEventReceived(BMessage* event)
{
	int32 value;
	if (event->what == display::DISPLAY_VALUE_CHANGED && event->FindInt32("value", &value) == B_OK)
		ValueChosen(value);
}

void BControl::ValueChosen(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invoke();
}
