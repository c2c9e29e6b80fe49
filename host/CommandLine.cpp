#include "CommandLine.h"

#include <cstring>
#include <string_view>

namespace host {

namespace {

enum class Option { None, Folder, FromFile, Help, Version, Install, Remove };

struct OptionName {
	const char* name;
	Option option;
	bool takesValue;
};

constexpr OptionName kOptions[] = {
	{"--folder", Option::Folder, true},
	{"--from-file", Option::FromFile, true},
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

}	// namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error)
{
	CommandLine parsed;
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
			*error = "unknown option '" + std::string(text) + "'";
			return false;
		}
		std::string value;
		if (option->takesValue && equals != std::string_view::npos) {
			value = text.substr(equals + 1);
		} else if (option->takesValue) {
			if (index + 1 == argc) {
				*error = "option '" + std::string(text) + "' needs a value";
				return false;
			}
			value = argv[++index];
		} else if (equals != std::string_view::npos) {
			*error = "option '" + std::string(option->name) + "' takes no value";
			return false;
		}
		if (!Apply(&parsed, option->option, value, error))
			return false;
	}
	bool takesPaths = parsed.action == HostAction::OpenWindow;
	if (!takesPaths && (!parsed.sources.empty() || parsed.folder)) {
		*error = "--help, --version and the file manager entry options take no files or folder";
		return false;
	}
	*line = std::move(parsed);
	return true;
}

const char* UsageText()
{
	return
		"Usage: kaltro [--folder DIR] [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --install-file-manager-entries | --remove-file-manager-entries\n"
		"       kaltro --help | --version\n"
		"\n"
		"Opens the Kaltro window on the selected FILEs, which turns them into a\n"
		"/bin/sh script, one line per FILE in the order given. The FILEs must lie\n"
		"in one folder (a link counts as lying where it is, not where it leads),\n"
		"and a script started on save runs there; the root folder itself cannot\n"
		"be selected.\n"
		"\n"
		"  --folder DIR       the folder the save panel starts in; by default the\n"
		"                     folder of the FILEs, or the current folder when there\n"
		"                     is none. It does not change where a script runs, nor\n"
		"                     allow FILEs from more than one folder\n"
		"  --from-file LIST   also select the paths listed in the file LIST, each ended\n"
		"                     by a NUL byte (as find -print0 writes them); '-' reads\n"
		"                     standard input; may be given more than once\n"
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
		"Relative paths are taken from the current folder. Problems are printed on\n"
		"standard error; when that is no terminal (a file manager started kaltro),\n"
		"they also appear in an alert. Exit status: 0 when the window has been\n"
		"closed, 1 on an error, 2 on a usage error.\n";
}

}	// namespace host
