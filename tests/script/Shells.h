// The shells that may be /bin/sh, and the locales the shell tests run
// them in: C, C.UTF-8, and the two-byte locales built for the tests
// (make-locales), in which a byte from 0x80 up and a following \ or `
// can read as one character.
#pragma once

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace script_test {

struct Shell {
	const char* label;
	const char* program;
	std::vector<std::string> argv;	// before the script's path
};

inline const Shell kShells[] = {
	{"sh", "/bin/sh", {"sh"}},
	{"dash", "/usr/bin/dash", {"dash"}},
	{"bash", "/usr/bin/bash", {"bash"}},
	{"bash_posix", "/usr/bin/bash", {"bash", "--posix"}},
	{"bash_as_sh", "/usr/bin/bash", {"sh"}},
	{"busybox_sh", "/usr/bin/busybox", {"busybox", "sh"}},
	{"busybox_ash", "/usr/bin/busybox", {"busybox", "ash"}},
	{"mksh", "/usr/bin/mksh", {"mksh"}},
	{"mksh_as_sh", "/usr/bin/mksh", {"sh"}},
	{"zsh_emulate_sh", "/usr/bin/zsh", {"zsh", "--emulate", "sh"}},
	{"zsh_as_sh", "/usr/bin/zsh", {"sh"}},
	{"posh", "/usr/bin/posh", {"posh"}},
};

inline void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.label; }

struct ShellRun {
	Shell shell;
	std::string locale;
};

inline void PrintTo(const ShellRun& run, std::ostream* out) { *out << run.shell.label << " in " << run.locale; }

// The locales built for the tests, as make-locales listed them.
inline std::vector<std::string> BuiltLocales()
{
	std::vector<std::string> locales;
	std::ifstream list(std::string(KALTRO_TEST_LOCPATH) + "/built");
	for (std::string name; std::getline(list, name);) {
		if (!name.empty())
			locales.push_back(name);
	}
	return locales;
}

// Every shell in C, C.UTF-8 and each built locale.
inline std::vector<ShellRun> AllShellRuns()
{
	std::vector<std::string> locales = {"C.UTF-8", "C"};
	for (const std::string& built : BuiltLocales())
		locales.push_back(built);
	std::vector<ShellRun> runs;
	for (const Shell& shell : kShells) {
		for (const std::string& locale : locales)
			runs.push_back({shell, locale});
	}
	return runs;
}

// The environment a run adds: its locale, and where a built one is.
inline std::vector<std::string> LocaleEnvironment(const std::string& locale)
{
	std::vector<std::string> environment = {"LC_ALL=" + locale};
	if (locale != "C" && locale != "C.UTF-8")
		environment.push_back(std::string("LOCPATH=") + KALTRO_TEST_LOCPATH);
	return environment;
}

// "bash_utf8", "dash_zh_CN_GBK": a test name's part for a run.
inline std::string RunName(const ShellRun& run)
{
	std::string locale = run.locale == "C" ? "c" : run.locale == "C.UTF-8" ? "utf8" : run.locale;
	for (char& c : locale) {
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
			c = '_';
	}
	return std::string(run.shell.label) + "_" + locale;
}

// Bytes as a report shows them: printable ASCII as it is, the rest as \xNN.
inline std::string Show(const std::string& bytes)
{
	std::string out;
	for (unsigned char c : bytes) {
		if (c >= 0x20 && c < 0x7f && c != '\\') {
			out += static_cast<char>(c);
		} else {
			char hex[8];
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			out += hex;
		}
	}
	return out;
}

}	// namespace script_test
