// A tiny program that asks for the display, run by the tests as a child.
//   display_child alert              shows an alert and exits 0 once it is dismissed
//   display_child end                ends its display session with a window,
//                                    a save panel and an alert up, then
//                                    returns from main
//   display_child return             returns from main with them still up,
//                                    the session ending as it goes
#include <chrono>
#include <cstring>
#include <thread>

#include "Alert.h"
#include "Display.h"

namespace {

// Joins the alert's caller, which returns once the display has ended.
struct AlertCaller {
	~AlertCaller()
	{
		if (thread.joinable())
			thread.join();
	}
	std::thread thread;
};

void LeaveWidgetsUp(AlertCaller* caller)
{
	display::Display& screen = display::Get();
	display::WindowState window;
	window.id = display::NewObjectId();
	window.title = "Left open";
	window.frame = BRect(10, 10, 210, 110);
	screen.CreateWindow(window, BMessenger());
	display::ViewState field;
	field.id = display::NewObjectId();
	field.kind = display::ViewKind::TextControl;
	field.name = "Field";
	field.frame = BRect(5, 5, 195, 20);
	field.label = "Output";
	field.divider = 40;
	screen.SetView(window.id, field);
	screen.ShowWindow(window.id);
	display::SavePanelRequest panel;
	panel.id = display::NewObjectId();
	panel.startDirectory = "/";
	screen.ShowSavePanel(panel);
	// Its caller stays blocked until the display shuts down.
	caller->thread = std::thread([] { (new BAlert("Left open", "Never answered", "OK"))->Go(); });
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}	// namespace

int main(int argc, char** argv)
{
	// Made before the session, so that it is joined after the display ends.
	AlertCaller caller;
	display::Session session;
	if (argc == 2 && std::strcmp(argv[1], "alert") == 0) {
		(new BAlert("Child", "Asks for the display", "OK"))->Go();
		return 0;
	}
	if (argc == 2 && std::strcmp(argv[1], "end") == 0) {
		LeaveWidgetsUp(&caller);
		session.End();
		return 0;
	}
	if (argc == 2 && std::strcmp(argv[1], "return") == 0) {
		LeaveWidgetsUp(&caller);
		return 0;
	}
	return 2;
}
