/*
 * Gives tests their temporary folders, files and links, their waits on files and processes, and
 * ways to run code in another process and read back what it did. What prepares a test throws when
 * it fails, while running something reports failure in its result, as -1 or "child died". The
 * waits poll, and process states come from /proc, so looking at a process never reaps it. The
 * parsers read records that carry their length, which lets values hold line feeds and other bytes.
 */
#include "TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "SystemCalls.h"
#include "WaitUntil.h"

namespace script_test {

namespace {

// Gives the owner full access to the folders below path, since entries cannot be listed or removed
// in a folder without those permissions. A folder is changed when the walk reaches it and entered
// only by the increment that follows, so one that was locked can still be walked.
void MakeRemovable(const std::filesystem::path& path)
{
	std::error_code error;
	for (auto it = std::filesystem::recursive_directory_iterator(path, error);
		 it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
		// is_directory and chmod both follow links, so without the second test a link to a folder
		// elsewhere would change that folder's mode.
		if (it->is_directory(error) && !it->is_symlink(error))
			chmod(it->path().c_str(), 0700);
	}
	chmod(path.c_str(), 0700);
}

template<typename Done>
bool Poll(std::chrono::milliseconds timeout, Done done)
{
	return testing_support::WaitUntil(timeout, done, std::chrono::milliseconds(5));
}

// State and parent from /proc/<pid>/stat; false when the process is gone.
// Read with read(): a process reaped between the open and the read makes
// the read fail (ESRCH), which a stream buffer's iterator would throw.
bool ProcessState(pid_t pid, char* state, pid_t* parent)
{
	int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char buffer[1024];
	ssize_t length = sys::Read(fd, buffer, sizeof buffer);
	close(fd);
	if (length <= 0)
		return false;
	std::string text(buffer, static_cast<size_t>(length));
	// The name in parentheses may itself hold blanks and parentheses, so the last one is taken: in
	// "7 (a) b) S 1" the rest is " S 1", which gives state S and parent 1.
	size_t nameEnd = text.rfind(')');
	if (nameEnd == std::string::npos)
		return false;
	std::istringstream rest(text.substr(nameEnd + 1));
	rest >> *state >> *parent;
	return static_cast<bool>(rest);
}

// Reads "key length\n" + bytes + "\n" records.
bool NextRecord(const std::string& text, size_t* offset, std::string* key, std::string* value)
{
	size_t lineEnd = text.find('\n', *offset);
	if (lineEnd == std::string::npos)
		return false;
	std::string line = text.substr(*offset, lineEnd - *offset);
	size_t space = line.find(' ');
	if (space == std::string::npos)
		return false;
	*key = line.substr(0, space);
	size_t length = std::strtoul(line.c_str() + space + 1, nullptr, 10);
	size_t start = lineEnd + 1;
	// The closing line feed has to be there as well, so a record cut short is refused. "arg
	// 3\na\nb\n" has its line end at 5 and its value at 6, the byte at 9 is the line feed, and the
	// next offset is 10. On refusal the offset and the value stay as they were, though the key may
	// already be set.
	if (start + length + 1 > text.size() || text[start + length] != '\n')
		return false;
	*value = text.substr(start, length);
	*offset = start + length + 1;
	return true;
}

}	// namespace

TempFolder::TempFolder(const std::string& prefix)
{
	// mkdtemp wants six X at the end and writes the chosen name over them in place, so the string
	// is changed by the call and copied to fPath only afterwards.
	std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
	fPath = pattern;
}

TempFolder::~TempFolder()
{
	// Locked folders have to be opened first, or remove_all could stop at them. Its error goes
	// into a variable because an exception leaving a destructor ends the program.
	MakeRemovable(fPath);
	std::error_code error;
	std::filesystem::remove_all(fPath, error);
}

entry_ref TempFolder::Ref(const std::string& name) const
{
	return name.empty() ? RefFor(fPath) : entry_ref(fPath.c_str(), name.c_str());
}

entry_ref RefFor(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == 0)
		return entry_ref("/", path.c_str() + 1);
	return entry_ref(path.substr(0, slash).c_str(), path.c_str() + slash + 1);
}

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
	if (fd < 0)
		throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
	bool whole = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
	close(fd);
	if (!whole)
		throw std::runtime_error("cannot write " + path);
	// open applies the umask to mode and leaves the mode of an existing file alone, so the exact
	// bits are set here.
	chmod(path.c_str(), mode);
}

void MakeLink(const std::string& target, const std::string& linkPath)
{
	if (symlink(target.c_str(), linkPath.c_str()) != 0)
		throw std::runtime_error("cannot link " + linkPath + ": " + std::strerror(errno));
}

// f a file; l -> f; chain -> l; abs -> (absolute) x/z; jump -> x/y, a
// folder, where back -> ../z climbs out of the real folder (taking ".." as
// text would err); dangling -> none; loop1 <-> loop2; parent -> ..;
// slash -> x/y/; c1 -> c2 -> ... -> c41 a file: 40 links, as many as the
// system follows, and c0 -> c1 one more; d/l -> ../e/f, as in Entry.h.
void MakeLinkFixture(const std::string& T)
{
	std::filesystem::create_directories(T + "/d");
	std::filesystem::create_directories(T + "/e");
	WriteFile(T + "/e/f", "");
	MakeLink("../e/f", T + "/d/l");
	WriteFile(T + "/f", "f");
	MakeLink("f", T + "/l");
	MakeLink("l", T + "/chain");
	std::filesystem::create_directories(T + "/x/y");
	WriteFile(T + "/x/z", "z");
	MakeLink("../z", T + "/x/y/back");
	MakeLink("x/y", T + "/jump");
	MakeLink(T + "/x/z", T + "/abs");
	MakeLink("none", T + "/dangling");
	MakeLink("loop2", T + "/loop1");
	MakeLink("loop1", T + "/loop2");
	MakeLink("..", T + "/parent");
	MakeLink("x/y/", T + "/slash");
	for (int i = 0; i < 41; i++)
		MakeLink("c" + std::to_string(i + 1), T + "/c" + std::to_string(i));
	WriteFile(T + "/c41", "end");
}

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout)
{
	return Poll(timeout, [&] { return Exists(path); });
}

bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout)
{
	return Poll(timeout, [&] {
		char state = 0;
		pid_t parent = 0;
		// A zombie counts as ended, so this also works while nobody has collected the exit status.
		return !ProcessState(pid, &state, &parent) || state == 'Z' || state == 'X';
	});
}

std::vector<pid_t> ZombieChildren()
{
	std::vector<pid_t> zombies;
	DIR* proc = opendir("/proc");
	if (proc == nullptr)
		return zombies;
	while (dirent* entry = readdir(proc)) {
		pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
		char state = 0;
		pid_t parent = 0;
		if (pid > 0 && ProcessState(pid, &state, &parent) && parent == getpid() && state == 'Z')
			zombies.push_back(pid);
	}
	closedir(proc);
	return zombies;
}

bool WaitForNoZombies(std::chrono::milliseconds timeout)
{
	return Poll(timeout, [] { return ZombieChildren().empty(); });
}

int RunProgram(const ProgramRun& run)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	if (!run.stdoutPath.empty())
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.stdoutPath.c_str(),
			O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (!run.stderrPath.empty())
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.stderrPath.c_str(),
			O_WRONLY | O_CREAT | O_TRUNC, 0644);

	std::vector<std::string> environment;
	for (char** variable = environ; *variable != nullptr; variable++)
		environment.emplace_back(*variable);
	for (const std::string& extra : run.extraEnvironment) {
		// The = stays in the name, so FOO=1 replaces FOO=0 but leaves FOOD=2 alone.
		std::string name = extra.substr(0, extra.find('=') + 1);
		std::erase_if(environment, [&](const std::string& v) { return v.starts_with(name); });
		environment.push_back(extra);
	}
	std::vector<char*> argv;
	for (const std::string& arg : run.argv)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	std::vector<char*> envp;
	for (std::string& variable : environment)
		envp.push_back(variable.data());
	envp.push_back(nullptr);

	pid_t pid;
	int error = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0)
		return -1;
	int status = 0;
	if (sys::RetryInterrupted([&] { return waitpid(pid, &status, 0); }) != pid)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string InChild(const std::function<std::string()>& body)
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0)
		return "child died";
	pid_t child = fork();
	if (child == 0) {
		close(ends[0]);
		std::string result = body();
		// _exit skips the exit handlers and the flush of buffered output that the copy inherited
		// from the test program.
		_exit(sys::WriteAll(ends[1], result.data(), result.size()) ? 0 : 1);
	}
	// The parent's own write end has to go, or the read loop below would never see the end of the
	// pipe.
	close(ends[1]);
	std::string result;
	char buffer[4096];
	ssize_t got;
	// Reading comes before waitpid because a child with more output than the pipe holds blocks
	// until someone reads.
	while ((got = sys::Read(ends[0], buffer, sizeof buffer)) > 0)
		result.append(buffer, static_cast<size_t>(got));
	close(ends[0]);
	int status = 0;
	// A failed fork is tested first, since waitpid with -1 would wait for any child.
	if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "child died";
	return result;
}

const char* ProbePath() { return KALTRO_PROBE; }

std::vector<std::vector<std::string>> ParseArgRecords(const std::string& text, bool* ok)
{
	std::vector<std::vector<std::string>> runs(1);
	size_t offset = 0;
	std::string key;
	std::string value;
	while (offset < text.size()) {
		if (!NextRecord(text, &offset, &key, &value)) {
			*ok = false;
			return runs;
		}
		if (key == "arg")
			runs.back().push_back(value);
		else if (key == "end")
			runs.emplace_back();
	}
	// Each end record opens a new run, so the last one is unfinished and is dropped: the records
	// arg, end, arg, end leave three runs here and two in the result. Empty text gives none.
	runs.pop_back();
	*ok = true;
	return runs;
}

bool ParseReport(const std::string& text, ProbeReport* report)
{
	size_t offset = 0;
	std::string key;
	std::string value;
	while (NextRecord(text, &offset, &key, &value)) {
		if (key == "arg")
			report->args.push_back(value);
		else if (key == "argv0")
			report->argv0 = value;
		else if (key == "pid")
			report->pid = static_cast<pid_t>(std::atoi(value.c_str()));
		else if (key == "ppid")
			report->ppid = static_cast<pid_t>(std::atoi(value.c_str()));
		else if (key == "sid")
			report->sid = static_cast<pid_t>(std::atoi(value.c_str()));
		else if (key == "cwd")
			report->cwd = value;
		else if (key == "mark")
			report->mark = value;
		else if (key == "sigblk")
			report->signalMask = value;
		else if (key == "fd")
			report->fds.emplace_back(std::atoi(value.c_str()), value.substr(value.find(' ') + 1));
		else if (key == "end")
			return offset == text.size();
	}
	return false;
}

std::vector<std::string> HostileNames()
{
	// The set drops names that come up twice, such as { from both the byte loop and the list, and
	// gives the same order on each run.
	std::set<std::string> names;
	for (int byte = 1; byte < 256; byte++) {
		if (byte == '/')
			continue;
		std::string c(1, static_cast<char>(byte));
		// A lone dot means the folder itself and cannot be a file's name, but a.b can.
		if (c != ".")
			names.insert(c);
		names.insert("a" + c + "b");
	}
	for (const char* name : {"a{b,c}", "{a,b}", "{}", "a{1..3}", "{", "}", ",", "a,b", "-rf", "-", "--", "-n", "-e",
			 "--help", "~", "~root", "~+", "=x", "a=b", "#x", "#", "\n", "x\ny", "\n\n", "\r", "x\r\ny", "\xff\xfe",
			 "\xc3(", "\xe2\x82", "\x80", "\xc0\xaf", " ", "  ", "\t", " \t ", "$(touch x)", "`touch x`", "$HOME",
			 "${x}", "$'x'", "a;b", "a|b", "a&b", "!x", "^x", "%F", "%%", "'", "\"", "\\", "a\\nb", "\\'", "'\\''",
			 "*", "[a]", "?", "!(x)", "@(x)", "+(x)", "a\x7f" "b", "\x01\x7f", ".hidden", "...", " normal", ";pwn",
			 "`pwn`", "\\\n", "\n\\", "\n-x", "-\n", "-'", "-\"", "\"\\$`", "'\"'", "#\n", "x #", "\n#"})
		names.insert(name);
	names.insert(std::string(255, 'n'));
	std::string mixed;
	// The piece has 18 bytes, so 15 rounds give 270, cut to 255, the longest name common file
	// systems take.
	while (mixed.size() < 255)
		mixed += " $'\"\\{a,b}*?\n-~#=%";
	names.insert(mixed.substr(0, 255));
	return {names.begin(), names.end()};
}

}	// namespace script_test
