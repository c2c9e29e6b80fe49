// The save panel: Qt's own save dialog (not a native one), not modal,
// asking before it replaces a file. Each confirmation posts
// B_SAVE_REQUESTED with "directory" (entry_ref of the chosen folder) and
// "name" (the file name) to the target; confirming and cancelling hide it.
// Display thread only.
#pragma once

#include <QFileDialog>

#include "Display.h"

namespace display {

class QtSavePanel : public QFileDialog {
	Q_OBJECT

public:
	explicit QtSavePanel(const SavePanelRequest& request);

	// Shows the panel: in its start folder the first time, afterwards
	// where the user left it.
	void Present(const SavePanelRequest& request);
	// Posts nothing more, answers a pending replace question with no, and
	// deletes the panel once no call of its own is under way.
	void Retire();

protected:
	void accept() override;

private:
	void Confirmed();

	BMessenger fTarget;
	int fAccepting = 0;
	bool fRetired = false;
};

}	// namespace display
