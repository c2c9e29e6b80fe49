// The Tracker's file panel, as a save panel. It lives in the display, not
// in a window of the program: Show returns at once, and each confirmation
// sends B_SAVE_REQUESTED, with "directory" (entry_ref of the chosen folder)
// and "name" (string), to the target. The panel hides itself when confirmed
// or cancelled and asks before replacing a file.
//
// Only what a save panel needs is drawn: an open panel shows nothing, node
// flavours and multiple selection do not apply, and a message given here is
// kept but the standard save request is what is sent.
#pragma once

#include <memory>
#include <string>

#include "Display.h"
#include "EntryRef.h"
#include "Message.h"
#include "Messenger.h"

class BRefFilter;

enum file_panel_mode {
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};

enum {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
};

class BFilePanel {
public:
	// target is copied (null: no target, confirmations go nowhere);
	// start_directory is read now (null: the working folder); message is
	// taken.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
		const entry_ref* start_directory = nullptr, uint32 node_flavors = 0,
		bool allow_multiple_selection = true, BMessage* message = nullptr, BRefFilter* filter = nullptr,
		bool modal = false, bool hide_when_done = true);
	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;
	// Closes the panel, shown or hidden.
	virtual ~BFilePanel();

	// Shows the panel, the same one on every call, and returns at once.
	void Show();

	file_panel_mode PanelMode() const { return fMode; }
	BMessenger Messenger() const { return fTarget; }
	// The absolute path of the folder the panel starts in.
	const char* StartDirectory() const { return fStartDirectory.c_str(); }

private:
	const display::ObjectId fId;
	file_panel_mode fMode;
	BMessenger fTarget;
	std::string fStartDirectory;
	std::unique_ptr<BMessage> fMessage;
	bool fShown = false;
};
