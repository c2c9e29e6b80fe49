#include "ScriptLauncher.h"

#include "Entry.h"
#include "Roster.h"
#include "ShowAlert.h"

void RunScript(const char* scriptPath) { script_internal::RunScriptWith("/bin/sh", scriptPath); }

namespace script_internal {

void RunScriptWith(const char* shellPath, const char* scriptPath)
{
	entry_ref shell;
	if (get_ref_for_path(shellPath, &shell) != B_OK)
		return;
	const char* args[] = {scriptPath, nullptr};
	if (be_roster->Launch(&shell, 1, args) != B_OK)
		ShowAlert("About...", "Can't run script", B_WARNING_ALERT);
}

}	// namespace script_internal
