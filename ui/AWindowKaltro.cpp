#include "AWindowKaltro.h"

#include "AViewKaltro.h"

TWindowKaltro::TWindowKaltro(const char* title, BRect frame, entry_ref* startDir,
	BMessage* selection)
	:
	BWindow(frame, title, B_TITLED_WINDOW, B_NOT_V_RESIZABLE, B_CURRENT_WORKSPACE)
{
	fView = new TViewKaltro(BRect(0, 0, 301, 141), startDir, selection);
	fView->SetViewColor(219, 219, 219, 255);
	AddChild(fView);
}

TWindowKaltro::~TWindowKaltro() = default;

bool TWindowKaltro::QuitRequested()
{
	// On the window's own thread Quit() does not come back.
	Quit();
	return true;
}
