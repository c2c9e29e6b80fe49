#include "MenuEntries.h"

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

#include "FileHelpers.h"
#include "MenuEntryFormats.h"
#include "MenuEntryQuoting.h"
#include "ThunarActions.h"

namespace host {

const char kThunarActionsFile[] = "Thunar/uca.xml";

namespace {

std::string Failure(const std::string& path, int error)
{
	return "'" + path + "': " + std::strerror(error);
}

std::optional<std::string> AbsoluteEnvironment(const char* name)
{
	const char* value = std::getenv(name);
	if (value == nullptr || value[0] != '/')
		return std::nullopt;
	return std::string(value);
}

// Makes the folder that is to hold the file at path.
bool MakeFolderOf(const std::string& path, std::vector<std::string>* problems)
{
	std::string failed;
	if (MakeFolders(std::string(FolderOfPath(path)), &failed))
		return true;
	problems->push_back(Failure(failed, errno));
	return false;
}

bool WriteAll(int fd, const std::string& text)
{
	for (size_t done = 0; done < text.size();) {
		ssize_t wrote = write(fd, text.data() + done, text.size() - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote < 0)
			return false;
		done += static_cast<size_t>(wrote);
	}
	return true;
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
	bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
	int failure = errno;
	written = close(fd) == 0 && written;
	if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
		failure = written ? errno : failure;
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

void InstallFile(const std::string& base, const MenuEntryFile& entry,
	std::vector<std::string>* problems)
{
	std::string path = base + "/" + entry.path;
	if (!MakeFolderOf(path, problems))
		return;
	std::optional<std::string> existing = ReadWholeFile(path);
	if (!existing && errno != ENOENT) {
		problems->push_back(Failure(path, errno));
		return;
	}
	if (existing && !IsOurs(*existing)) {
		problems->push_back("'" + path + "' was not written by kaltro; left as it is");
		return;
	}
	mode_t mode = WithoutUmask(entry.mode);
	struct stat info;
	if (existing && *existing == entry.text && stat(path.c_str(), &info) == 0
		&& (info.st_mode & 07777) == mode)
		return;
	ReplaceFile(path, entry.text, mode, problems);
}

// Install made the folders that our files went into, where they were
// missing. An empty one holds nothing of the user's, so once our file has
// left, it goes, and so does each folder above it that is left empty, up
// to the base folder (~/.local/share, ~/.config), which stays.
void RemoveEmptyFolders(const std::string& base, std::string folder)
{
	while (folder.size() > base.size() && folder.compare(0, base.size() + 1, base + "/") == 0
		&& rmdir(folder.c_str()) == 0)
		folder.erase(FolderOfPath(folder).size());
}

void RemoveFile(const std::string& base, const MenuEntryFile& entry,
	std::vector<std::string>* problems)
{
	std::string path = base + "/" + entry.path;
	std::optional<std::string> existing = ReadWholeFile(path);
	if (!existing) {
		if (errno != ENOENT)
			problems->push_back(Failure(path, errno));
		return;
	}
	if (!IsOurs(*existing)) {
		problems->push_back("'" + path + "' was not written by kaltro; left as it is");
		return;
	}
	if (unlink(path.c_str()) != 0) {
		problems->push_back(Failure(path, errno));
		return;
	}
	RemoveEmptyFolders(base, std::string(FolderOfPath(path)));
}

// What Thunar reads while the user has no uca.xml: the first of the system's.
std::string SystemThunarActions(const MenuEntryFolders& folders)
{
	for (const std::string& folder : folders.systemConfigFolders) {
		if (std::optional<std::string> text = ReadWholeFile(folder + "/" + kThunarActionsFile))
			return *text;
	}
	return "";
}

bool IsBlank(const std::string& text)
{
	return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Rewrites uca.xml only when our action changes it; a new file gets the
// usual mode, an existing one keeps its own.
void UpdateThunarActions(const MenuEntryFolders& folders, const std::string* action,
	std::vector<std::string>* problems)
{
	std::string path = folders.configHome + "/" + kThunarActionsFile;
	std::optional<std::string> existing = ReadWholeFile(path);
	if (!existing && errno != ENOENT) {
		problems->push_back(Failure(path, errno));
		return;
	}
	if (!existing && action == nullptr)
		return;
	std::string fallback = SystemThunarActions(folders);
	std::string updated;
	std::string whyNot;
	if (action == nullptr) {
		if (!WithoutThunarAction(*existing, &updated, &whyNot)) {
			problems->push_back("'" + path + "': " + whyNot + "; left as it is");
			return;
		}
		std::string pristine = IsBlank(fallback) ? EmptyThunarActions() : fallback;
		struct stat link;
		bool plainFile = lstat(path.c_str(), &link) == 0 && S_ISREG(link.st_mode);
		if (plainFile && updated != *existing && updated == pristine) {
			if (unlink(path.c_str()) != 0)
				problems->push_back(Failure(path, errno));
			else
				RemoveEmptyFolders(folders.configHome, std::string(FolderOfPath(path)));
			return;
		}
	} else if (!WithThunarAction(existing.value_or(fallback), *action, &updated, &whyNot)) {
		if (existing) {
			problems->push_back("'" + path + "': " + whyNot + "; left as it is");
			return;
		}
		// Thunar could not read that system file either.
		WithThunarAction("", *action, &updated, &whyNot);
	}
	if (existing && updated == *existing)
		return;
	struct stat info;
	mode_t mode = existing && stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777)
		: WithoutUmask(0644);
	if (!existing && !MakeFolderOf(path, problems))
		return;
	ReplaceFile(path, updated, mode, problems);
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
	folders->systemConfigFolders.clear();
	const char* dirs = std::getenv("XDG_CONFIG_DIRS");
	std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
	for (size_t at = 0; at <= list.size();) {
		size_t colon = std::min(list.find(':', at), list.size());
		std::string folder = list.substr(at, colon - at);
		if (!folder.empty() && folder[0] == '/')
			folders->systemConfigFolders.push_back(folder);
		at = colon + 1;
	}
	return true;
}

std::vector<MenuEntryFile> DataMenuEntryFiles(const std::string& command)
{
	return {
		{"nautilus/scripts/Kaltro...", ScriptMenuEntry(command), 0755, false},
		{"nemo/actions/kaltro.nemo_action", NemoMenuEntry(command), 0644, true},
		// Dolphin runs only service menus that are executable.
		{"kio/servicemenus/kaltro.desktop", DolphinMenuEntry(command), 0755, true},
		{"file-manager/actions/kaltro.desktop", PcmanfmQtMenuEntry(command), 0644, true},
	};
}

std::vector<MenuEntryFile> ConfigMenuEntryFiles(const std::string& command)
{
	return {
		{"caja/scripts/Kaltro...", ScriptMenuEntry(command), 0755, false},
	};
}

bool InstallMenuEntries(const MenuEntryFolders& folders, const std::string& command,
	std::vector<std::string>* problems)
{
	size_t before = problems->size();
	if (!IsPlainText(command)) {
		problems->push_back("the command's path '" + command
			+ "' is not plain UTF-8 text; file managers could not read it");
		return false;
	}
	for (const MenuEntryFile& entry : DataMenuEntryFiles(command))
		InstallFile(folders.dataHome, entry, problems);
	for (const MenuEntryFile& entry : ConfigMenuEntryFiles(command))
		InstallFile(folders.configHome, entry, problems);
	std::string action = ThunarMenuEntry(command);
	UpdateThunarActions(folders, &action, problems);
	return problems->size() == before;
}

bool RemoveMenuEntries(const MenuEntryFolders& folders, std::vector<std::string>* problems)
{
	size_t before = problems->size();
	for (const MenuEntryFile& entry : DataMenuEntryFiles(""))
		RemoveFile(folders.dataHome, entry, problems);
	for (const MenuEntryFile& entry : ConfigMenuEntryFiles(""))
		RemoveFile(folders.configHome, entry, problems);
	UpdateThunarActions(folders, nullptr, problems);
	return problems->size() == before;
}

}	// namespace host
