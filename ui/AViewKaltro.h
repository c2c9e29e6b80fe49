// The view filling the script window: the output box, Save and About.
// Save shows the save panel; its save request is handed to the writer.
#pragma once

#include "View.h"

class BButton;
class BFilePanel;
class BMessage;
class TBoxKaltro;
struct entry_ref;

class TViewKaltro : public BView {
public:
	// startDir and selection are borrowed and must outlive the view.
	TViewKaltro(BRect frame, entry_ref* startDir, BMessage* selection);
	~TViewKaltro() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;

	void Save();

private:
	BFilePanel* fFilePanel;
	entry_ref* fStartDir;
	BMessage* fSelection;
	BButton* fAboutButton;
	BButton* fSaveButton;
	TBoxKaltro* fBox;
};
