#include "ScriptWriter.h"

#include <string>
#include <string_view>

#include "Entry.h"
#include "Message.h"
#include "Path.h"
#include "ReplacingFile.h"
#include "ScriptLauncher.h"
#include "SelectionLeaves.h"
#include "ShowAlert.h"
#include "TemplateExpansion.h"

namespace {

constexpr std::string_view kHeader = "#!/bin/sh\n\n";

// False when the request names no file to write.
bool ReadRequest(const BMessage* saveRequest, entry_ref* folderRef, const char** name)
{
	return saveRequest != nullptr && saveRequest->FindRef("directory", folderRef) == B_OK
		&& saveRequest->FindString("name", name) == B_OK;
}

// Writes one line per entry; false when a write failed.
bool WriteLines(ReplacingFile& file, const BMessage* selection, const TemplateExpander& expander)
{
	if (selection == nullptr)
		return true;
	// Lines are gathered into pieces of about this size before they are
	// handed on, so a line costs no call of its own.
	constexpr size_t kPiece = 64 * 1024;
	SelectionLeaves leaves(*selection);
	std::string lines;
	int32 index = 0;
	for (std::string_view leaf; leaves.Next(&leaf);) {
		index++;	// the entry's number, counted from 1
		expander.AppendLine(lines, leaf, index);
		lines += '\n';
		if (lines.size() >= kPiece) {
			if (file.Write(lines) != B_OK)
				return false;
			lines.clear();
		}
	}
	return file.Write(lines) == B_OK;
}

}	// namespace

void WriteScript(BMessage* saveRequest, BMessage* selection, const char* tmpl, bool runOnSave)
{
	if (tmpl == nullptr || tmpl[0] == '\0') {
		ShowAlert("About...", "Output must be something...", B_INFO_ALERT);
		return;
	}
	entry_ref folderRef;
	const char* name = nullptr;
	if (!ReadRequest(saveRequest, &folderRef, &name))
		return;

	// The folder is taken as itself: a link there keeps its own path.
	BEntry folder(&folderRef, false);
	BPath folderPath;
	BPath scriptPath;
	ReplacingFile file;
	if (folder.GetPath(&folderPath) != B_OK || scriptPath.SetTo(folderPath.Path(), name, true) != B_OK
		|| file.Open(scriptPath.Path()) != B_OK) {
		ShowAlert("About...", "Can't create script file", B_WARNING_ALERT);
		return;
	}

	// A failure has already taken the new file away, and the name holds
	// what it held before.
	TemplateExpander expander(tmpl, folderPath.Path());
	if (file.Write(kHeader) != B_OK || !WriteLines(file, selection, expander) || file.Commit() != B_OK) {
		ShowAlert("About...", "Can't write script file", B_WARNING_ALERT);
		return;
	}
	// Only now is the whole script under the name.
	if (runOnSave)
		RunScript(scriptPath.Path());
}
