#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "SystemCalls.h"

extern char** environ;

namespace {

std::vector<std::string> ChildEnvironment(const Subprocess& process)
{
	std::map<std::string, std::string> variables;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		size_t equals = text.find('=');
		if (equals != std::string::npos)
			variables[text.substr(0, equals)] = text.substr(equals + 1);
	}
	for (const auto& [name, value] : process.environment) {
		if (value)
			variables[name] = *value;
		else
			variables.erase(name);
	}
	std::vector<std::string> result;
	for (const auto& [name, value] : variables)
		result.push_back(name + "=" + value);
	return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& string : strings)
		pointers.push_back(string.data());
	pointers.push_back(nullptr);
	return pointers;
}

// ends[0] the terminal's master side, ends[1] its other side, in raw mode
// so that line feeds arrive as they were written.
bool OpenTerminal(int ends[2])
{
	ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0)
		return false;
	const char* name = ptsname(ends[0]);
	ends[1] = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
	termios mode;
	if (ends[1] < 0 || tcgetattr(ends[1], &mode) != 0)
		return false;
	cfmakeraw(&mode);
	return tcsetattr(ends[1], TCSANOW, &mode) == 0;
}

double Now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

}	// namespace

Subprocess::Result Subprocess::Run() const
{
	std::vector<std::string> argumentCopy = arguments;
	std::vector<std::string> environmentCopy = ChildEnvironment(*this);
	std::vector<char*> argv = Pointers(argumentCopy);
	std::vector<char*> envp = Pointers(environmentCopy);
	int in[2], out[2], err[2];
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0
		|| (errorsOnTerminal ? !OpenTerminal(err) : pipe2(err, O_CLOEXEC) != 0))
		return Result();

	pid_t child = fork();
	if (child == 0) {
		dup2(in[0], STDIN_FILENO);
		dup2(out[1], STDOUT_FILENO);
		dup2(err[1], STDERR_FILENO);
		if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
			_exit(126);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	close(in[0]);
	close(out[1]);
	close(err[1]);

	Result result;
	size_t written = 0;
	int inFd = in[1];
	if (input.empty()) {
		close(inFd);
		inFd = -1;
	} else {
		fcntl(inFd, F_SETFL, O_NONBLOCK);
	}
	signal(SIGPIPE, SIG_IGN);
	double deadline = Now() + timeLimitSeconds;
	int open = 2;
	while (open > 0 || inFd >= 0) {
		double left = deadline - Now();
		if (left <= 0) {
			result.timedOut = true;
			kill(child, SIGKILL);
			break;
		}
		pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
		if (poll(fds, 3, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR)
			break;
		for (int index = 0; index < 2; index++) {
			if (fds[index].fd < 0 || fds[index].revents == 0)
				continue;
			char buffer[65536];
			ssize_t got = read(fds[index].fd, buffer, sizeof buffer);
			if (got > 0) {
				(index == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(got));
			} else if (got == 0 || errno != EINTR) {
				close(fds[index].fd);
				(index == 0 ? out[0] : err[0]) = -1;
				open--;
			}
		}
		if (inFd >= 0 && fds[2].revents != 0) {
			ssize_t put = write(inFd, input.data() + written, input.size() - written);
			if (put > 0)
				written += static_cast<size_t>(put);
			if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
				close(inFd);
				inFd = -1;
			}
		}
	}
	for (int fd : {out[0], err[0], inFd}) {
		if (fd >= 0)
			close(fd);
	}
	int status = 0;
	sys::RetryInterrupted([&] { return waitpid(child, &status, 0); });
	if (WIFEXITED(status))
		result.exitStatus = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.signal = WTERMSIG(status);
	return result;
}
