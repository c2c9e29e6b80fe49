#include "CommandLine.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Placeholder.h"

namespace host {

namespace {

enum class Option { None, Folder, FromFile, Template, Output, Run, Help, Version, Install, Remove };

struct OptionName {
	const char* name;
	Option option;
	bool takesValue;
};

constexpr OptionName kOptions[] = {
	{"--folder", Option::Folder, true},
	{"--from-file", Option::FromFile, true},
	{"--template", Option::Template, true},
	{"--output", Option::Output, true},
	{"--run", Option::Run, false},
	{"--help", Option::Help, false},
	{"--version", Option::Version, false},
	{"--install-file-manager-entries", Option::Install, false},
	{"--remove-file-manager-entries", Option::Remove, false},
};

const OptionName* FindOption(std::string_view name)
{
	for (const OptionName& option : kOptions) {
		if (name == option.name)
			return &option;
	}
	return nullptr;
}

bool SetAction(CommandLine* line, HostAction action, std::string* error)
{
	if (line->action != HostAction::OpenWindow && line->action != action) {
		*error = "only one of --help, --version, --install-file-manager-entries and"
			" --remove-file-manager-entries at a time";
		return false;
	}
	line->action = action;
	return true;
}

bool Apply(CommandLine* line, Option option, const std::string& value, std::string* error)
{
	switch (option) {
		case Option::Folder:
			line->folder = value;
			return true;
		case Option::FromFile:
			line->sources.push_back({PathSource::List, value});
			return true;
		case Option::Template:
			line->scriptTemplate = value;
			return true;
		case Option::Output:
			line->output = value;
			return true;
		case Option::Run:
			line->run = true;
			return true;
		case Option::Help:
			return SetAction(line, HostAction::ShowHelp, error);
		case Option::Version:
			return SetAction(line, HostAction::ShowVersion, error);
		case Option::Install:
			return SetAction(line, HostAction::InstallMenuEntries, error);
		case Option::Remove:
			return SetAction(line, HostAction::RemoveMenuEntries, error);
		case Option::None:
			break;
	}
	return true;
}

bool IsOption(const char* argument)
{
	return argument[0] == '-' && argument[1] != '\0';
}

// The options that write a script without the window go together, or not
// at all.
bool CheckScriptOptions(CommandLine* line, std::string* error)
{
	if (!line->AsksForScript())
		return true;
	if (line->action != HostAction::OpenWindow)
		*error = "--template, --output and --run do not go with --help, --version or the file"
			" manager entry options";
	else if (!line->scriptTemplate && !line->output)
		*error = "option '--run' needs '--template' and '--output'";
	else if (!line->scriptTemplate)
		*error = "option '--output' needs '--template' too";
	else if (!line->output)
		*error = "option '--template' needs '--output' too (a file, or - for standard output)";
	else if (line->run && *line->output == "-")
		*error = "option '--run' needs a script file to run, and '--output -' writes none";
	else
		line->action = HostAction::SaveScriptToOutput;
	return line->action == HostAction::SaveScriptToOutput;
}

// Reads every argument, even past a problem, so that the line tells what
// was asked for; the first problem is the one reported.
bool Parse(int argc, const char* const* argv, CommandLine& parsed, std::string* error)
{
	std::string problem;
	auto fail = [&](std::string message) {
		if (problem.empty())
			problem = std::move(message);
	};
	bool optionsEnded = false;
	for (int index = 1; index < argc; index++) {
		const char* argument = argv[index];
		if (optionsEnded || !IsOption(argument)) {
			parsed.sources.push_back({PathSource::Path, argument});
			continue;
		}
		if (std::strcmp(argument, "--") == 0) {
			optionsEnded = true;
			continue;
		}
		std::string_view text = argument;
		size_t equals = text.find('=');
		const OptionName* option = FindOption(text.substr(0, equals));
		if (option == nullptr) {
			fail("unknown option '" + std::string(text) + "'");
			continue;
		}
		std::string value;
		if (option->takesValue && equals != std::string_view::npos) {
			value = text.substr(equals + 1);
		} else if (option->takesValue) {
			if (index + 1 == argc) {
				fail("option '" + std::string(text) + "' needs a value");
				continue;
			}
			value = argv[++index];
		} else if (equals != std::string_view::npos) {
			fail("option '" + std::string(option->name) + "' takes no value");
			continue;
		}
		std::string applyError;
		if (!Apply(&parsed, option->option, value, &applyError))
			fail(applyError);
	}
	bool takesPaths = parsed.action == HostAction::OpenWindow;
	if (!takesPaths && (!parsed.sources.empty() || parsed.folder))
		fail("--help, --version and the file manager entry options take no files or folder");
	std::string scriptError;
	if (!CheckScriptOptions(&parsed, &scriptError))
		fail(scriptError);
	if (problem.empty())
		return true;
	*error = problem;
	return false;
}

}	// namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error)
{
	CommandLine parsed;
	bool parsedWell = Parse(argc, argv, parsed, error);
	*line = std::move(parsed);
	return parsedWell;
}

namespace {

// The --template option's words, filled from the placeholders' table and
// wrapped to the help's column.
std::string TemplateOptionText()
{
	std::string words = "the command for each FILE, as typed into Output:";
	for (const PlaceholderRow& row : kPlaceholders) {
		words += row.placeholder == kPlaceholders[0].placeholder ? " %" : ", %";
		words += row.letter;
		words += row.placeholder == kPlaceholders[0].placeholder ? " is " : " ";
		words += row.usage;
	}
	const std::string indent(21, ' ');
	constexpr size_t kWidth = 78;
	std::string text;
	std::string line = indent;
	size_t at = 0;
	while (at < words.size()) {
		size_t end = words.find(' ', at);
		if (end == std::string::npos)
			end = words.size();
		const std::string_view word(words.data() + at, end - at);
		if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
			text += line + "\n";
			line = indent;
		}
		if (line.size() > indent.size())
			line += ' ';
		line += word;
		at = end + 1;
	}
	return text + line + "\n";
}

}	// namespace

const char* UsageText()
{
	static const std::string text = std::string(
		"Usage: kaltro [--folder DIR] [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --template TEMPLATE --output SCRIPT [--run] [--folder DIR]\n"
		"              [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --template TEMPLATE --output - [--folder DIR]\n"
		"              [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --install-file-manager-entries | --remove-file-manager-entries\n"
		"       kaltro --help | --version\n"
		"\n"
		"Opens the Kaltro window on the selected FILEs, which turns them into a\n"
		"/bin/sh script, one line per FILE in the order given. With --template and\n"
		"--output it writes the script that the window would write, with no window\n"
		"and no display. The FILEs must lie in one folder (a link counts as lying\n"
		"where it is, not where it leads), and a started script runs there; the\n"
		"root folder itself cannot be selected.\n"
		"\n"
		"  --folder DIR       the folder the save panel starts in; by default the\n"
		"                     folder of the FILEs, or the current folder when there\n"
		"                     is none. It does not change where a script runs, nor\n"
		"                     allow FILEs from more than one folder. With --output,\n"
		"                     a relative SCRIPT is saved there, as a name typed in\n"
		"                     the save panel is; with --output - it is the folder\n"
		"                     that %P names\n"
		"  --from-file LIST   also select the paths listed in the file LIST, each ended\n"
		"                     by a NUL byte (as find -print0 writes them); '-' reads\n"
		"                     standard input; may be given more than once\n"
		"  --template TEMPLATE\n")
		+ TemplateOptionText() +
		"  --output SCRIPT    save the script as SCRIPT, as the window saves it: whole\n"
		"                     or not at all, in place of what is there; %P is its\n"
		"                     folder. '-' writes it to standard output instead, with\n"
		"                     the current folder (or --folder) as %P\n"
		"  --run              then start /bin/sh on SCRIPT in the FILEs' folder, as\n"
		"                     \"Run script on save\" does, without waiting for it\n"
		"  --install-file-manager-entries\n"
		"                     offer \"Kaltro...\" on selected files and folders in GNOME\n"
		"                     Files, Nemo, Caja, Thunar, Dolphin and PCManFM-Qt, for\n"
		"                     the current user; other entries are left alone\n"
		"  --remove-file-manager-entries\n"
		"                     remove what --install-file-manager-entries wrote, and\n"
		"                     the folders that held it once they are empty\n"
		"  --help             show this help and exit\n"
		"  --version          show the version and exit\n"
		"  --                 end of options: every later argument is a FILE\n"
		"\n"
		"Relative paths are taken from the current folder, a relative SCRIPT from\n"
		"--folder when it is given. With no FILE at all, the window says that none\n"
		"is selected, while --output writes the script's first two lines alone, a\n"
		"script that does nothing, so that a pipeline that found no files runs\n"
		"nothing. --output prints nothing but the script for '-'. Problems are\n"
		"printed on standard error; when that is no terminal (a file manager\n"
		"started kaltro) and no script was asked for, they also appear in an\n"
		"alert. Exit status: 0 when the window has been closed or the script is\n"
		"written (and started), 1 on an error, 2 on a usage error.\n"
		"\n"
		"Examples:\n"
		"  kaltro --template 'mv %F photo-%N.jpg' --output rename.sh -- *.jpg\n"
		"  find . -maxdepth 1 -name '*.log' -print0 |\n"
		"      kaltro --template 'gzip -- %F' --output - --from-file - | sh\n";
	return text.c_str();
}

}	// namespace host
