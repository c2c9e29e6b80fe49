/*
 * Launches a shell through the roster with the script's path as its one argument, and tells a
 * shell path that gives no ref from a failed launch.
 */
#include "ScriptLauncher.h"

#include "Entry.h"
#include "Roster.h"

ShellStart StartShell(const char* scriptPath) { return script_internal::StartShellWith("/bin/sh", scriptPath); }

namespace script_internal {

ShellStart StartShellWith(const char* shellPath, const char* scriptPath)
{
	entry_ref shell;
	if (get_ref_for_path(shellPath, &shell) != B_OK)
		return ShellStart::NoShell;
	const char* args[] = {scriptPath, nullptr};
	return be_roster->Launch(&shell, 1, args) == B_OK ? ShellStart::Started : ShellStart::Refused;
}

}	// namespace script_internal
