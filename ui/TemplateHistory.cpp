#include "TemplateHistory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "SystemCalls.h"

namespace {

// One template a line; a backslash and a line break in a template are
// written as \\ and \n, and a leading # as \#, which would begin a comment.
const char kHeader[] = "# Kaltro: templates that saved a script, most recent first\n";
// A damaged file is read no further than this.
constexpr size_t kMostBytes = 1 << 20;

std::string Escaped(const std::string& tmpl)
{
	std::string line = !tmpl.empty() && tmpl[0] == '#' ? "\\" : "";
	for (char c : tmpl) {
		if (c == '\\')
			line += "\\\\";
		else if (c == '\n')
			line += "\\n";
		else
			line += c;
	}
	return line;
}

std::string Unescaped(const std::string& line)
{
	std::string tmpl;
	for (size_t i = 0; i < line.size(); i++) {
		if (i == 0 && line.size() > 1 && line[0] == '\\' && line[1] == '#')
			continue;
		if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == 'n')) {
			tmpl += line[i + 1] == 'n' ? '\n' : '\\';
			i++;
		} else {
			tmpl += line[i];
		}
	}
	return tmpl;
}

std::vector<std::string> Parsed(const std::string& text)
{
	std::vector<std::string> templates;
	size_t start = 0;
	while (start < text.size() && templates.size() < kMostTemplates) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		// Comments, empty lines and lines no template can give are passed by.
		if (line.empty() || line[0] == '#' || line.find('\0') != std::string::npos)
			continue;
		std::string tmpl = Unescaped(line);
		if (std::find(templates.begin(), templates.end(), tmpl) == templates.end())
			templates.push_back(std::move(tmpl));
	}
	return templates;
}

enum class Read { Done, Missing, Failed };

Read ReadFile(const std::string& path, std::string& text)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0)
		return errno == ENOENT ? Read::Missing : Read::Failed;
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(fd);
		return Read::Failed;
	}
	char buffer[16384];
	while (text.size() < kMostBytes) {
		ssize_t got = sys::Read(fd, buffer, sizeof buffer);
		if (got < 0) {
			close(fd);
			return Read::Failed;
		}
		if (got == 0)
			break;
		text.append(buffer, static_cast<size_t>(got));
	}
	close(fd);
	return Read::Done;
}

// mkdir -p, each new folder private.
bool MakeFolders(const std::string& folder)
{
	for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
		std::string part = folder.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}

}	// namespace

std::string TemplateHistoryPath()
{
	if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
		return std::string(state) + "/kaltro/templates";
	std::string home;
	if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/')
		home = value;
	else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
		home = user->pw_dir;
	if (home.empty())
		return std::string();
	return home + "/.local/state/kaltro/templates";
}

std::vector<std::string> ReadTemplates(const std::string& path)
{
	std::string text;
	if (path.empty() || ReadFile(path, text) != Read::Done)
		return {};
	return Parsed(text);
}

bool RememberTemplate(const std::string& path, const std::string& tmpl)
{
	size_t slash = path.rfind('/');
	if (tmpl.empty() || slash == std::string::npos || slash == 0)
		return false;
	std::string folder = path.substr(0, slash);
	if (!MakeFolders(folder))
		return false;
	int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folderFd < 0)
		return false;
	// One writer at a time: each reads what the last one wrote.
	if (sys::RetryInterrupted([&] { return flock(folderFd, LOCK_EX); }) != 0) {
		close(folderFd);
		return false;
	}
	bool written = false;
	std::string text;
	Read read = ReadFile(path, text);
	if (read != Read::Failed) {
		std::vector<std::string> templates = Parsed(text);
		templates.erase(std::remove(templates.begin(), templates.end(), tmpl), templates.end());
		templates.insert(templates.begin(), tmpl);
		if (templates.size() > kMostTemplates)
			templates.resize(kMostTemplates);
		std::string out = kHeader;
		for (const std::string& each : templates)
			out += Escaped(each) + "\n";
		std::string temporary = path + ".XXXXXX";
		int fd = mkostemp(temporary.data(), O_CLOEXEC);
		if (fd >= 0) {
			written = fchmod(fd, 0600) == 0 && sys::WriteAll(fd, out.data(), out.size()) && fsync(fd) == 0;
			written = close(fd) == 0 && written;
			written = written && rename(temporary.c_str(), path.c_str()) == 0;
			if (!written)
				unlink(temporary.c_str());
		}
	}
	close(folderFd);	// and with it the lock
	return written;
}
