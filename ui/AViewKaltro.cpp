#include "AViewKaltro.h"

#include <string>

#include "ABoxKaltro.h"
#include "AppDefs.h"
#include "Button.h"
#include "FilePanel.h"
#include "KaltroCommands.h"
#include "Message.h"
#include "Messenger.h"
#include "Placeholder.h"
#include "ScriptWriter.h"
#include "ShowAlert.h"
#include "ShowSaveOutcome.h"

namespace {
const uint32 kButtonFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;
// Its last line comes from the placeholders' table.
const char* const kAboutHead =
	"Kaltro v1.0(31.5.2000)\n"
	"Turns the selected files into a shell script.\n";
}	// namespace

TViewKaltro::TViewKaltro(BRect frame, entry_ref* startDir, BMessage* selection)
	:
	BView(frame, nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
{
	fBox = new TBoxKaltro(BRect(8, 7, 295, 99));
	AddChild(fBox);

	fSaveButton = new BButton(BRect(179, 111, 295, 135), "AButtonSave", "Save",
		new BMessage(MSG_SAVE), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kButtonFlags);
	fSaveButton->MakeDefault(false);
	AddChild(fSaveButton);

	fAboutButton = new BButton(BRect(57, 111, 173, 135), "AButtonAbout", "About...",
		new BMessage(MSG_ABOUT), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kButtonFlags);
	fAboutButton->MakeDefault(false);
	AddChild(fAboutButton);

	fStartDir = startDir;
	fSelection = selection;
	fFilePanel = nullptr;
}

TViewKaltro::~TViewKaltro()
{
	delete fFilePanel;
}

void TViewKaltro::AttachedToWindow()
{
	fSaveButton->SetTarget(this);
	fAboutButton->SetTarget(this);
	BView::AttachedToWindow();
}

void TViewKaltro::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_ABOUT:
			ShowAlert("About...", (kAboutHead + PlaceholderSummary()).c_str(), B_INFO_ALERT);
			break;
		case MSG_SAVE:
			Save();
			break;
		case B_SAVE_REQUESTED:
			if (ScriptWasSaved(WriteScript(message, fSelection, fBox->fTemplate.c_str(), fBox->fRunOnSave)))
				fBox->TemplateSaved();
			break;
		default:
			BView::MessageReceived(message);
			break;
	}
}

void TViewKaltro::Save()
{
	if (fFilePanel == nullptr) {
		BMessenger target(this);
		fFilePanel = new BFilePanel(B_SAVE_PANEL, &target, fStartDir, B_FILE_NODE, false, nullptr,
			nullptr, false, true);
	}
	fFilePanel->Show();
}
