#include "Host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AddOnImage.h"
#include "CommandEntry.h"
#include "CommandLine.h"
#include "Display.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "MenuEntries.h"
#include "Message.h"
#include "PathList.h"
#include "ScriptCommand.h"
#include "Selection.h"
#include "SelectionBuilder.h"

namespace host {

namespace {

enum { kExitFailure = 1, kExitUsage = 2 };

bool WorkingFolder(std::string* folder, ErrorReport* errors)
{
	std::optional<std::string> current = CurrentFolder();
	if (!current) {
		errors->Add(std::string("cannot tell the current folder: ") + std::strerror(errno));
		return false;
	}
	*folder = std::move(*current);
	return true;
}

// Adds the refs of every path in order; reports each that is missing or
// refused.
bool AddRefs(const std::vector<PathSource>& sources, RefMaker* refs, BMessage* selection,
	ErrorReport* errors)
{
	SelectionBuilder builder(refs);
	for (const PathSource& source : sources) {
		if (source.kind == PathSource::Path) {
			builder.AddPath(source.value);
			continue;
		}
		std::string error;
		if (!ReadPathList(source.value, [&](std::string_view path) { builder.AddPath(path); }, &error))
			builder.AddProblem(error);
	}
	return builder.Finish(selection, [&](const std::string& problem) { errors->Add(problem); });
}

bool MakeFolderRef(const CommandLine& line, const std::string& workingFolder, RefMaker* refs,
	const BMessage& selection, entry_ref* folder, ErrorReport* errors)
{
	entry_ref first;
	if (!line.folder && selection.FindRef("refs", &first) == B_OK) {
		*folder = FolderOf(first);
		return true;
	}
	std::string error;
	if (refs->FolderRefFor(line.folder.value_or(workingFolder), folder, &error) != B_OK) {
		errors->Add(error);
		return false;
	}
	return true;
}

bool LoadAddOn(AddOnImage* image, ErrorReport* errors)
{
	std::vector<std::string> candidates = AddOnImageCandidates(RunningCommandPath());
	std::string path = FindAddOnImage(candidates);
	if (path.empty()) {
		std::string looked;
		for (const std::string& candidate : candidates)
			looked += (looked.empty() ? "'" : " and '") + candidate + "'";
		errors->Add("cannot find the add-on image; looked for " + looked);
		return false;
	}
	std::string error;
	if (!image->Load(path, &error)) {
		errors->Add(error);
		return false;
	}
	return true;
}

// The window, or with --template and --output the script alone, for the
// selection the arguments name.
int UseSelection(const CommandLine& line, ErrorReport* errors)
{
	std::string workingFolder;
	if (!WorkingFolder(&workingFolder, errors))
		return kExitFailure;
	RefMaker refs(workingFolder);
	BMessage selection;
	if (!AddRefs(line.sources, &refs, &selection, errors))
		return kExitFailure;
	if (line.action == HostAction::SaveScriptToOutput)
		return WriteScriptCommand(line, &refs, selection, errors);
	entry_ref folder;
	if (!MakeFolderRef(line, workingFolder, &refs, selection, &folder, errors))
		return kExitFailure;

	std::string whyNot;
	if (!display::Available(&whyNot)) {
		errors->Add("cannot open a display: " + whyNot);
		return kExitFailure;
	}
	AddOnImage image;
	if (!LoadAddOn(&image, errors))
		return kExitFailure;
	// Where the entries are, wherever --folder points the save panel.
	if (!EnterRunFolder(selection, PathOf(folder), errors))
		return kExitFailure;

	add_on::TakeFailure();
	image.ProcessRefs()(folder, &selection, nullptr);
	// Without a thread for its window the add-on returns at once.
	if (status_t failure = add_on::TakeFailure(); failure != B_OK) {
		errors->Add("cannot open the window: " + StatusText(failure));
		return kExitFailure;
	}
	// The window has closed; main's display session ends the display
	// thread as main returns, and reports it if it does not end in time.
	return 0;
}

int ChangeMenuEntries(HostAction action, ErrorReport* errors)
{
	MenuEntryFolders folders;
	std::string whyNot;
	if (!UserMenuEntryFolders(&folders, &whyNot)) {
		errors->Add(whyNot);
		return kExitFailure;
	}
	std::vector<std::string> notes;
	std::vector<std::string> problems;
	bool done;
	if (action == HostAction::InstallMenuEntries) {
		std::string command = RunningCommandPath();
		if (command.empty()) {
			errors->Add("cannot tell where this command is");
			return kExitFailure;
		}
		done = InstallMenuEntries(folders, command, &notes, &problems);
	} else {
		done = RemoveMenuEntries(folders, &problems);
	}
	for (const std::string& note : notes)
		std::printf("%s\n", note.c_str());
	for (const std::string& problem : problems)
		errors->Add(problem);
	return done ? 0 : kExitFailure;
}

int Run(int argc, const char* const* argv, ErrorReport* errors)
{
	CommandLine line;
	std::string error;
	bool parsed = ParseCommandLine(argc, argv, &line, &error);
	if (line.AsksForScript())
		errors->OnlyPrint();
	if (!parsed) {
		errors->Add(error);
		std::fputs("Try 'kaltro --help' for more.\n", stderr);
		return kExitUsage;
	}
	switch (line.action) {
		case HostAction::ShowHelp:
			std::fputs(UsageText(), stdout);
			return EndOutput();
		case HostAction::ShowVersion:
			std::puts("kaltro " KALTRO_VERSION);
			return EndOutput();
		case HostAction::InstallMenuEntries:
		case HostAction::RemoveMenuEntries:
			return ChangeMenuEntries(line.action, errors);
		case HostAction::OpenWindow:
		case HostAction::SaveScriptToOutput:
			break;
	}
	return UseSelection(line, errors);
}

}	// namespace

int RunHost(int argc, const char* const* argv)
{
	ErrorReport errors;
	int status = Run(argc, argv, &errors);
	if (status != 0)
		errors.ShowUnlessSeen();
	return status;
}

}	// namespace host
