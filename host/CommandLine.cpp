#include "CommandLine.h"

#include <cstring>
#include <string>
#include <string_view>

#include "UsageText.h"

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

const char* UsageText()
{
	return kUsageText.data();
}

}	// namespace host
