#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes)
{
	std::vector<std::string> result;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string variable = *entry;
		if (changes.count(variable.substr(0, variable.find('='))) == 0)
			result.push_back(variable);
	}
	for (const auto& [name, value] : changes) {
		if (value)
			result.push_back(name + "=" + *value);
	}
	return result;
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& string : strings)
		pointers.push_back(string.data());
	pointers.push_back(nullptr);
	return pointers;
}

}	// namespace

ChildOutcome RunChild(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
	std::chrono::milliseconds timeout)
{
	ChildOutcome outcome;
	int errors[2];
	if (pipe2(errors, O_CLOEXEC) != 0)
		return outcome;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
	std::vector<std::string> argumentCopy = arguments;
	std::vector<std::string> environment = ChangedEnvironment(changes);
	pid_t child = -1;
	int spawned = posix_spawn(&child, argumentCopy[0].c_str(), &actions, nullptr, Pointers(argumentCopy).data(),
		Pointers(environment).data());
	posix_spawn_file_actions_destroy(&actions);
	close(errors[1]);
	if (spawned != 0) {
		close(errors[0]);
		outcome.standardError = std::string("posix_spawn: ") + std::strerror(spawned);
		return outcome;
	}

	auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		pollfd readable{errors[0], POLLIN, 0};
		if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
			break;
		char buffer[4096];
		ssize_t got = read(errors[0], buffer, sizeof(buffer));
		if (got <= 0)
			break;
		outcome.standardError.append(buffer, static_cast<size_t>(got));
	}
	close(errors[0]);

	int status = 0;
	while (waitpid(child, &status, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now() >= deadline) {
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
			return outcome;
		}
		usleep(10000);
	}
	outcome.ended = true;
	outcome.exited = WIFEXITED(status);
	outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
	return outcome;
}
