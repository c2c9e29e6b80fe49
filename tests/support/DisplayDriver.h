// Drives the Qt display's real widgets as a user would, for tests only:
// synthetic clicks and key presses go through Qt's event delivery, so the
// widgets report what they do exactly as they would for a person.
//
// Every call runs its work on the display thread while the calling thread
// waits, after every display request made before it. Each call waits for
// what it names (a window, a view, an alert, the save panel) to be there,
// trying again until the driver's timeout has passed; on failure it returns
// false and LastError() says why. Nothing hangs. A driver made to look
// after a flush instead looks once, for checks that something is not
// there. Call from any thread but the display thread, one call at a time
// per driver.
//
// Windows are found by title among the shown windows, views by view name
// within their window, alerts and the save panel among those shown. Frames
// are BRects with inclusive edges, as in the kits: a widget of 302 x 142
// pixels at (0, 0) is BRect(0, 0, 301, 141).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Display.h"

namespace display {

// The mouse cursor over a window's content.
enum class DriverCursor {
	Normal,		// no part of the content shows the busy cursor
	Busy,		// every part of it does
	Mixed,		// some parts do
};

struct DriverWindow {
	std::string title;
	BRect frame;				// content area, screen coordinates
	bool active = false;
	bool fixedWidth = false;	// the user cannot change it
	bool fixedHeight = false;
	DriverCursor cursor = DriverCursor::Normal;
};

struct DriverView {
	ViewKind kind = ViewKind::Plain;
	std::string parent;			// the parent view's name; empty for a top view
	BRect frame;				// in the parent's coordinates
	bool enabled = false;
	bool focused = false;		// a text control: its field has the focus
	std::string label;			// box, button, check box, text control (as shown)
	std::string text;			// text control: the field's text
	int32 value = 0;			// check box
	bool isDefault = false;		// button
	BRect fieldFrame;			// text control: the field, in the control's coordinates
	bool suggestionsShown = false;	// text control: the list of earlier texts is up
	alignment labelAlignment = B_ALIGN_LEFT;	// text control
	alignment textAlignment = B_ALIGN_LEFT;		// text control
};

struct DriverAlert {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;	// labels by index, as shown
	alert_type kind = B_EMPTY_ALERT;	// from the icon: information gives
										// B_INFO_ALERT, warning B_WARNING_ALERT,
										// critical B_STOP_ALERT, none B_EMPTY_ALERT
};

struct DriverSavePanel {
	std::string folder;			// absolute path of the folder it shows
	std::string name;			// the file name field
	int32 identity = 0;			// the same number for the same dialog object
	int32 panels = 0;			// save panels that exist, shown or hidden
	std::vector<std::string> entries;	// the list's lines, as shown
	std::vector<std::string> places;	// the side bar, "label=path" each
};

// What a user does in the save panel without confirming it.
enum class PanelAction {
	GoUp,			// the parent folder button
	ToggleHidden,	// the "Show hidden files" box
	EnterFirst,		// Enter on the list's first line
	PressSave,		// the Save button, whatever it leads to
};

enum class AlertDismissal {
	CloseBox,	// a close event, as from the window manager
	Escape,		// the Escape key
};

// Keys pressed in whatever has the focus.
enum class DriverKey {
	Tab,
	Backtab,		// Shift+Tab
	Space,
	Return,
	KeypadEnter,	// Enter on the keypad
	Escape,
	CtrlW,			// Ctrl+W
	Up,
	Down,
};

// The desktop's palette, as the display's application gets it.
enum class DriverPalette {
	Light,		// the style's own
	Dark,		// light texts on dark grounds
	Clashing,	// each text nearly the colour of its ground
};

// What the save panel is expected to do when confirmed.
enum class ReplaceAnswer {
	NotAsked,	// it must not ask, and must hide
	Yes,		// it must ask whether to replace; answered yes, it must hide
	No,			// it must ask; answered no, it must stay up
};

// How each call waits for what it names.
enum class DriverWait {
	UntilThere,	// tries again until it is there or the timeout has passed
	AfterFlush,	// flushes (see Flush), then looks once
};

class DisplayDriver {
public:
	// Uses the process's display, starting the Qt display if nothing has
	// yet (set QT_QPA_PLATFORM before). Fails every call if the display in
	// use is not the Qt one. The timeout also bounds each wait for the
	// display thread's answer.
	explicit DisplayDriver(std::chrono::milliseconds timeout = std::chrono::seconds(10),
		DriverWait wait = DriverWait::UntilThere);

	// The name of the Qt platform the display runs on ("xcb", "wayland", ...).
	bool PlatformName(std::string* name);

	// Why the last call failed; empty after a success.
	const std::string& LastError() const { return fError; }

	// Returns once the display thread has run every request made before
	// the call and delivered every event pending for its widgets, so that
	// what they report has been posted to the loopers. A check that
	// something did not happen flushes, then lets the looper catch up.
	bool Flush();
	// Flushes, then succeeds when no window, alert or save panel is shown;
	// otherwise LastError() names what is.
	bool NothingShown();

	// Windows.
	// Waits until a window with this title is shown.
	bool WaitForWindow(const std::string& title);
	// Waits until no window with this title is shown (hidden or destroyed).
	bool WaitForWindowGone(const std::string& title);
	bool ReadWindow(const std::string& title, DriverWindow* window);
	// Waits until the window shows this cursor over its content.
	bool WaitForCursor(const std::string& title, DriverCursor cursor);
	// Counts, from now on, each time the window turns to the busy cursor;
	// BusyTurns gives the count so far (after a flush).
	bool CountBusyTurns(const std::string& title);
	bool BusyTurns(const std::string& title, int32* turns);
	// Presses the close box: the window gets a close event, as from the
	// window manager. Whether it closes is for the kits to decide.
	bool PressCloseBox(const std::string& title);
	// Resizes the content area as the user would by dragging its border,
	// to width() x height() in the BRect sense (pixels minus one); a size
	// the window does not allow is limited as the window manager would.
	bool ResizeWindow(const std::string& title, float width, float height);
	// Saves what the window shows as a PNG file.
	bool SaveImage(const std::string& title, const std::string& path);
	// The colour the window shows at a point of its content area.
	bool ReadPixel(const std::string& title, BPoint point, rgb_color* color);
	// The colours of the pixels of an area of the content, row by row.
	bool ReadPixels(const std::string& title, BRect area, std::vector<rgb_color>* colors);
	// Gives the application this palette; windows made afterwards get it.
	bool UsePalette(DriverPalette palette);

	// Views. Each first makes the window the active one, as a click on it
	// would, so that focus moves as it does for a user.
	bool ReadView(const std::string& title, const std::string& view, DriverView* state);
	// Types the text at the end of a text control's field, one key press
	// per character; focuses the field first by clicking it unless it has
	// the focus. With replace, selects the field's text first (Ctrl+A).
	bool TypeText(const std::string& title, const std::string& view, const std::string& text,
		bool replace = false);
	// Presses Enter in a text control's field, focusing it first as above.
	bool PressEnter(const std::string& title, const std::string& view);
	// Presses Tab in the window's focused widget; fails unless the focus moved.
	bool MoveFocusAway(const std::string& title);
	// Clicks a button or check box with the left mouse button.
	bool Click(const std::string& title, const std::string& view);

	// The keyboard. The name of the view that has the window's focus (a
	// text control when its field has it); fails if none has it.
	bool FocusedView(const std::string& title, std::string* view);
	// Gives a view the focus as Tab would.
	bool FocusView(const std::string& title, const std::string& view);
	// Presses and releases the key in the widget that has the window's focus.
	bool PressKey(const std::string& title, DriverKey key);

	// Alerts.
	// Waits until at least count alerts are up; gives them all, in no
	// particular order.
	bool WaitForAlerts(size_t count, std::vector<DriverAlert>* alerts);
	bool WaitForAlert(DriverAlert* alert);
	// Clicks the button with this label on the alert up. With several up,
	// text names the one meant; empty text then fails.
	bool PressAlertButton(const std::string& label, const std::string& text = {});
	// Dismisses the alert up (chosen by text as above) without a button.
	bool DismissAlert(AlertDismissal how, const std::string& text = {});

	// The save panel.
	bool WaitForSavePanel(DriverSavePanel* panel);
	// In the panel shown: goes to the folder (when not empty), types the
	// name into the file name field in place of what is there, presses
	// Save, and checks that the panel behaves as answer says, answering
	// the replace question when asked.
	bool ConfirmSavePanel(const std::string& folder, const std::string& name,
		ReplaceAnswer answer = ReplaceAnswer::NotAsked);
	// Presses Cancel in the panel shown and waits until it hides.
	bool CancelSavePanel();
	// Types the text into the file name field in place of what is there.
	bool TypeInSavePanel(const std::string& text);
	bool ActInSavePanel(PanelAction action);
	// Waits until the panel shows this folder and these lines in its list.
	bool WaitForSavePanelList(const std::string& folder, const std::vector<std::string>& entries);

private:
	// Runs step(result, error) on the display thread; true when it
	// succeeded within the timeout, with its result copied out.
	template<typename Result, typename Step>
	bool Call(Step step, Result* result);
	// Calls step again and again until it succeeds or the time is up.
	template<typename Result, typename Step>
	bool Poll(Step step, Result* result);

	std::chrono::milliseconds fTimeout;
	DriverWait fWait;
	std::string fError;
};

}	// namespace display
