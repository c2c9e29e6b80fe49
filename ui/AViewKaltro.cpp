#include "AViewKaltro.h"

#include <sys/stat.h>

#include <string>

#include "ABoxKaltro.h"
#include "AppDefs.h"
#include "EntryRef.h"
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
// The file a save request names, as it was before the save: the writer
// puts a new file in its place only when the script is whole, so a new
// file there afterwards means the save succeeded.
class SavedName {
public:
	explicit SavedName(BMessage* request)
	{
		entry_ref folder;
		std::string name;
		if (request->FindRef("directory", &folder) != B_OK || request->FindString("name", &name) != B_OK
			|| name.empty())
			return;
		std::string path = folder.Path();
		fPath = path + (!path.empty() && path.back() == '/' ? "" : "/") + name;
		fExisted = lstat(fPath.c_str(), &fBefore) == 0;
	}

	bool Replaced() const
	{
		struct stat after;
		if (fPath.empty() || lstat(fPath.c_str(), &after) != 0)
			return false;
		return !fExisted || after.st_ino != fBefore.st_ino || after.st_dev != fBefore.st_dev;
	}

private:
	std::string fPath;
	struct stat fBefore = {};
	bool fExisted = false;
};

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
		case B_SAVE_REQUESTED: {
			SavedName saved(message);
			WriteScript(message, fSelection, fBox->fTemplate.c_str(), fBox->fRunOnSave);
			if (saved.Replaced())
				fBox->TemplateSaved();
			break;
		}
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
