#include "ScriptCommand.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "AppDefs.h"
#include "Errors.h"
#include "SystemCalls.h"

namespace host {

namespace {

enum { kExitFailure = 1 };

// Standard output in blocks, so that a huge selection takes few writes; a
// pipe may take a part of a block at a time.
class StandardOutput : public ScriptOutput {
public:
	status_t Write(std::string_view bytes) override
	{
		fBuffer.append(bytes);
		return fBuffer.size() < kBlock ? B_OK : Flush();
	}

	status_t Flush()
	{
		if (!sys::WriteAll(STDOUT_FILENO, fBuffer.data(), fBuffer.size()))
			return status_from_errno(errno);
		fBuffer.clear();
		return B_OK;
	}

private:
	static constexpr size_t kBlock = 64 * 1024;
	std::string fBuffer;
};

// The folder a script is saved in. A link there keeps its own name in %P,
// as it does in a folder that the save panel gives.
bool SaveFolderRef(RefMaker* refs, const std::string& path, entry_ref* folder, std::string* error)
{
	if (refs->FolderRefFor(path, folder, error) != B_OK)
		return false;
	entry_ref own;
	std::string rootRefused;
	if (refs->RefFor(path, &own, &rootRefused) == B_OK)
		*folder = own;
	return true;
}

int WriteToStandardOutput(const CommandLine& line, RefMaker* refs, const BMessage& selection,
	ErrorReport* errors)
{
	entry_ref folder;
	std::string error;
	if (!SaveFolderRef(refs, line.folder.value_or("."), &folder, &error)) {
		errors->Add(error);
		return kExitFailure;
	}
	if (line.scriptTemplate->empty()) {
		errors->Add("the template is empty");
		return kExitFailure;
	}
	// A file size limit on a redirected output is a failed write, told.
	struct sigaction ignore{};
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	struct sigaction before{};
	sigaction(SIGXFSZ, &ignore, &before);
	StandardOutput out;
	std::optional<Refusal> refusal;
	status_t status = WriteScriptText(out, &selection, line.scriptTemplate->c_str(), PathOf(folder), &refusal);
	if (refusal) {
		errors->Add(RefusalText(*refusal));
		return kExitFailure;
	}
	if (status == B_OK)
		status = out.Flush();
	sigaction(SIGXFSZ, &before, nullptr);
	if (status != B_OK) {
		errors->Add("cannot write the script to standard output: " + StatusText(status));
		return kExitFailure;
	}
	return 0;
}

// What the save came to, in words that name FILE as it was given.
int Report(const SaveResult& saved, const std::string& output, ErrorReport* errors)
{
	switch (saved.outcome) {
		case SaveOutcome::Written:
		case SaveOutcome::Started:
			return 0;
		case SaveOutcome::EmptyTemplate:
			errors->Add("the template is empty");
			break;
		case SaveOutcome::NoTarget:
		case SaveOutcome::CannotCreate:
			errors->Add("cannot create '" + output + "': " + StatusText(saved.status));
			break;
		case SaveOutcome::CannotWrite:
			errors->Add("cannot write '" + output + "': " + StatusText(saved.status)
				+ "; what was under that name is left as it was");
			break;
		case SaveOutcome::NoShell:
			errors->Add("cannot run '" + output + "': /bin/sh is not there; the script is written");
			break;
		case SaveOutcome::CannotRun:
			if (saved.status == B_NOT_ALLOWED)
				errors->Add("not starting /bin/sh on '" + output + "': another user could change it, or put"
					" another file under its name, before the shell read it; the script is written");
			else
				errors->Add("cannot start /bin/sh on '" + output + "'; the script is written");
			break;
		case SaveOutcome::Refused:
			errors->Add(saved.refusal);
			break;
	}
	return kExitFailure;
}

// A link such as /dev/stdout, to a device, a pipe or a socket: a save
// replaces the link itself, which would leave a plain file among the
// devices rather than reach the stream.
bool LeadsToAStream(const std::string& path)
{
	struct stat link;
	struct stat target;
	return lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &target) == 0
		&& !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

bool LeadsToAFolder(const std::string& path)
{
	struct stat link;
	struct stat target;
	return lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &target) == 0
		&& S_ISDIR(target.st_mode);
}

// Whether the selection holds the entry name of folder (resolved, as the
// selection's folders are). Only an entry that is there can be lost.
bool Selects(const BMessage& selection, const std::string& folder, const std::string& name)
{
	struct stat there;
	if (lstat((folder + "/" + name).c_str(), &there) != 0)
		return false;
	entry_ref ref;
	for (int32 index = 0; selection.FindRef("refs", index, &ref) == B_OK; index++) {
		if (ref.name == name && ref.directory == folder)
			return true;
	}
	return false;
}

int SaveAs(const CommandLine& line, RefMaker* refs, const BMessage& selection, ErrorReport* errors,
	const ShellStarter& start)
{
	// As a name typed into the save panel lands in the folder it starts in.
	const std::string output = line.folder && !line.output->empty() && (*line.output)[0] != '/'
		? *line.folder + "/" + *line.output
		: *line.output;
	size_t slash = output.rfind('/');
	std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
	std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
	if (name.empty() || name == "." || name == "..") {
		errors->Add("cannot create '" + output + "': " + std::strerror(output.empty() ? ENOENT : EISDIR));
		return kExitFailure;
	}
	if (LeadsToAStream(output)) {
		errors->Add("cannot save the script as '" + output
			+ "': it leads to a device or a pipe, not a file; write to standard output with '--output -'");
		return kExitFailure;
	}
	if (LeadsToAFolder(output)) {
		errors->Add("cannot create '" + output + "': it is a link to a folder, which a script would replace");
		return kExitFailure;
	}
	entry_ref folder;
	entry_ref resolved;
	std::string error;
	if (!SaveFolderRef(refs, folderPath, &folder, &error)
		|| refs->FolderRefFor(folderPath, &resolved, &error) != B_OK) {
		errors->Add("cannot save the script as '" + output + "': " + error);
		return kExitFailure;
	}
	// The script would take the place of a file it is about.
	if (Selects(selection, PathOf(resolved), name)) {
		errors->Add("cannot save the script as '" + output + "': it is one of the selected files");
		return kExitFailure;
	}
	// Paths are absolute from here on.
	if (line.run && !EnterRunFolder(selection, ".", errors))
		return kExitFailure;

	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folder);
	request.AddString("name", name);
	SaveResult saved = SaveScript(&request, &selection, line.scriptTemplate->c_str(), line.run, start);
	return Report(saved, output, errors);
}

}	// namespace

int WriteScriptCommand(const CommandLine& line, RefMaker* refs, const BMessage& selection,
	ErrorReport* errors, const ShellStarter& start)
{
	if (*line.output == "-")
		return WriteToStandardOutput(line, refs, selection, errors);
	return SaveAs(line, refs, selection, errors, start);
}

bool EnterRunFolder(const BMessage& selection, const std::string& fallback, ErrorReport* errors)
{
	entry_ref first;
	std::string runFolder = selection.FindRef("refs", &first) == B_OK ? first.directory : fallback;
	if (chdir(runFolder.c_str()) != 0) {
		errors->Add("cannot change to '" + runFolder + "': " + std::strerror(errno));
		return false;
	}
	return true;
}

}	// namespace host
