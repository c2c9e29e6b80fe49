#include "ScriptWriter.h"

#include <optional>
#include <string>
#include <string_view>

#include "Entry.h"
#include "Message.h"
#include "Path.h"
#include "ReplacingFile.h"
#include "SelectionLeaves.h"
#include "TemplateExpansion.h"

namespace {

constexpr std::string_view kHeader = "#!/bin/sh\n\n";

class FileOutput : public ScriptOutput {
public:
	explicit FileOutput(ReplacingFile& file) : fFile(file) {}
	status_t Write(std::string_view bytes) override { return fFile.Write(bytes); }

private:
	ReplacingFile& fFile;
};

// False when the request names no file to write.
bool ReadRequest(const BMessage* saveRequest, entry_ref* folderRef, const char** name)
{
	return saveRequest != nullptr && saveRequest->FindRef("directory", folderRef) == B_OK
		&& saveRequest->FindString("name", name) == B_OK;
}

// Writes the header and one line per entry; the first failure ends it.
// Where a value may be refused, nothing goes out before every line is made.
status_t WriteLines(ScriptOutput& out, const BMessage* selection, const TemplateExpander& expander,
	std::optional<Refusal>* refusal)
{
	// Lines are gathered into pieces of about this size before they are
	// handed on, so a line costs no call of its own.
	constexpr size_t kPiece = 64 * 1024;
	const bool hold = expander.MayRefuse();
	std::string lines(kHeader);
	if (!hold) {
		if (status_t status = out.Write(lines); status != B_OK)
			return status;
		lines.clear();
	}
	if (selection != nullptr) {
		SelectionLeaves leaves(*selection);
		int32 index = 0;
		Refusal refused;
		for (std::string_view leaf; leaves.Next(&leaf);) {
			index++;	// the entry's number, counted from 1
			if (!expander.AppendLine(lines, leaf, index, &refused)) {
				if (refusal != nullptr)
					*refusal = std::move(refused);
				return B_NOT_ALLOWED;
			}
			lines += '\n';
			if (!hold && lines.size() >= kPiece) {
				if (status_t status = out.Write(lines); status != B_OK)
					return status;
				lines.clear();
			}
		}
	}
	return out.Write(lines);
}

SaveOutcome Start(const ShellStarter& start, const std::string& scriptPath)
{
	switch (start(scriptPath.c_str())) {
		case ShellStart::Started:
			return SaveOutcome::Started;
		case ShellStart::NoShell:
			return SaveOutcome::NoShell;
		case ShellStart::Refused:
			break;
	}
	return SaveOutcome::CannotRun;
}

}	// namespace

status_t WriteScriptText(ScriptOutput& out, const BMessage* selection, const char* tmpl,
	std::string_view folderPath, std::optional<Refusal>* refusal)
{
	return WriteLines(out, selection, TemplateExpander(tmpl, folderPath), refusal);
}

SaveResult SaveScript(const BMessage* saveRequest, const BMessage* selection, const char* tmpl,
	bool runOnSave, const ShellStarter& start)
{
	if (tmpl == nullptr || tmpl[0] == '\0')
		return {SaveOutcome::EmptyTemplate, ""};
	entry_ref folderRef;
	const char* name = nullptr;
	if (!ReadRequest(saveRequest, &folderRef, &name))
		return {SaveOutcome::NoTarget, ""};

	// The folder is taken as itself: a link there keeps its own path.
	BEntry folder(&folderRef, false);
	BPath folderPath;
	BPath scriptPath;
	status_t status = folder.GetPath(&folderPath);
	if (status == B_OK)
		status = scriptPath.SetTo(folderPath.Path(), name, true);
	if (status != B_OK)
		return {SaveOutcome::CannotCreate, "", status};
	SaveResult result{SaveOutcome::CannotCreate, scriptPath.Path()};
	ReplacingFile file;
	if (result.status = file.Open(result.scriptPath); result.status != B_OK)
		return result;

	// A failure has already taken the new file away, and the name holds
	// what it held before.
	FileOutput out(file);
	std::optional<Refusal> refusal;
	result.status = WriteScriptText(out, selection, tmpl, folderPath.Path(), &refusal);
	if (refusal) {
		// Nothing was committed: the new file goes with file, unrenamed.
		file.Abandon();
		result.outcome = SaveOutcome::Refused;
		result.refusal = RefusalText(*refusal);
		result.status = B_OK;
		return result;
	}
	if (result.status == B_OK)
		result.status = file.Commit();
	if (result.status != B_OK) {
		result.outcome = SaveOutcome::CannotWrite;
		return result;
	}
	// Only now is the whole script under the name.
	if (!runOnSave) {
		result.outcome = SaveOutcome::Written;
		return result;
	}
	// The shell reads the script by its name: nobody else may be able to
	// change what is there before it does.
	if (result.status = file.CheckOnlyOwnerMayChange(); result.status != B_OK) {
		result.outcome = SaveOutcome::CannotRun;
		return result;
	}
	result.outcome = Start(start, result.scriptPath);
	return result;
}
