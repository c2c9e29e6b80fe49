// Stands in for a launched program and reports what it was given.
//   script_probe - ARG...      writes its arguments to standard output
//   script_probe REPORT ARG... writes a full report to the file REPORT
//                              (made whole under a temporary name first)
// Records are "key length\n" followed by that many bytes and "\n"; a run
// ends with "end 0\n\n".
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Add(std::string& out, const char* key, const std::string& value)
{
	out += key;
	out += ' ';
	out += std::to_string(value.size());
	out += '\n';
	out += value;
	out += '\n';
}

std::string LinkTarget(const std::string& path)
{
	char buffer[4096];
	ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
	return length < 0 ? std::string("?") : std::string(buffer, static_cast<size_t>(length));
}

std::string SignalMask()
{
	FILE* status = std::fopen("/proc/self/status", "r");
	if (status == nullptr)
		return "?";
	char line[512];
	std::string mask = "?";
	while (std::fgets(line, sizeof line, status) != nullptr) {
		if (std::strncmp(line, "SigBlk:", 7) == 0) {
			mask = line + 7;
			mask.erase(0, mask.find_first_not_of(" \t"));
			mask.erase(mask.find_last_not_of(" \t\n") + 1);
		}
	}
	std::fclose(status);
	return mask;
}

// Descriptors open at start, before this program opened any of its own.
std::string Descriptors()
{
	std::string out;
	DIR* folder = opendir("/proc/self/fd");
	if (folder == nullptr)
		return out;
	int own = dirfd(folder);
	while (dirent* entry = readdir(folder)) {
		if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
			continue;
		Add(out, "fd", std::string(entry->d_name) + " " + LinkTarget(std::string("/proc/self/fd/") + entry->d_name));
	}
	closedir(folder);
	return out;
}

bool WriteAll(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t written = write(fd, text.data() + done, text.size() - done);
		if (written < 0)
			return false;
		done += static_cast<size_t>(written);
	}
	return true;
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	std::string out;
	bool toStdout = std::strcmp(argv[1], "-") == 0;
	if (!toStdout) {
		out += Descriptors();
		Add(out, "argv0", argv[0]);
		Add(out, "pid", std::to_string(getpid()));
		Add(out, "ppid", std::to_string(getppid()));
		Add(out, "sid", std::to_string(getsid(0)));
		char cwd[4096];
		Add(out, "cwd", getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
		const char* mark = std::getenv("KALTRO_PROBE_MARK");
		Add(out, "mark", mark != nullptr ? mark : "(unset)");
		Add(out, "sigblk", SignalMask());
	}
	for (int i = 2; i < argc; i++)
		Add(out, "arg", argv[i]);
	Add(out, "end", "");

	if (toStdout)
		return WriteAll(STDOUT_FILENO, out) ? 0 : 1;
	std::string temporary = std::string(argv[1]) + ".part";
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return 1;
	bool written = WriteAll(fd, out);
	close(fd);
	return written && rename(temporary.c_str(), argv[1]) == 0 ? 0 : 1;
}
