// Launching over posix_spawn. The program is started by a short-lived
// intermediate process, reaped here at once, so the program is reparented
// and never waited for by us; posix_spawn's own result (it reports a failed
// exec) comes back through a close-on-exec pipe.
#include "Roster.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "EntryRef.h"

namespace {

const BRoster sRoster;

struct SpawnReport {
	int error;
	pid_t pid;
};

class SpawnOptions {
public:
	SpawnOptions()
	{
		posix_spawn_file_actions_init(&fActions);
		posix_spawnattr_init(&fAttributes);
	}
	SpawnOptions(const SpawnOptions&) = delete;
	SpawnOptions& operator=(const SpawnOptions&) = delete;
	~SpawnOptions()
	{
		posix_spawnattr_destroy(&fAttributes);
		posix_spawn_file_actions_destroy(&fActions);
	}

	// Standard input from /dev/null; no signal blocked, whatever the
	// launching thread blocks; a session of its own, so that closing the
	// terminal we were started from, or Ctrl-C there, does not stop it.
	int Prepare()
	{
		int error = posix_spawn_file_actions_addopen(&fActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		if (error != 0)
			return error;
		sigset_t none;
		sigemptyset(&none);
		error = posix_spawnattr_setsigmask(&fAttributes, &none);
		if (error != 0)
			return error;
		return posix_spawnattr_setflags(&fAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
	}

	const posix_spawn_file_actions_t* Actions() const { return &fActions; }
	const posix_spawnattr_t* Attributes() const { return &fAttributes; }

private:
	posix_spawn_file_actions_t fActions;
	posix_spawnattr_t fAttributes;
};

class Pipe {
public:
	Pipe() : fEnds{-1, -1} { fError = pipe2(fEnds, O_CLOEXEC) == 0 ? 0 : errno; }
	Pipe(const Pipe&) = delete;
	Pipe& operator=(const Pipe&) = delete;
	~Pipe()
	{
		CloseWriteEnd();
		if (fEnds[0] >= 0)
			close(fEnds[0]);
	}

	int Error() const { return fError; }
	int ReadEnd() const { return fEnds[0]; }
	int WriteEnd() const { return fEnds[1]; }
	void CloseWriteEnd()
	{
		if (fEnds[1] >= 0)
			close(fEnds[1]);
		fEnds[1] = -1;
	}

private:
	int fEnds[2];
	int fError;
};

// Runs in the intermediate process, a copy of a possibly multithreaded
// one: everything it touches was made before the fork, and it ends with
// _exit so that no handler of ours runs twice.
[[noreturn]] void SpawnAndReport(char* const* argv, const SpawnOptions& options, char* const* environment,
	int reportFd)
{
	SpawnReport report{0, -1};
	report.error = posix_spawn(&report.pid, argv[0], options.Actions(), options.Attributes(), argv, environment);
	// The report is smaller than PIPE_BUF, so it arrives whole or not at all.
	ssize_t written;
	do
		written = write(reportFd, &report, sizeof report);
	while (written < 0 && errno == EINTR);
	_exit(0);
}

ssize_t ReadReport(int fd, SpawnReport* report)
{
	ssize_t got;
	do
		got = read(fd, report, sizeof *report);
	while (got < 0 && errno == EINTR);
	return got;
}

void Reap(pid_t child)
{
	// ECHILD too is fine: with SIGCHLD ignored the system reaps it itself.
	while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
	}
}

}	// namespace

const BRoster* be_roster = &sRoster;

status_t BRoster::Launch(const entry_ref* ref, int argc, const char* const* args, team_id* team) const
{
	if (ref == nullptr || ref->directory.empty() || ref->directory[0] != '/' || argc < 0
		|| (argc > 0 && args == nullptr))
		return B_BAD_VALUE;

	std::string path = ref->Path();
	std::vector<char*> argv;
	argv.reserve(static_cast<size_t>(argc) + 2);
	argv.push_back(path.data());
	for (int i = 0; i < argc; i++) {
		if (args[i] == nullptr)
			return B_BAD_VALUE;
		// posix_spawn's vector is not const, but it does not change it.
		argv.push_back(const_cast<char*>(args[i]));
	}
	argv.push_back(nullptr);

	SpawnOptions options;
	if (int error = options.Prepare(); error != 0)
		return status_from_errno(error);
	Pipe report;
	if (report.Error() != 0)
		return status_from_errno(report.Error());

	char* const* environment = environ;
	pid_t intermediate = fork();
	if (intermediate < 0)
		return status_from_errno(errno);
	if (intermediate == 0)
		SpawnAndReport(argv.data(), options, environment, report.WriteEnd());

	report.CloseWriteEnd();
	SpawnReport result{};
	ssize_t got = ReadReport(report.ReadEnd(), &result);
	Reap(intermediate);

	if (got != static_cast<ssize_t>(sizeof result))
		return B_LAUNCH_FAILED;
	if (result.error != 0)
		return status_from_errno(result.error);
	if (team != nullptr)
		*team = result.pid;
	return B_OK;
}
