#include "View.h"

#include <algorithm>
#include <cstring>

#include "Window.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fId(display::NewObjectId()),
	fFrame(frame),
	fResizingMode(resizingMode),
	fFlags(flags)
{
}

BView::~BView()
{
	RemoveSelf();
	std::vector<BView*> children;
	children.swap(fChildren);
	for (BView* child : children) {
		child->fParent = nullptr;
		delete child;
	}
}

void BView::AttachedToWindow() {}

void BView::DisplayEventReceived(BMessage*) {}

void BView::CommitPendingInput() {}

void BView::JoinedWindow() {}

void BView::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }

void BView::AddChild(BView* child, BView* sibling)
{
	if (child == nullptr || child == this || child->fParent != nullptr || child->fWindow != nullptr)
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), sibling);
	fChildren.insert(at, child);
	child->fParent = this;
	if (fWindow != nullptr) {
		child->AttachSubtree(fWindow);
		child->CallAttachedToWindow();
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	if (child->fWindow != nullptr)
		child->DetachSubtree(true);
	std::erase(fChildren, child);
	child->fParent = nullptr;
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent != nullptr)
		return fParent->RemoveChild(this);
	if (fWindow != nullptr)
		return fWindow->RemoveChild(this);
	return false;
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[static_cast<size_t>(index)];
}

BView* BView::FindView(const char* name) const { return FindIn(fChildren, name); }

BView* BView::FindIn(const std::vector<BView*>& views, const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (BView* view : views) {
		if (view->Name() != nullptr && std::strcmp(view->Name(), name) == 0)
			return view;
		if (BView* found = FindIn(view->fChildren, name))
			return found;
	}
	return nullptr;
}

void BView::SetViewColor(rgb_color color)
{
	fHasViewColor = true;
	fViewColor = color;
	PushState();
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(rgb_color{red, green, blue, alpha});
}

void BView::FillState(display::ViewState& state) const
{
	state.id = fId;
	state.parent = fParent != nullptr ? fParent->fId : 0;
	state.kind = display::ViewKind::Plain;
	state.name = Name() != nullptr ? Name() : "";
	state.frame = fFrame;
	state.resizingMode = fResizingMode;
	state.flags = fFlags;
	state.hasViewColor = fHasViewColor;
	state.viewColor = fViewColor;
}

void BView::PushState() const
{
	if (fWindow == nullptr)
		return;
	display::ViewState state;
	FillState(state);
	display::Get().SetView(fWindow->Id(), state);
}

void BView::AttachSubtree(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	window->ViewArrives(this);
	JoinedWindow();
	// Parents first: the display makes a view inside its parent.
	PushState();
	for (BView* child : fChildren)
		child->AttachSubtree(window);
}

void BView::CallAttachedToWindow()
{
	AttachedToWindow();
	for (BView* child : fChildren)
		child->CallAttachedToWindow();
}

void BView::DetachSubtree(bool tellDisplay)
{
	if (tellDisplay)
		display::Get().RemoveView(fWindow->Id(), fId);
	for (BView* child : fChildren)
		child->DetachSubtree(false);
	fWindow->ViewLeaves(this);
	fWindow->RemoveHandler(this);
	fWindow = nullptr;
}

namespace {

// New (low, high) edges along one axis after the parent grew by delta.
void Follow(float& low, float& high, float delta, bool followLow, bool followHigh, bool center)
{
	if (center) {
		low += delta / 2;
		high += delta / 2;
	} else if (followHigh && followLow) {
		high += delta;
	} else if (followHigh) {
		low += delta;
		high += delta;
	}
}

}	// namespace

void BView::ParentResized(float dw, float dh)
{
	BRect old = fFrame;
	uint32 mode = fResizingMode;
	Follow(fFrame.left, fFrame.right, dw, (mode & B_FOLLOW_LEFT) != 0, (mode & B_FOLLOW_RIGHT) != 0,
		(mode & B_FOLLOW_H_CENTER) != 0);
	Follow(fFrame.top, fFrame.bottom, dh, (mode & B_FOLLOW_TOP) != 0, (mode & B_FOLLOW_BOTTOM) != 0,
		(mode & B_FOLLOW_V_CENTER) != 0);
	if (fFrame == old)
		return;
	PushState();
	float childDw = fFrame.Width() - old.Width();
	float childDh = fFrame.Height() - old.Height();
	if (childDw == 0 && childDh == 0)
		return;
	for (BView* child : fChildren)
		child->ParentResized(childDw, childDh);
}
