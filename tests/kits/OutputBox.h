// A box like the script window's output box, with a Save button beside it
// in the window: it targets its controls at itself once attached, reads the
// text and value from the controls (never from the message) and notes what
// it heard. Read Heard() with the window locked.
#pragma once

#include <string>
#include <vector>

#include "AppDefs.h"
#include "Box.h"
#include "Button.h"
#include "CheckBox.h"
#include "FilePanel.h"
#include "Message.h"
#include "Path.h"
#include "TextControl.h"

enum : uint32 { kOutputChanged = 'NGED', kRunToggled = '_RUN', kSave = 'N_OK' };

class OutputBox : public BBox {
public:
	// With a start folder, Save shows a save panel that starts there.
	explicit OutputBox(const entry_ref* startFolder = nullptr)
		:
		BBox(BRect(8, 7, 295, 99), "box", B_FOLLOW_ALL_SIDES),
		fStartFolder(startFolder)
	{
		fField = new BTextControl(BRect(5, 5, 270, 20), "field", "Output", "", new BMessage(kOutputChanged),
			B_FOLLOW_ALL_SIDES);
		fField->SetDivider(40);
		AddChild(fField);
		fCheckBox = new BCheckBox(BRect(7, 41, 142, 59), "check", "Run script on save", new BMessage(kRunToggled));
		AddChild(fCheckBox);
	}

	~OutputBox() override { delete fPanel; }

	void AttachedToWindow() override
	{
		fField->SetTarget(this);
		fCheckBox->SetTarget(this);
		BBox::AttachedToWindow();
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kOutputChanged:
				fHeard.push_back(std::string("output:") + fField->Text());
				break;
			case kRunToggled:
				fHeard.push_back("run:" + std::to_string(fCheckBox->Value()));
				break;
			case kSave:
				fHeard.push_back("save");
				ShowPanel();
				break;
			case B_SAVE_REQUESTED:
				fHeard.push_back("save request:" + Requested(message));
				break;
			default:
				BBox::MessageReceived(message);
		}
	}

	const std::vector<std::string>& Heard() const { return fHeard; }
	void ClearHeard() { fHeard.clear(); }
	BTextControl* Field() const { return fField; }
	BCheckBox* CheckBox() const { return fCheckBox; }

private:
	void ShowPanel()
	{
		if (fStartFolder == nullptr)
			return;
		if (fPanel == nullptr) {
			BMessenger target(this);
			fPanel = new BFilePanel(B_SAVE_PANEL, &target, fStartFolder, B_FILE_NODE, false);
		}
		fPanel->Show();
	}

	static std::string Requested(const BMessage* request)
	{
		entry_ref folder;
		const char* name = nullptr;
		if (request->FindRef("directory", &folder) != B_OK || request->FindString("name", &name) != B_OK)
			return "incomplete";
		BPath path(folder.directory.c_str(), folder.name.c_str());
		return std::string(path.Path() != nullptr ? path.Path() : "?") + "/" + name;
	}

	const entry_ref* fStartFolder;
	BFilePanel* fPanel = nullptr;
	BTextControl* fField;
	BCheckBox* fCheckBox;
	std::vector<std::string> fHeard;
};
