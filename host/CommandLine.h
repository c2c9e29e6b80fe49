// The kaltro command's arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class HostAction {
	OpenWindow,
	SaveScriptToOutput,	// --template and --output: the script is saved, no window opens
	ShowHelp,
	ShowVersion,
	InstallMenuEntries,
	RemoveMenuEntries,
};

// Where selected paths come from, in the order given: a FILE argument, or a
// list of NUL-separated paths (--from-file; "-" is standard input).
struct PathSource {
	enum Kind { Path, List } kind = Path;
	std::string value;

	bool operator==(const PathSource&) const = default;
};

struct CommandLine {
	HostAction action = HostAction::OpenWindow;
	std::optional<std::string> folder;		// --folder; the last one counts
	std::vector<PathSource> sources;
	std::optional<std::string> scriptTemplate;	// --template; the last one counts
	std::optional<std::string> output;			// --output; "-" is standard output
	bool run = false;							// --run

	// Whether any of --template, --output and --run was given.
	bool AsksForScript() const { return scriptTemplate || output || run; }
};

// Options may come anywhere before "--"; after it every argument is a FILE.
// A lone "-" is a FILE too. On a usage error gives false and the first
// problem's message; *line still holds what the other arguments say.
//   {"kaltro", "a", "--folder", "/d", "b"} -> folder "/d", sources a, b
//   {"kaltro", "--folder=/d", "--", "-x"}  -> folder "/d", sources -x
//   {"kaltro", "--template", "rm %F", "--output", "-", "a"}
//                                          -> WriteScript, sources a
//   {"kaltro", "--frobnicate"}             -> false, "unknown option '--frobnicate'"
//   {"kaltro", "--run", "--template", "t", "--output", "-"}
//                                          -> false: nothing to run
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

// What --help prints.
const char* UsageText();

}	// namespace host
