#include "ScriptWriter.h"

#include <string>
#include <string_view>

#include "Entry.h"
#include "File.h"
#include "LeafFinder.h"
#include "Message.h"
#include "Path.h"
#include "ScriptLauncher.h"
#include "ShowAlert.h"
#include "TemplateExpansion.h"

namespace {

constexpr std::string_view kHeader = "#!/bin/sh\n\n";

// A short write leaves a script that would run cut off.
bool WriteWhole(BFile& file, std::string_view bytes)
{
	return file.Write(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// False when the request names no file to write.
bool ReadRequest(const BMessage* saveRequest, entry_ref* folderRef, const char** name)
{
	return saveRequest != nullptr && saveRequest->FindRef("directory", folderRef) == B_OK
		&& saveRequest->FindString("name", name) == B_OK;
}

// Writes one line per entry; false when a write fell short.
bool WriteLines(BFile& file, const BMessage* selection, const TemplateExpander& expander)
{
	if (selection == nullptr)
		return true;
	LeafFinder leaves;
	entry_ref ref;
	std::string line;
	for (int32 index = 0; selection->FindRef("refs", index, &ref) == B_OK;) {
		index++;	// now the entry's number, counted from 1
		line.clear();
		expander.AppendLine(line, leaves.LeafOf(ref), index);
		line += '\n';
		if (!WriteWhole(file, line))
			return false;
	}
	return true;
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
	BFile file;
	if (folder.GetPath(&folderPath) == B_OK && scriptPath.SetTo(folderPath.Path(), name, true) == B_OK)
		file.SetTo(scriptPath.Path(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	if (file.InitCheck() != B_OK) {
		ShowAlert("About...", "Can't create script file", B_WARNING_ALERT);
		return;
	}

	TemplateExpander expander(tmpl, folderPath.Path());
	if (!WriteWhole(file, kHeader) || !WriteLines(file, selection, expander)) {
		ShowAlert("About...", "Can't write script file", B_WARNING_ALERT);
		return;
	}
	// The file stays open while the shell starts; every byte is already
	// with the system, so the shell reads the whole script.
	if (runOnSave)
		RunScript(scriptPath.Path());
}
