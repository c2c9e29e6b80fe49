// The framed group holding the Output field and the run-on-save check box.
// It keeps the template as last committed and a run flag that follows the
// check box; the panel view reads both for each save.
#pragma once

#include <string>

#include "Box.h"

class BCheckBox;
class BTextControl;

class TBoxKaltro : public BBox {
public:
	explicit TBoxKaltro(BRect frame);
	~TBoxKaltro() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;

private:
	friend class TViewKaltro;

	// The committed template saved a script: it is remembered for the
	// windows to come, and offered first here.
	void TemplateSaved();

	BCheckBox* fCheckBox;
	BTextControl* fTextControl;
	// Held whole at any length: a cut command could do harm.
	std::string fTemplate;
	bool fRunOnSave;
};
