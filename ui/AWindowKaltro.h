// The add-on's only window: the panel view, and every close granted at once.
#pragma once

#include "Window.h"

class BMessage;
class TViewKaltro;
struct entry_ref;

class TWindowKaltro : public BWindow {
public:
	// Built hidden; startDir and selection are borrowed by the panel view.
	TWindowKaltro(const char* title, BRect frame, entry_ref* startDir, BMessage* selection);
	~TWindowKaltro() override;

	bool QuitRequested() override;

private:
	TViewKaltro* fView;
};
