// A labelled one-line text field. Typing changes its text and sends
// nothing; the text is committed (the message sent) when the user presses
// Enter, and when the field loses the focus with text changed since the
// last commit. A press of a button in the same window commits first.
#pragma once

#include <string>
#include <vector>

#include "Control.h"

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

	// What the field shows now, committed or not.
	const char* Text() const { return fText.c_str(); }
	// Sends nothing; the text counts as committed.
	virtual void SetText(const char* text);

	// Where the label ends and the field begins, from the control's left
	// edge. Half the width at first, none without a label.
	virtual void SetDivider(float divider);
	float Divider() const { return fDivider; }
	virtual void SetAlignment(alignment label, alignment text);
	void GetAlignment(alignment* label, alignment* text) const;

	// Earlier texts the user may take again, most recent first: Up and
	// Down step through them in the field, and those that begin with what
	// is typed are offered in a list. A text taken counts as typed.
	void SetSuggestions(std::vector<std::string> suggestions);
	const std::vector<std::string>& Suggestions() const { return fSuggestions; }

protected:
	void FillState(display::ViewState& state) const override;
	// Typing, Enter and the focus leaving the field.
	void DisplayEventReceived(BMessage* event) override;

private:
	void CommitPendingInput() override;

	void TextEdited(const std::string& text);
	void Commit();

	std::string fText;
	std::vector<std::string> fSuggestions;
	bool fChangedSinceCommit = false;
	float fDivider;
	alignment fLabelAlignment = B_ALIGN_LEFT;
	alignment fTextAlignment = B_ALIGN_LEFT;
};
