// A rectangle in a window: the base of every box and control. A view owns
// the children added to it. Once its window has a thread, a view is used
// on that thread, or by a thread that holds the window's lock.
#pragma once

#include <vector>

#include "Display.h"
#include "GraphicsDefs.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Rect.h"

class BWindow;

class BView : public BHandler {
public:
	// frame in the parent's coordinates; name may be null.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Leaves its parent and window, then deletes its children.
	~BView() override;

	// Called once the view and all its children are in a window, parents
	// before children.
	virtual void AttachedToWindow();
	void MessageReceived(BMessage* message) override;

	// Takes the child (which must have no parent) and puts it before
	// sibling, or last when sibling is null or not a child of this view.
	void AddChild(BView* child, BView* sibling = nullptr);
	// Gives the child back to the caller, out of any window.
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	BView* Parent() const { return fParent; }
	BWindow* Window() const { return fWindow; }
	BView* ChildAt(int32 index) const;
	int32 CountChildren() const { return static_cast<int32>(fChildren.size()); }
	// Searches the view's descendants (not the view itself) by name.
	BView* FindView(const char* name) const;

	BRect Frame() const { return fFrame; }
	// The frame in the view's own coordinates: (0, 0, width, height).
	BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }
	uint32 ResizingMode() const { return fResizingMode; }
	uint32 Flags() const { return fFlags; }

	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	// White until set.
	rgb_color ViewColor() const { return fViewColor; }

protected:
	// What the display mirrors; each subclass adds its own part.
	virtual void FillState(display::ViewState& state) const;
	// Sends the view's state to the display, if the view is in a window.
	void PushState() const;

private:
	friend class BWindow;

	// Hooks for the window, which calls them on its thread; each control
	// overrides what concerns it, and a plain view ignores them.
	// What the display reported about this view (see Display.h).
	virtual void DisplayEventReceived(BMessage* event);
	// Commits input the user made here and has not committed yet.
	virtual void CommitPendingInput();
	// The view has just joined its window, before AttachedToWindow.
	virtual void JoinedWindow();

	void AttachSubtree(BWindow* window);
	void CallAttachedToWindow();
	void DetachSubtree(bool tellDisplay);
	// Moves and resizes the view as its resizing mode asks after its parent
	// changed size by (dw, dh), then its children after it.
	void ParentResized(float dw, float dh);
	// The first of the views, or of their descendants, with that name.
	static BView* FindIn(const std::vector<BView*>& views, const char* name);

	const display::ObjectId fId;
	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	bool fHasViewColor = false;
	rgb_color fViewColor{255, 255, 255, 255};
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	std::vector<BView*> fChildren;
};
