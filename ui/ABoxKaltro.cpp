#include "ABoxKaltro.h"

#include "CheckBox.h"
#include "KaltroCommands.h"
#include "Message.h"
#include "TemplateHistory.h"
#include "TextControl.h"

namespace {
const uint32 kControlFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;
}

TBoxKaltro::TBoxKaltro(BRect frame)
	:
	BBox(frame, "ABoxKaltro", B_FOLLOW_ALL_SIDES, kControlFlags, B_FANCY_BORDER)
{
	SetLabel("");

	fTextControl = new BTextControl(BRect(5, 5, 270, 20), "ATextControl", "Output", "",
		new BMessage(MSG_OUTPUT_CHANGED), B_FOLLOW_ALL_SIDES, kControlFlags);
	fTextControl->SetDivider(40);
	fTextControl->SetAlignment(B_ALIGN_RIGHT, B_ALIGN_LEFT);
	// The field starts empty; the templates that saved before are offered.
	fTextControl->SetSuggestions(ReadTemplates(TemplateHistoryPath()));
	AddChild(fTextControl);

	fCheckBox = new BCheckBox(BRect(7, 41, 142, 59), "ACheckBoxRun", "Run script on save",
		new BMessage(MSG_RUN_TOGGLED), B_FOLLOW_ALL_SIDES, kControlFlags);
	AddChild(fCheckBox);

	fRunOnSave = false;
	fTemplate.clear();
}

TBoxKaltro::~TBoxKaltro() = default;

void TBoxKaltro::TemplateSaved()
{
	std::string path = TemplateHistoryPath();
	if (!fTemplate.empty() && RememberTemplate(path, fTemplate))
		fTextControl->SetSuggestions(ReadTemplates(path));
}

void TBoxKaltro::AttachedToWindow()
{
	fTextControl->SetTarget(this);
	fCheckBox->SetTarget(this);
	BBox::AttachedToWindow();
}

void TBoxKaltro::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_OUTPUT_CHANGED:
			fTemplate = fTextControl->Text();
			break;
		case MSG_RUN_TOGGLED:
			fRunOnSave = fCheckBox->Value() != 0;
			break;
		default:
			BBox::MessageReceived(message);
			break;
	}
}
