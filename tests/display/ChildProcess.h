// Runs a program as a child process with a changed environment, for tests
// of what a program does when it starts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Variables to set, or to remove (nullopt); the rest is inherited.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

struct ChildOutcome {
	bool ended = false;			// false: killed when the time was up
	bool exited = false;		// ended by exit() rather than a signal
	int status = -1;			// exit status, or the signal's number
	std::string standardError;
};

// Standard input is /dev/null, standard output is inherited.
ChildOutcome RunChild(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
	std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The current environment with the changes made, as posix_spawn takes it.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes);
