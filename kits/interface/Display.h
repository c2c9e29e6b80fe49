// What crosses between the kits and whatever draws their windows. The kits
// keep all state (frames, texts, values); a Display mirrors it and reports
// what the user does as messages posted to the window's messenger, in the
// order it happened. No Qt type appears here, so tests can put a recording
// display in place of the real one.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Messenger.h"
#include "Rect.h"
#include "SupportDefs.h"

namespace display {

// Names a window, view or save panel across the boundary. Never 0, never reused.
typedef uint64 ObjectId;
ObjectId NewObjectId();

enum class ViewKind : uint8 { Plain, Box, Button, CheckBox, TextControl };

struct ViewState {
	ObjectId id = 0;
	ObjectId parent = 0;				// 0: a top view of the window
	ViewKind kind = ViewKind::Plain;
	std::string name;
	BRect frame;						// in the parent's coordinates
	uint32 resizingMode = B_FOLLOW_NONE;
	uint32 flags = 0;
	bool hasViewColor = false;
	rgb_color viewColor{255, 255, 255, 255};
	std::string label;					// box, button, check box, text control
	std::string text;					// text control
	std::vector<std::string> suggestions;	// text control: earlier texts, most recent first
	int32 value = 0;					// check box
	float divider = 0;					// text control: label | field boundary
	alignment labelAlignment = B_ALIGN_LEFT;
	alignment textAlignment = B_ALIGN_LEFT;
	border_style border = B_FANCY_BORDER;	// box
	bool isDefault = false;				// button
	bool enabled = true;
};

struct WindowState {
	ObjectId id = 0;
	std::string title;
	BRect frame;						// content area, screen coordinates
	window_type type = B_TITLED_WINDOW;
	uint32 flags = 0;
};

struct AlertRequest {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	alert_type kind = B_INFO_ALERT;
	button_width width = B_WIDTH_AS_USUAL;
};

struct SavePanelRequest {
	ObjectId id = 0;
	std::string startDirectory;			// absolute path
	// Receives B_SAVE_REQUESTED with "directory" (entry_ref of the chosen
	// folder) and "name" (string) on each confirmation.
	BMessenger target;
};

// Events a display posts to a window's messenger. Each carries "view"
// (int64, the ObjectId) unless noted.
enum : uint32 {
	DISPLAY_TEXT_CHANGED = '_dTX',		// "text": the field's whole text after an edit
	DISPLAY_TEXT_ENTER = '_dEN',		// Enter pressed in a text field
	DISPLAY_FOCUS_CHANGED = '_dFC',		// "focused" (bool)
	DISPLAY_CLICKED = '_dCL',			// a button was pressed and released
	DISPLAY_VALUE_CHANGED = '_dVL',		// "value" (int32): a check box changed
	DISPLAY_CLOSE_REQUESTED = '_dCR',	// the close box; no "view"
	DISPLAY_RESIZED = '_dRS',			// "width", "height" (float): the content's new Width()/Height()
};

// How long a window's thread has been handling its current message, so
// that the display can show a busy cursor over a window whose thread is
// held up, while the display thread stays free to draw it. The window's
// thread writes it at the start and end of each message, without a lock
// and without waking the display; only when Begin or End says so does it
// ask the display to look (Display::WatchHandling). The display watches
// the clock from then until it finds the thread idle.
class HandlingClock {
public:
	typedef std::chrono::steady_clock Clock;

	// The window's thread. Each gives true when the display must be asked
	// to look at the clock: it was not watching, or it shows the busy
	// cursor for the handling that has just ended.
	bool Begin();	// a message's handling starts, or goes on after an alert
	bool End();		// it ends, or its thread now waits for the user

	// The display.
	// When the current handling started; Clock::time_point() when none runs.
	Clock::time_point Started() const;
	// The display shows the busy cursor for the handling that began at
	// started. False when that handling has ended meanwhile: the display
	// must look again.
	bool BusyShown(Clock::time_point started);
	void NormalShown();
	// The display stops watching. False when a handling began meanwhile,
	// which the display must watch on.
	bool StopWatching();
	bool IsWatched() const { return fWatched.load(); }

private:
	// Sequentially consistent throughout: each side stores, then reads
	// what the other stores, so that one of them always sees the other.
	std::atomic<Clock::rep> fStarted{0};	// 0: idle
	std::atomic<bool> fWatched{false};
	std::atomic<bool> fBusyShown{false};
};

// A window's thread that has handled one message for this long shows the
// busy cursor over the window.
constexpr std::chrono::milliseconds kBusyAfter{200};

class Display {
public:
	virtual ~Display();

	// Shows an alert and blocks the caller until the user presses a button;
	// gives that button's index. Any thread except the display's own;
	// several alerts may be up at once.
	virtual int32 RunAlert(const AlertRequest& alert) = 0;

	// The rest are requests: safe from any thread, they return at once and
	// are carried out in the order they were made.
	virtual void CreateWindow(const WindowState& window, const BMessenger& events) = 0;	// hidden
	virtual void UpdateWindow(const WindowState& window) = 0;
	// Creates the view on first sight of its id (as the last child of its
	// parent), updates it afterwards.
	virtual void SetView(ObjectId window, const ViewState& view) = 0;
	virtual void RemoveView(ObjectId window, ObjectId view) = 0;	// with its children
	virtual void ShowWindow(ObjectId window) = 0;
	virtual void HideWindow(ObjectId window) = 0;
	virtual void DestroyWindow(ObjectId window) = 0;	// with its views
	// Makes the panel on the first call for its id; later calls show the
	// same panel again. It hides itself when confirmed or cancelled.
	virtual void ShowSavePanel(const SavePanelRequest& panel) = 0;
	virtual void DestroySavePanel(ObjectId panel) = 0;
	// The window's clock asked the display to look at it (see
	// HandlingClock): the display shows the busy cursor over that window
	// alone once one message has taken kBusyAfter, the normal one again
	// when it ends, and watches until it finds the thread idle. A display
	// that shows no cursor does nothing, and so is never asked again.
	virtual void WatchHandling(ObjectId window, const std::shared_ptr<HandlingClock>& clock);
};

// The process's display. Unless Install() put one in place, the first call
// loads the Qt display library (the one beside the kits' own library) and
// starts its display; if there is nothing to draw on, or the library cannot
// be loaded, it prints why on standard error and ends the process with exit
// status 1. The Qt display starts only inside a Session.
Display& Get();

// Owns the display's life: one per program, made at the top of main (or
// of a test program's environment) before anything can ask for the
// display. As it goes, or at End(), the Qt display ends while the
// libraries it uses are still whole: every window, save panel and alert
// goes (an alert's caller gets its last button) and the display thread
// ends and is joined. A display thread that does not end within
// kDisplayEndsWithin is reported on standard error and the process ends
// at once with status 1: it cannot be left running into exit's teardown.
// Does nothing if the Qt display never started.
class Session {
public:
	Session();
	~Session();
	Session(const Session&) = delete;
	Session& operator=(const Session&) = delete;

	// Ends the display now; nothing is shown afterwards. Later calls, and
	// the destructor, do nothing more.
	void End();

private:
	bool fEnded = false;
};

constexpr std::chrono::seconds kDisplayEndsWithin{10};

// Tests: puts a display in place before first use (the caller keeps it), or
// removes it again with nullptr.
void Install(Display* display);

// True when Get() would find something to draw on; otherwise false and
// why. Loads the display library, whose probe asks without starting Qt
// (see kits/display/PlatformProbe.h); starts nothing. True also when the
// library cannot be loaded: Get() says why.
bool Available(std::string* whyNot = nullptr);

}	// namespace display
