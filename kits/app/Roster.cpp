// Launching over posix_spawn, which starts the program without copying this
// multithreaded process and gives the result of its exec; a thread of its
// own waits for each program.
#include "Roster.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "EntryRef.h"
#include "SystemCalls.h"

namespace {

const BRoster sRoster;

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

	// Standard input from /dev/null and no other descriptor past standard
	// error, whatever this process holds open; no signal blocked, whatever
	// the launching thread blocks, and a file size limit kills it as usual
	// even while a save here ignores that signal; a session of its own, so
	// that closing the terminal we were started from, or Ctrl-C there, does
	// not stop it.
	int Prepare()
	{
		int error = posix_spawn_file_actions_addopen(&fActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		if (error == 0)
			error = posix_spawn_file_actions_addclosefrom_np(&fActions, STDERR_FILENO + 1);
		if (error != 0)
			return error;
		sigset_t none;
		sigemptyset(&none);
		error = posix_spawnattr_setsigmask(&fAttributes, &none);
		if (error != 0)
			return error;
		sigset_t defaults;
		sigemptyset(&defaults);
		sigaddset(&defaults, SIGXFSZ);
		error = posix_spawnattr_setsigdefault(&fAttributes, &defaults);
		if (error != 0)
			return error;
		return posix_spawnattr_setflags(&fAttributes,
			POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
	}

	const posix_spawn_file_actions_t* Actions() const { return &fActions; }
	const posix_spawnattr_t* Attributes() const { return &fAttributes; }

private:
	posix_spawn_file_actions_t fActions;
	posix_spawnattr_t fAttributes;
};

// Waits for one started program, so that it leaves no zombie, without a
// SIGCHLD handler and without waiting for any other child. Made before the
// program starts, so that a thread that cannot be had is a failed start
// rather than a zombie; told the program's id, or -1, once it is known.
class Reaper {
public:
	static Reaper* Make(int* error)
	{
		Reaper* reaper = new Reaper;
		pthread_attr_t attributes;
		*error = pthread_attr_init(&attributes);
		if (*error != 0) {
			delete reaper;
			return nullptr;
		}
		// It only waits: a small stack is plenty.
		pthread_attr_setstacksize(&attributes, 64 * 1024);
		pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
		pthread_t thread;
		*error = pthread_create(&thread, &attributes, Run, reaper);
		pthread_attr_destroy(&attributes);
		if (*error != 0) {
			delete reaper;
			return nullptr;
		}
		pthread_setname_np(thread, "reaper");
		return reaper;
	}

	// Hands the program over; the reaper deletes itself.
	void Reap(pid_t pid)
	{
		fPid = pid;
		sem_post(&fKnown);
	}

private:
	Reaper() { sem_init(&fKnown, 0, 0); }
	~Reaper() { sem_destroy(&fKnown); }

	static void* Run(void* self)
	{
		Reaper* reaper = static_cast<Reaper*>(self);
		// Only a signal can cut the wait short.
		sys::RetryInterrupted([&] { return sem_wait(&reaper->fKnown); });
		const pid_t pid = reaper->fPid;
		delete reaper;
		// ECHILD too is fine: with SIGCHLD ignored the system reaps it itself.
		if (pid > 0)
			sys::RetryInterrupted([&] { return waitpid(pid, nullptr, 0); });
		return nullptr;
	}

	sem_t fKnown;
	pid_t fPid = -1;
};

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
	int error = 0;
	Reaper* reaper = Reaper::Make(&error);
	if (reaper == nullptr)
		return status_from_errno(error);

	// posix_spawn itself reports a failed exec, having waited for the child.
	pid_t pid = -1;
	error = posix_spawn(&pid, argv[0], options.Actions(), options.Attributes(), argv.data(), environ);
	reaper->Reap(error == 0 ? pid : -1);
	if (error != 0)
		return status_from_errno(error);
	if (team != nullptr)
		*team = pid;
	return B_OK;
}
