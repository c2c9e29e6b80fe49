#include "Box.h"

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	:
	BView(frame, name, resizingMode, flags),
	fBorder(border)
{
}

void BBox::SetLabel(const char* label)
{
	if (label != nullptr)
		fLabel = label;
	else
		fLabel.reset();
	PushState();
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	PushState();
}

void BBox::FillState(display::ViewState& state) const
{
	BView::FillState(state);
	state.kind = display::ViewKind::Box;
	state.label = fLabel.value_or("");
	state.border = fBorder;
}
