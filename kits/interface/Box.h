// A frame around a group of views, with an optional label.
#pragma once

#include <optional>
#include <string>

#include "View.h"

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, border_style border = B_FANCY_BORDER);

	// null removes the label.
	virtual void SetLabel(const char* label);
	// Null when the box has no label.
	const char* Label() const { return fLabel ? fLabel->c_str() : nullptr; }
	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

protected:
	void FillState(display::ViewState& state) const override;

private:
	std::optional<std::string> fLabel;
	border_style fBorder;
};
