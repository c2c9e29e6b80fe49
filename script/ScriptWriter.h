// Turns one confirmed save into a shell script on disk, and starts it when
// asked. Runs on the calling thread to its end; keeps nothing between
// calls; shows nothing.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "SaveOutcome.h"
#include "ScriptLauncher.h"
#include "SupportDefs.h"
#include "TemplateExpansion.h"

class BMessage;

// Where the bytes of a script go: a file about to replace a name, or a
// stream. Write adds bytes after those before; a failure is final.
class ScriptOutput {
public:
	virtual ~ScriptOutput() = default;
	virtual status_t Write(std::string_view bytes) = 0;
};

// The script's text: "#!/bin/sh\n\n", then, per entry of selection's
// "refs" (from index 0 up to the first missing one), the template filled in
// (ExpandTemplate) with folderPath as %P, and a line feed. %F is the name
// of the entry that a selected link leads to where that entry lies in the
// link's own folder; a link that leads to another folder, an entry that
// leads nowhere, or to the root folder, or has gone keeps its own name
// (LeafFinder). tmpl: not empty.
// B_OK, or the output's first failure, after which nothing more is written.
// Where a value cannot be written safely (TemplateExpander::AppendLine),
// B_NOT_ALLOWED with refusal filled in, and nothing written at all.
// Memory: a piece of output, and while the entries' types are learned,
// the names of up to a million entries (SelectionLeaves).
status_t WriteScriptText(ScriptOutput& out, const BMessage* selection, const char* tmpl,
	std::string_view folderPath, std::optional<Refusal>* refusal = nullptr);

// Starts the shell on a script; tests put their own in.
using ShellStarter = std::function<ShellStart(const char* scriptPath)>;

// One save, without any alert. saveRequest: entry ref "directory" (the
// chosen folder, taken as itself even when it is a link) and string "name".
// The script goes under the folder's path plus the name in one step
// (ReplacingFile): written to a new file that replaces the name only when
// whole. Whatever is under the name (a file, a link, a FIFO) stays as it
// was until then, and is never written through. Then, with runOnSave, the
// shell is started on it.
//   empty or null template             EmptyTemplate, the request unread
//   no "directory" or no "name"        NoTarget
//   the file cannot be made (no folder, a folder, a link to one or a
//   device under the name, an existing file this process may not write)
//                                      CannotCreate
//   a value stands where no form can quote it safely
//                                      Refused, with the refusal's text;
//                                      nothing renamed into place
//   a write, the flush or the rename fails
//                                      CannotWrite
//   written, runOnSave clear           Written
//   written, runOnSave set             Started, NoShell or CannotRun
//   written, runOnSave set, but another user could change the script or
//   put another under its name before the shell reads it
//                                      CannotRun, B_NOT_ALLOWED, not started
// Nothing is started unless the whole script is under its name.
SaveResult SaveScript(const BMessage* saveRequest, const BMessage* selection, const char* tmpl,
	bool runOnSave, const ShellStarter& start = StartShell);

