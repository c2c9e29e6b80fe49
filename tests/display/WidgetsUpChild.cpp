// A program that ends with its display's widgets still up, run by the
// tests as a child. Both modes show a window, a save panel and an alert
// that nobody answers, and wait until they are up:
//   widgets_up_child end       ends its display session, then returns from main
//   widgets_up_child return    returns from main, the session ending as it goes
// Exits 3 if they do not come up.
#include <cstdio>
#include <cstring>
#include <thread>

#include "Alert.h"
#include "Display.h"
#include "DisplayDriver.h"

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

bool LeaveWidgetsUp(AlertCaller* caller)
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
	display::DisplayDriver driver;
	display::DriverSavePanel shownPanel;
	display::DriverAlert alert;
	if (driver.WaitForWindow("Left open") && driver.WaitForSavePanel(&shownPanel) && driver.WaitForAlert(&alert))
		return true;
	std::fprintf(stderr, "widgets_up_child: %s\n", driver.LastError().c_str());
	return false;
}

}	// namespace

int main(int argc, char** argv)
{
	// Made before the session, so that it is joined after the display ends.
	AlertCaller caller;
	display::Session session;
	if (argc != 2 || (std::strcmp(argv[1], "end") != 0 && std::strcmp(argv[1], "return") != 0))
		return 2;
	if (!LeaveWidgetsUp(&caller))
		return 3;
	if (std::strcmp(argv[1], "end") == 0)
		session.End();
	return 0;
}
