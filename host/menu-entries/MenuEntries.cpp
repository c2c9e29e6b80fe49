#include "MenuEntries.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <set>

#include "FileHelpers.h"
#include "MenuEntryFormats.h"
#include "MenuEntryQuoting.h"
#include "SystemCalls.h"
#include "ThunarActions.h"

namespace host {

const char kThunarActionsFile[] = "Thunar/uca.xml";

namespace {

// The folders install made, relative to the data folder, each line
// "data/PATH" or "config/PATH".
constexpr char kMadeFoldersFile[] = "kaltro/made-folders";

enum class Base { Data, Config };

// One file manager and what it gets.
struct FileManager {
	const char* name;
	// Its Python binding: the Debian package, its library and the file
	// manager's typelib relative to the library folder (Debian's
	// thunarx-python lacks the dependency on the typelib, without which it
	// loads nothing), and where it looks for extensions under a data folder.
	const char* bindingPackage;
	const char* bindingLibrary;
	const char* bindingTypelib;
	const char* extension;
	// Its own kind of entry; none for Thunar, whose action goes into uca.xml.
	Base base;
	const char* entry;
	mode_t entryMode;
	// It shows its own entry beside the extension (Nemo hides the action
	// while its binding is installed).
	bool keepsEntry;
};

const FileManager kFileManagers[] = {
	{"GNOME Files", "python3-nautilus", "nautilus/extensions-4/libnautilus-python.so",
		"girepository-1.0/Nautilus-4.0.typelib",
		"nautilus-python/extensions/kaltro.py", Base::Data, "nautilus/scripts/Kaltro...", 0755, false},
	{"Nemo", "nemo-python", "nemo/extensions-3.0/libnemo-python.so",
		"girepository-1.0/Nemo-3.0.typelib", "nemo-python/extensions/kaltro.py", Base::Data, "nemo/actions/kaltro.nemo_action", 0644, true},
	{"Caja", "python3-caja", "caja/extensions-2.0/libcaja-python.so",
		"girepository-1.0/Caja-2.0.typelib",
		"caja-python/extensions/kaltro.py", Base::Config, "caja/scripts/Kaltro...", 0755, false},
	{"Thunar", "thunarx-python", "thunarx-3/thunarx-python.so",
		"girepository-1.0/Thunarx-3.0.typelib",
		"thunarx-python/extensions/kaltro.py", Base::Config, nullptr, 0644, false},
	// Dolphin runs only service menus that are executable, but for those
	// of the system's folders.
	{"Dolphin", nullptr, nullptr, nullptr, nullptr, Base::Data, "kio/servicemenus/kaltro.desktop", 0755, true},
	{"PCManFM-Qt", nullptr, nullptr, nullptr, nullptr, Base::Data, "file-manager/actions/kaltro.desktop", 0644, true},
};

std::string Failure(const std::string& path, int error)
{
	return "'" + path + "': " + std::strerror(error);
}

std::string LeftAlone(const std::string& path, const std::string& why)
{
	return "'" + path + "' " + why + "; left as it is";
}

std::optional<std::string> AbsoluteEnvironment(const char* name)
{
	const char* value = std::getenv(name);
	if (value == nullptr || value[0] != '/')
		return std::nullopt;
	return std::string(value);
}

std::vector<std::string> AbsoluteFolders(const char* name, const char* fallback)
{
	const char* value = std::getenv(name);
	std::string list = value != nullptr && value[0] != '\0' ? value : fallback;
	std::vector<std::string> folders;
	for (size_t at = 0; at <= list.size();) {
		size_t colon = std::min(list.find(':', at), list.size());
		std::string folder = list.substr(at, colon - at);
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		if (!folder.empty() && folder[0] == '/')
			folders.push_back(folder);
		at = colon + 1;
	}
	return folders;
}

// A file as found: a FIFO would wait for a writer and a device might never
// end, so only a regular file is read.
struct Found {
	enum { Missing, Text, NotRegular, Failed } kind;
	std::string text;
	int error = 0;
};

Found ReadEntry(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return {errno == ENOENT ? Found::Missing : Found::Failed, "", errno};
	struct stat info;
	if (fstat(fd, &info) != 0) {
		sys::CloseKeepingErrno(fd);
		return {Found::Failed, "", errno};
	}
	close(fd);
	if (!S_ISREG(info.st_mode))
		return {Found::NotRegular, "", 0};
	// Now known to be a regular file (a race could only swap it for another).
	std::optional<std::string> text = ReadWholeFile(path);
	if (!text)
		return {errno == ENOENT ? Found::Missing : Found::Failed, "", errno};
	return {Found::Text, std::move(*text)};
}

// The text, or nullopt with the problem reported (none for a missing file,
// when missing is set false).
std::optional<std::string> ReadOrReport(const std::string& path, bool* missing,
	std::vector<std::string>* problems)
{
	Found found = ReadEntry(path);
	*missing = found.kind == Found::Missing;
	if (found.kind == Found::NotRegular)
		problems->push_back(LeftAlone(path, "is not a regular file"));
	else if (found.kind == Found::Failed)
		problems->push_back(Failure(path, found.error));
	if (found.kind != Found::Text)
		return std::nullopt;
	return std::move(found.text);
}

// Replaces the file in one step, so that a failure never leaves half of it.
// A link is kept and its target replaced.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode,
	std::vector<std::string>* problems)
{
	std::string target = path;
	if (char* real = realpath(path.c_str(), nullptr)) {
		target = real;
		std::free(real);
	}
	std::string temporary = target + ".kaltro-XXXXXX";
	int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0) {
		problems->push_back(Failure(temporary, errno));
		return false;
	}
	bool written = fchmod(fd, mode) == 0 && sys::WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
	if (written)
		written = close(fd) == 0;
	else
		sys::CloseKeepingErrno(fd);
	// errno is the first failure's: the write's, the close's or the rename's.
	if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
		int failure = errno;
		unlink(temporary.c_str());
		problems->push_back(Failure(target, failure));
		return false;
	}
	return true;
}

mode_t WithoutUmask(mode_t mode)
{
	mode_t mask = umask(0);
	umask(mask);
	return mode & ~mask;
}

bool IsOurs(const std::string& text)
{
	return text.find(std::string(kMenuEntryMarker) + "\n") != std::string::npos;
}

// What one install or removal does, and the folders it made.
class Change {
public:
	Change(const MenuEntryFolders& folders, std::vector<std::string>* problems)
		: fFolders(folders), fProblems(problems) {}

	const MenuEntryFolders& Folders() const { return fFolders; }
	std::vector<std::string>* Problems() { return fProblems; }

	std::string BaseFolder(Base base) const
	{
		return base == Base::Data ? fFolders.dataHome : fFolders.configHome;
	}

	// Makes the folder to hold the file, recording each folder made.
	bool MakeFolderOf(Base base, const std::string& relative)
	{
		std::string root = BaseFolder(base);
		std::string folder(FolderOfPath("/" + relative));
		std::vector<std::string> missing;
		for (size_t at = 1; at <= folder.size(); at++) {
			if (at != folder.size() && folder[at] != '/')
				continue;
			std::string part = folder.substr(1, at - 1);
			struct stat info;
			if (!part.empty() && lstat((root + "/" + part).c_str(), &info) != 0 && errno == ENOENT)
				missing.push_back(part);
		}
		std::string failed;
		if (!MakeFolders(root + folder, &failed)) {
			fProblems->push_back(Failure(failed, errno));
			return false;
		}
		for (const std::string& part : missing)
			fMade.insert((base == Base::Data ? "data/" : "config/") + part);
		return true;
	}

	void WriteFile(Base base, const std::string& relative, const std::string& text, mode_t entryMode)
	{
		std::string path = BaseFolder(base) + "/" + relative;
		bool missing;
		std::optional<std::string> existing = ReadOrReport(path, &missing, fProblems);
		if (!existing && !missing)
			return;
		if (existing && !IsOurs(*existing)) {
			fProblems->push_back(LeftAlone(path, "was not written by kaltro"));
			return;
		}
		mode_t mode = WithoutUmask(entryMode);
		struct stat info;
		if (existing && *existing == text && stat(path.c_str(), &info) == 0
			&& (info.st_mode & 07777) == mode)
			return;
		if (MakeFolderOf(base, relative))
			ReplaceFile(path, text, mode, fProblems);
	}

	// Removes a file of ours; another is left, and said to be only when
	// asked for.
	void RemoveFile(Base base, const std::string& relative, bool sayWhenNotOurs)
	{
		std::string path = BaseFolder(base) + "/" + relative;
		bool missing;
		std::optional<std::string> existing = ReadOrReport(path, &missing, fProblems);
		if (!existing)
			return;
		if (!IsOurs(*existing)) {
			if (sayWhenNotOurs)
				fProblems->push_back(LeftAlone(path, "was not written by kaltro"));
			return;
		}
		if (unlink(path.c_str()) != 0)
			fProblems->push_back(Failure(path, errno));
	}

	// Adds the folders made to the record of earlier installs.
	void KeepRecord()
	{
		std::set<std::string> all = RecordedFolders();
		if (std::includes(all.begin(), all.end(), fMade.begin(), fMade.end()))
			return;
		if (!MakeFolderOf(Base::Data, kMadeFoldersFile))
			return;
		all.insert(fMade.begin(), fMade.end());
		std::string text;
		for (const std::string& folder : all)
			text += folder + "\n";
		ReplaceFile(fFolders.dataHome + "/" + kMadeFoldersFile, text, WithoutUmask(0644), fProblems);
	}

	// Takes away the record and each recorded folder that is empty, the
	// deepest first; a folder that holds anything stays.
	void RemoveRecordedFolders()
	{
		std::set<std::string> folders = RecordedFolders();
		std::string record = fFolders.dataHome + "/" + kMadeFoldersFile;
		if (folders.empty() || unlink(record.c_str()) != 0)
			return;
		for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
			size_t slash = folder->find('/');
			Base base = folder->compare(0, slash, "data") == 0 ? Base::Data : Base::Config;
			rmdir((BaseFolder(base) + "/" + folder->substr(slash + 1)).c_str());
		}
	}

private:
	std::set<std::string> RecordedFolders()
	{
		std::set<std::string> folders;
		bool missing;
		std::optional<std::string> text = ReadOrReport(fFolders.dataHome + "/" + kMadeFoldersFile,
			&missing, fProblems);
		if (!text)
			return folders;
		for (size_t at = 0; at < text->size();) {
			size_t end = std::min(text->find('\n', at), text->size());
			std::string line = text->substr(at, end - at);
			at = end + 1;
			// Only folders below ours, never ".." out of them.
			std::string parts = "/" + line + "/";
			bool known = line.rfind("data/", 0) == 0 || line.rfind("config/", 0) == 0;
			if (known && parts.find("/../") == std::string::npos && parts.find("/./") == std::string::npos
				&& parts.find("//") == std::string::npos)
				folders.insert(line);
		}
		return folders;
	}

	const MenuEntryFolders& fFolders;
	std::vector<std::string>* fProblems;
	std::set<std::string> fMade;
};

// The library beside the kits, found from the running program's own place
// as an install lays them out.
void* LoadBesideProgram()
{
	std::vector<char> path(PATH_MAX + 1);
	ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
	if (length <= 0)
		return nullptr;
	std::string program(path.data(), static_cast<size_t>(length));
	std::string library = std::string(FolderOfPath(program)) + "/" KALTRO_LIB_FROM_BIN "/"
		KALTRO_THUNAR_ACTIONS_LIBRARY;
	return dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The editor of uca.xml comes with libxml2, in a library of its own that
// the command's RUNPATH finds beside the kits, loaded on first need. A
// sanitizer's dlopen looks in its own RUNPATH instead, so the library is
// also looked for where the program's place says.
const ThunarActionsEditor* ThunarEditor(std::string* whyNot)
{
	static const ThunarActionsEditor* editor = nullptr;
	static std::string failure;
	if (editor == nullptr && failure.empty()) {
		using Entry = const ThunarActionsEditor* (*)();
		void* library = dlopen(KALTRO_THUNAR_ACTIONS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
		if (library == nullptr)
			library = LoadBesideProgram();
		void* entry = library != nullptr ? dlsym(library, KALTRO_THUNAR_ACTIONS_ENTRY) : nullptr;
		if (entry != nullptr)
			editor = reinterpret_cast<Entry>(entry)();
		else if (const char* why = dlerror(); why != nullptr)
			failure = why;
		else
			failure = "cannot load " KALTRO_THUNAR_ACTIONS_LIBRARY;
	}
	*whyNot = failure;
	return editor;
}

bool IsBlankText(const std::string& text)
{
	return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// What Thunar reads while the user has no uca.xml: the first of the system's.
std::string SystemThunarActions(const MenuEntryFolders& folders)
{
	for (const std::string& folder : folders.systemConfigFolders) {
		Found found = ReadEntry(folder + "/" + kThunarActionsFile);
		if (found.kind == Found::Text)
			return found.text;
	}
	return "";
}

// Rewrites uca.xml only when our action changes it; a new file gets the
// usual mode, an existing one keeps its own.
void UpdateThunarActions(Change* change, const std::string* action)
{
	const MenuEntryFolders& folders = change->Folders();
	std::vector<std::string>* problems = change->Problems();
	std::string path = folders.configHome + "/" + kThunarActionsFile;
	bool missing;
	std::optional<std::string> existing = ReadOrReport(path, &missing, problems);
	if (!existing && (!missing || action == nullptr))
		return;
	std::string whyNot;
	const ThunarActionsEditor* editor = ThunarEditor(&whyNot);
	if (editor == nullptr) {
		problems->push_back(LeftAlone(path, "cannot be edited: " + whyNot));
		return;
	}
	std::string fallback = SystemThunarActions(folders);
	std::string updated;
	if (action == nullptr) {
		if (!editor->without(*existing, &updated, &whyNot)) {
			problems->push_back("'" + path + "': " + whyNot + "; left as it is");
			return;
		}
		std::string pristine = IsBlankText(fallback) ? editor->empty() : fallback;
		struct stat link;
		bool plainFile = lstat(path.c_str(), &link) == 0 && S_ISREG(link.st_mode);
		if (plainFile && updated != *existing && updated == pristine) {
			if (unlink(path.c_str()) != 0)
				problems->push_back(Failure(path, errno));
			return;
		}
	} else if (!editor->with(existing.value_or(fallback), *action, &updated, &whyNot)) {
		if (existing) {
			problems->push_back("'" + path + "': " + whyNot + "; left as it is");
			return;
		}
		// Thunar could not read that system file either.
		editor->with("", *action, &updated, &whyNot);
	}
	if (existing && updated == *existing)
		return;
	struct stat info;
	mode_t mode = existing && stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777)
		: WithoutUmask(0644);
	if (!existing && !change->MakeFolderOf(Base::Config, kThunarActionsFile))
		return;
	ReplaceFile(path, updated, mode, problems);
}

std::string BindingLibrary(const MenuEntryFolders& folders, const FileManager& manager)
{
	return folders.libraryFolder + "/" + manager.bindingLibrary;
}

bool HasBinding(const MenuEntryFolders& folders, const FileManager& manager)
{
	struct stat library, typelib;
	return manager.bindingPackage != nullptr
		&& stat(BindingLibrary(folders, manager).c_str(), &library) == 0 && S_ISREG(library.st_mode)
		&& stat((folders.libraryFolder + "/" + manager.bindingTypelib).c_str(), &typelib) == 0
		&& S_ISREG(typelib.st_mode);
}

// The text of the file manager's own entry, for the user's or the
// package's marker.
std::string EntryText(const MenuEntryFolders& folders, const FileManager& manager,
	const std::string& command, const char* marker)
{
	std::string name = manager.name;
	if (name == "GNOME Files" || name == "Caja")
		return ScriptMenuEntry(command);
	if (name == "Nemo")
		return NemoMenuEntry(marker, command, BindingLibrary(folders, manager));
	if (name == "Dolphin")
		return DolphinMenuEntry(marker, command);
	return PcmanfmQtMenuEntry(marker, command);
}

bool SystemFileIs(const MenuEntryFolders& folders, const std::string& relative, const std::string& text)
{
	for (const std::string& folder : folders.systemDataFolders) {
		Found found = ReadEntry(folder + "/" + relative);
		if (found.kind == Found::Text && found.text == text)
			return true;
	}
	return false;
}

// The package's entry for this file manager is installed and runs the same
// command: the user's own would only show "Kaltro..." twice.
bool PackageRuns(const MenuEntryFolders& folders, const FileManager& manager, const std::string& command)
{
	if (manager.keepsEntry)
		return SystemFileIs(folders, manager.entry,
			EntryText(folders, manager, command, kPackageEntryMarker));
	return HasBinding(folders, manager)
		&& SystemFileIs(folders, manager.extension, PythonMenuEntry(kPackageEntryMarker, command));
}

// On install, a file of another at our entry's place is no problem.
void RemoveOwnEntry(Change* change, const FileManager& manager, bool installing)
{
	if (manager.entry != nullptr)
		change->RemoveFile(manager.base, manager.entry, !installing);
	else
		UpdateThunarActions(change, nullptr);
	if (manager.extension != nullptr)
		change->RemoveFile(Base::Data, manager.extension, !installing);
}

}	// namespace

bool UserMenuEntryFolders(MenuEntryFolders* folders, std::string* whyNot)
{
	std::optional<std::string> home = AbsoluteEnvironment("HOME");
	if (!home) {
		if (struct passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir[0] == '/')
			home = user->pw_dir;
	}
	std::optional<std::string> data = AbsoluteEnvironment("XDG_DATA_HOME");
	std::optional<std::string> config = AbsoluteEnvironment("XDG_CONFIG_HOME");
	if (!home && (!data || !config)) {
		*whyNot = "no home folder: HOME is not set";
		return false;
	}
	folders->dataHome = data ? *data : *home + "/.local/share";
	folders->configHome = config ? *config : *home + "/.config";
	folders->systemConfigFolders = AbsoluteFolders("XDG_CONFIG_DIRS", "/etc/xdg");
	folders->systemDataFolders = AbsoluteFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
	folders->libraryFolder = KALTRO_BINDING_LIBRARY_FOLDER;
	return true;
}

std::vector<MenuEntryFile> PackageMenuEntryFiles(const std::string& command,
	const std::string& libraryFolder)
{
	MenuEntryFolders folders;
	folders.libraryFolder = libraryFolder;
	std::vector<MenuEntryFile> files;
	for (const FileManager& manager : kFileManagers) {
		if (manager.keepsEntry)
			files.push_back({manager.entry, EntryText(folders, manager, command, kPackageEntryMarker), 0644});
		if (manager.extension != nullptr)
			files.push_back({manager.extension, PythonMenuEntry(kPackageEntryMarker, command), 0644});
	}
	return files;
}

bool InstallMenuEntries(const MenuEntryFolders& folders, const std::string& command,
	std::vector<std::string>* notes, std::vector<std::string>* problems)
{
	size_t before = problems->size();
	if (!IsPlainText(command)) {
		problems->push_back("the command's path '" + command
			+ "' is not plain UTF-8 text; file managers could not read it");
		return false;
	}
	Change change(folders, problems);
	std::string action = ThunarMenuEntry(command);
	for (const FileManager& manager : kFileManagers) {
		std::string name = manager.name;
		bool binding = HasBinding(folders, manager);
		if (PackageRuns(folders, manager, command)) {
			// An entry of this user's from before the package goes.
			RemoveOwnEntry(&change, manager, true);
			notes->push_back(name + ": the installed package's entry runs " + command
				+ " already; none written");
			continue;
		}
		bool ownEntry = manager.keepsEntry || !binding;
		if (ownEntry && manager.entry != nullptr)
			change.WriteFile(manager.base, manager.entry, EntryText(folders, manager, command,
				kMenuEntryMarker), manager.entryMode);
		else if (ownEntry)
			UpdateThunarActions(&change, &action);
		else if (manager.entry != nullptr)
			change.RemoveFile(manager.base, manager.entry, false);
		else
			UpdateThunarActions(&change, nullptr);
		// Nemo's extension waits for its binding; the others' would show
		// "Kaltro..." twice once it comes.
		if (manager.extension != nullptr && (binding || manager.keepsEntry))
			change.WriteFile(Base::Data, manager.extension, PythonMenuEntry(kMenuEntryMarker, command), 0644);
		else if (manager.extension != nullptr)
			change.RemoveFile(Base::Data, manager.extension, false);

		if (binding)
			notes->push_back(name + ": a Python extension, which takes any number of files");
		else if (manager.bindingPackage != nullptr)
			notes->push_back(name + ": an entry that is handed the files as arguments, which a large"
				" selection overflows; install " + manager.bindingPackage + " and run this again");
		else
			notes->push_back(name + ": an entry that is handed the files as arguments, which a large"
				" selection overflows");
	}
	change.KeepRecord();
	return problems->size() == before;
}

bool RemoveMenuEntries(const MenuEntryFolders& folders, std::vector<std::string>* problems)
{
	size_t before = problems->size();
	Change change(folders, problems);
	for (const FileManager& manager : kFileManagers)
		RemoveOwnEntry(&change, manager, false);
	change.RemoveRecordedFolders();
	return problems->size() == before;
}

}	// namespace host
