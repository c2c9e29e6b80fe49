// The kaltro command's arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class HostAction { OpenWindow, ShowHelp, ShowVersion, InstallMenuEntries, RemoveMenuEntries };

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
};

// Options may come anywhere before "--"; after it every argument is a FILE.
// A lone "-" is a FILE too. On a usage error gives false and the message.
//   {"kaltro", "a", "--folder", "/d", "b"} -> folder "/d", sources a, b
//   {"kaltro", "--folder=/d", "--", "-x"}  -> folder "/d", sources -x
//   {"kaltro", "--frobnicate"}             -> false, "unknown option '--frobnicate'"
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

// What --help prints.
const char* UsageText();

}	// namespace host
