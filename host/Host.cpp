#include "Host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AddOnImage.h"
#include "CommandLine.h"
#include "Display.h"
#include "FileManagerEntries.h"
#include "Message.h"
#include "PathList.h"
#include "Selection.h"

namespace host {

namespace {

enum { kExitFailure = 1, kExitUsage = 2 };

void Complain(const std::string& message)
{
	std::fprintf(stderr, "kaltro: %s\n", message.c_str());
}

bool CurrentFolder(std::string* folder)
{
	std::vector<char> buffer(256);
	while (getcwd(buffer.data(), buffer.size()) == nullptr) {
		if (errno != ERANGE) {
			Complain(std::string("cannot tell the current folder: ") + std::strerror(errno));
			return false;
		}
		buffer.resize(buffer.size() * 2);
	}
	*folder = buffer.data();
	return true;
}

// Adds the refs of every path in order; complains of each that is missing.
bool AddRefs(const std::vector<PathSource>& sources, RefMaker* refs, BMessage* selection)
{
	bool complete = true;
	auto add = [&](const std::string& path) {
		entry_ref ref;
		std::string error;
		if (refs->RefFor(path, &ref, &error) != B_OK) {
			Complain(error);
			complete = false;
			return;
		}
		selection->AddRef("refs", &ref);
	};
	for (const PathSource& source : sources) {
		if (source.kind == PathSource::Path) {
			add(source.value);
			continue;
		}
		std::vector<std::string> paths;
		std::string error;
		if (!ReadPathList(source.value, &paths, &error)) {
			Complain(error);
			complete = false;
			continue;
		}
		for (const std::string& path : paths)
			add(path);
	}
	return complete;
}

bool MakeFolderRef(const CommandLine& line, const std::string& workingFolder, RefMaker* refs,
	const BMessage& selection, entry_ref* folder)
{
	entry_ref first;
	if (!line.folder && selection.FindRef("refs", &first) == B_OK) {
		*folder = FolderOf(first);
		return true;
	}
	std::string error;
	if (refs->FolderRefFor(line.folder.value_or(workingFolder), folder, &error) != B_OK) {
		Complain(error);
		return false;
	}
	return true;
}

bool LoadAddOn(AddOnImage* image)
{
	std::vector<std::string> candidates = AddOnImageCandidates(RunningCommandPath());
	std::string path = FindAddOnImage(candidates);
	if (path.empty()) {
		std::string looked;
		for (const std::string& candidate : candidates)
			looked += (looked.empty() ? "'" : " and '") + candidate + "'";
		Complain("cannot find the add-on image; looked for " + looked);
		return false;
	}
	std::string error;
	if (!image->Load(path, &error)) {
		Complain(error);
		return false;
	}
	return true;
}

int OpenWindow(const CommandLine& line)
{
	std::string workingFolder;
	if (!CurrentFolder(&workingFolder))
		return kExitFailure;
	RefMaker refs(workingFolder);
	BMessage selection;
	entry_ref folder;
	if (!AddRefs(line.sources, &refs, &selection)
		|| !MakeFolderRef(line, workingFolder, &refs, selection, &folder))
		return kExitFailure;

	std::string whyNot;
	if (!display::Available(&whyNot)) {
		Complain("cannot open a display: " + whyNot);
		return kExitFailure;
	}
	AddOnImage image;
	if (!LoadAddOn(&image))
		return kExitFailure;
	// A script the add-on starts runs here, so the names that %F puts in
	// it are found.
	std::string folderPath = PathOf(folder);
	if (chdir(folderPath.c_str()) != 0) {
		Complain("cannot change to '" + folderPath + "': " + std::strerror(errno));
		return kExitFailure;
	}

	image.ProcessRefs()(folder, &selection, nullptr);

	// The add-on's display thread lives on. Static destructors would tear
	// down what it still uses, so the process ends without them.
	std::fflush(nullptr);
	std::_Exit(0);
}

int ChangeEntries(HostAction action)
{
	EntryFolders folders;
	std::string whyNot;
	if (!UserEntryFolders(&folders, &whyNot)) {
		Complain(whyNot);
		return kExitFailure;
	}
	std::vector<std::string> problems;
	bool done;
	if (action == HostAction::InstallEntries) {
		std::string command = RunningCommandPath();
		if (command.empty()) {
			Complain("cannot tell where this command is");
			return kExitFailure;
		}
		done = InstallFileManagerEntries(folders, command, &problems);
	} else {
		done = RemoveFileManagerEntries(folders, &problems);
	}
	for (const std::string& problem : problems)
		Complain(problem);
	return done ? 0 : kExitFailure;
}

}	// namespace

int RunHost(int argc, const char* const* argv)
{
	CommandLine line;
	std::string error;
	if (!ParseCommandLine(argc, argv, &line, &error)) {
		Complain(error);
		std::fputs("Try 'kaltro --help' for more.\n", stderr);
		return kExitUsage;
	}
	switch (line.action) {
		case HostAction::ShowHelp:
			std::fputs(UsageText(), stdout);
			return 0;
		case HostAction::ShowVersion:
			std::puts("kaltro " KALTRO_VERSION);
			return 0;
		case HostAction::InstallEntries:
		case HostAction::RemoveEntries:
			return ChangeEntries(line.action);
		case HostAction::OpenWindow:
			break;
	}
	return OpenWindow(line);
}

}	// namespace host
