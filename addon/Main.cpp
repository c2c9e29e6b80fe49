// Started as a program of its own, the add-on only says what it is.
#include "Application.h"
#include "Display.h"
#include "ShowAlert.h"

int main()
{
	display::Session display;
	new BApplication("application/addon.Kaltro");
	ShowAlert("About...",
		"Kaltro v1.0(28.5.2000)\n"
		"A file manager add-on: select files and invoke Kaltro.\n"
		"It writes a shell script with one command per file.",
		B_INFO_ALERT);
	delete be_app;
	return 0;
}
