#include "Window.h"

#include <algorithm>

#include "AppDefs.h"
#include "Message.h"
#include "View.h"
#include "WaitingForUser.h"

namespace {

// The window whose thread this is, while it handles a message.
thread_local BWindow* sHandling = nullptr;

}	// namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	:
	BLooper(title),
	fWorkspace(workspace)
{
	fState.id = display::NewObjectId();
	fState.title = title != nullptr ? title : "";
	fState.frame = frame;
	fState.type = type;
	fState.flags = flags;
	display::Get().CreateWindow(fState, BMessenger(this));
}

BWindow::~BWindow()
{
	std::vector<BView*> views;
	views.swap(fTopViews);
	for (BView* view : views) {
		view->DetachSubtree(false);
		delete view;
	}
	display::Get().DestroyWindow(Id());
}

void BWindow::Show()
{
	if (!Lock())
		return;
	if (fHidden) {
		fHidden = false;
		display::Get().ShowWindow(Id());
	}
	if (!fShownOnce) {
		fShownOnce = true;
		Run();
	}
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	if (!fHidden) {
		fHidden = true;
		display::Get().HideWindow(Id());
	}
	Unlock();
}

void BWindow::HandlingStarts()
{
	sHandling = this;
	if (fClock->Begin())
		WatchHandling();
}

void BWindow::HandlingEnds()
{
	sHandling = nullptr;
	if (fClock->End())
		WatchHandling();
}

void BWindow::WatchHandling() { display::Get().WatchHandling(Id(), fClock); }

WaitingForUser::WaitingForUser() : fWindow(sHandling)
{
	if (fWindow != nullptr && fWindow->fClock->End())
		fWindow->WatchHandling();
}

WaitingForUser::~WaitingForUser()
{
	if (fWindow != nullptr && fWindow->fClock->Begin())
		fWindow->WatchHandling();
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == this) {
		switch (message->what) {
			case display::DISPLAY_TEXT_CHANGED:
			case display::DISPLAY_TEXT_ENTER:
			case display::DISPLAY_FOCUS_CHANGED:
			case display::DISPLAY_CLICKED:
			case display::DISPLAY_VALUE_CHANGED:
			case display::DISPLAY_CLOSE_REQUESTED:
			case display::DISPLAY_RESIZED:
				HandleDisplayEvent(message);
				return;
			default:
				break;
		}
	}
	BLooper::DispatchMessage(message, handler);
}

void BWindow::HandleDisplayEvent(BMessage* event)
{
	switch (event->what) {
		case display::DISPLAY_CLOSE_REQUESTED:
			if (QuitRequested())
				Quit();
			break;
		case display::DISPLAY_RESIZED: {
			float width = fState.frame.Width();
			float height = fState.frame.Height();
			event->FindFloat("width", &width);
			event->FindFloat("height", &height);
			Resized(width, height);
			break;
		}
		default:
			if (BView* view = EventView(event)) {
				// What was typed counts before a press, even where the
				// button takes no focus from the field.
				if (event->what == display::DISPLAY_CLICKED)
					CommitPendingInput();
				view->DisplayEventReceived(event);
			}
			break;
	}
}

BView* BWindow::EventView(const BMessage* event) const
{
	int64 id = 0;
	if (event->FindInt64("view", &id) != B_OK)
		return nullptr;
	auto it = fViews.find(static_cast<display::ObjectId>(id));
	return it != fViews.end() ? it->second : nullptr;
}

void BWindow::Resized(float width, float height)
{
	uint32 flags = fState.flags;
	float oldWidth = fState.frame.Width();
	float oldHeight = fState.frame.Height();
	float newWidth = std::max(0.0f, width);
	float newHeight = std::max(0.0f, height);
	if ((flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0)
		newWidth = oldWidth;
	if ((flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		newHeight = oldHeight;
	fState.frame.right = fState.frame.left + newWidth;
	fState.frame.bottom = fState.frame.top + newHeight;
	// The display must give back what was refused.
	if (newWidth != width || newHeight != height)
		display::Get().UpdateWindow(fState);
	float dw = newWidth - oldWidth;
	float dh = newHeight - oldHeight;
	if (dw == 0 && dh == 0)
		return;
	for (BView* view : fTopViews)
		view->ParentResized(dw, dh);
}

void BWindow::CommitPendingInput()
{
	for (const auto& [id, view] : fViews)
		view->CommitPendingInput();
}

void BWindow::AddChild(BView* view, BView* sibling)
{
	if (view == nullptr || view->fParent != nullptr || view->fWindow != nullptr)
		return;
	if (!Lock())
		return;
	auto at = std::find(fTopViews.begin(), fTopViews.end(), sibling);
	fTopViews.insert(at, view);
	view->AttachSubtree(this);
	view->CallAttachedToWindow();
	Unlock();
}

bool BWindow::RemoveChild(BView* view)
{
	if (view == nullptr || view->fParent != nullptr || view->fWindow != this)
		return false;
	view->DetachSubtree(true);
	std::erase(fTopViews, view);
	return true;
}

BView* BWindow::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fTopViews[static_cast<size_t>(index)];
}

BView* BWindow::FindView(const char* name) const { return BView::FindIn(fTopViews, name); }

void BWindow::SetTitle(const char* title)
{
	fState.title = title != nullptr ? title : "";
	display::Get().UpdateWindow(fState);
}

void BWindow::ViewArrives(BView* view) { fViews[view->fId] = view; }

void BWindow::ViewLeaves(BView* view)
{
	fViews.erase(view->fId);
	if (view == fDefaultButton)
		fDefaultButton = nullptr;
}
