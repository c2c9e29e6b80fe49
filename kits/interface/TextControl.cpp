#include "TextControl.h"

#include <utility>

#include "Message.h"

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fText(text != nullptr ? text : ""),
	fDivider(label != nullptr && *label != '\0' ? frame.Width() / 2 : 0)
{
}

void BTextControl::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
	fChangedSinceCommit = false;
	PushState();
}

void BTextControl::SetSuggestions(std::vector<std::string> suggestions)
{
	fSuggestions = std::move(suggestions);
	PushState();
}

void BTextControl::SetDivider(float divider)
{
	fDivider = divider;
	PushState();
}

void BTextControl::SetAlignment(alignment label, alignment text)
{
	fLabelAlignment = label;
	fTextAlignment = text;
	PushState();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
	if (label != nullptr)
		*label = fLabelAlignment;
	if (text != nullptr)
		*text = fTextAlignment;
}

void BTextControl::FillState(display::ViewState& state) const
{
	BControl::FillState(state);
	state.kind = display::ViewKind::TextControl;
	state.text = fText;
	state.suggestions = fSuggestions;
	state.divider = fDivider;
	state.labelAlignment = fLabelAlignment;
	state.textAlignment = fTextAlignment;
}

void BTextControl::TextEdited(const std::string& text)
{
	// The display shows this text already; nothing goes back to it.
	if (text == fText)
		return;
	fText = text;
	fChangedSinceCommit = true;
}

void BTextControl::Commit()
{
	fChangedSinceCommit = false;
	Invoke();
}

void BTextControl::CommitPendingInput()
{
	if (fChangedSinceCommit)
		Commit();
}

void BTextControl::DisplayEventReceived(BMessage* event)
{
	switch (event->what) {
		case display::DISPLAY_TEXT_CHANGED: {
			std::string text;
			if (event->FindString("text", &text) == B_OK)
				TextEdited(text);
			break;
		}
		case display::DISPLAY_TEXT_ENTER:
			Commit();
			break;
		case display::DISPLAY_FOCUS_CHANGED: {
			bool focused = true;
			if (event->FindBool("focused", &focused) == B_OK && !focused)
				CommitPendingInput();
			break;
		}
		default:
			BControl::DisplayEventReceived(event);
			break;
	}
}
