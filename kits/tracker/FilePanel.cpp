#include "FilePanel.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace {

std::string WorkingFolder()
{
	std::vector<char> buffer(256);
	while (getcwd(buffer.data(), buffer.size()) == nullptr) {
		if (errno != ERANGE)
			return "/";
		buffer.resize(buffer.size() * 2);
	}
	return buffer.data();
}

}	// namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* start_directory,
	uint32, bool, BMessage* message, BRefFilter*, bool, bool)
	:
	fId(display::NewObjectId()),
	fMode(mode),
	fTarget(target != nullptr ? *target : BMessenger()),
	fStartDirectory(start_directory != nullptr ? start_directory->Path() : WorkingFolder()),
	fMessage(message)
{
}

BFilePanel::~BFilePanel()
{
	if (fShown)
		display::Get().DestroySavePanel(fId);
}

void BFilePanel::Show()
{
	if (fMode != B_SAVE_PANEL)
		return;
	fShown = true;
	display::Get().ShowSavePanel(display::SavePanelRequest{fId, fStartDirectory, fTarget});
}
