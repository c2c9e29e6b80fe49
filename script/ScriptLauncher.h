// Starts /bin/sh on a script just written. The path travels as the shell's
// one argument, byte for byte, never through a command line, so the file
// needs no execute permission. The shell is not waited for or tracked.
#pragma once

enum class ShellStart {
	Started,
	NoShell,	// /bin/sh is not there: nothing to start
	Refused,	// it is there, but could not be started
};

// Starts the shell and says how it went; shows nothing.
ShellStart StartShell(const char* scriptPath);

namespace script_internal {
// With another shell in place of /bin/sh, so that tests can try a missing
// one and one that refuses to start.
ShellStart StartShellWith(const char* shellPath, const char* scriptPath);
}	// namespace script_internal
