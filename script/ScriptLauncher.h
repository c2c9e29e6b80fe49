// Starts /bin/sh on a script just written. The path travels as the shell's
// one argument, byte for byte, never through a command line, so the file
// needs no execute permission. The shell is not waited for or tracked.
#pragma once

// Nothing happens when /bin/sh is not there; when it is there but cannot be
// started, the warning alert "Can't run script" (title "About...") is shown
// and dismissed before this returns.
void RunScript(const char* scriptPath);

namespace script_internal {
// RunScript with another shell in place of /bin/sh, so that tests can try
// a missing one and one that refuses to start.
void RunScriptWith(const char* shellPath, const char* scriptPath);
}	// namespace script_internal
