// A window on the display: a looper whose handlers are its views. Built
// hidden; the first Show starts its thread. The window deletes itself when
// it quits, with its views; nobody else deletes a window that has run.
//
// The window's views, and everything here but Lock, Unlock, PostMessage and
// Thread, are for the window's thread or a thread that holds its lock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "InterfaceDefs.h"
#include "Looper.h"
#include "Rect.h"

class BButton;
class BView;

class BWindow : public BLooper {
public:
	// frame: the content area in screen coordinates.
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	// Destroys the display's window; deletes the views.
	~BWindow() override;

	// The first call shows the window and starts its thread.
	void Show();
	void Hide();
	bool IsHidden() const { return fHidden; }

	// Handles what the display reports (see Display.h), in order, on the
	// window's thread: what concerns a view goes to that view. Passes
	// anything else on to the looper.
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	// Takes the view as a top view of the window, before sibling or last.
	void AddChild(BView* view, BView* sibling = nullptr);
	// Gives the view back to the caller.
	bool RemoveChild(BView* view);
	int32 CountChildren() const { return static_cast<int32>(fTopViews.size()); }
	BView* ChildAt(int32 index) const;
	// Any view of the window, by name.
	BView* FindView(const char* name) const;

	BRect Frame() const { return fState.frame; }
	BRect Bounds() const { return BRect(0, 0, fState.frame.Width(), fState.frame.Height()); }
	const char* Title() const { return fState.title.c_str(); }
	void SetTitle(const char* title);
	window_type Type() const { return fState.type; }
	uint32 Flags() const { return fState.flags; }
	uint32 Workspaces() const { return fWorkspace; }

	// The button that Enter would press; null when none.
	BButton* DefaultButton() const;
	void SetDefaultButton(BButton* button);

private:
	friend class BView;
	friend class WaitingForUser;

	void HandlingStarts() override;
	void HandlingEnds() override;
	void WatchHandling();

	void HandleDisplayEvent(BMessage* event);
	BView* EventView(const BMessage* event) const;
	void Resized(float width, float height);
	void CommitPendingInput();
	void ViewArrives(BView* view);
	void ViewLeaves(BView* view);
	display::ObjectId Id() const { return fState.id; }

	display::WindowState fState;
	// Shared with the display, which may look at it after the window has gone.
	std::shared_ptr<display::HandlingClock> fClock = std::make_shared<display::HandlingClock>();
	uint32 fWorkspace;
	bool fHidden = true;
	bool fShownOnce = false;
	std::vector<BView*> fTopViews;
	std::map<display::ObjectId, BView*> fViews;
	BView* fDefaultButton = nullptr;		// a BButton
};
