// Runs a program as a child process for tests: arguments, working folder,
// environment changes and standard input in; exit status, standard output
// and standard error out. A child that outlives its time limit is killed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Subprocess {
	std::vector<std::string> arguments;		// the first is the program's path
	std::string workingFolder;				// empty: the test's own
	// Set (value) or unset (nullopt) on top of the test's environment.
	std::vector<std::pair<std::string, std::optional<std::string>>> environment;
	std::string input;
	// Standard error on a terminal of its own, as for a user at a shell;
	// otherwise a pipe, as when a file manager starts the program.
	bool errorsOnTerminal = false;
	int timeLimitSeconds = 60;

	struct Result {
		int exitStatus = -1;		// -1 unless it exited
		int signal = 0;				// the signal that ended it, if one did
		bool timedOut = false;
		std::string output;
		std::string errors;
	};

	Result Run() const;
};
