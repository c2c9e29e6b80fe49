// The written script, run by every shell that may be /bin/sh, hands each
// hostile name to a command as exactly one argument equal to the name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScriptWriter.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;

namespace {

std::vector<std::string> HostileNames()
{
	std::set<std::string> names;
	for (int byte = 1; byte < 256; byte++) {
		if (byte == '/')
			continue;
		std::string c(1, static_cast<char>(byte));
		if (c != ".")
			names.insert(c);
		names.insert("a" + c + "b");
	}
	for (const char* name : {"a{b,c}", "{a,b}", "{}", "a{1..3}", "{", "}", ",", "a,b", "-rf", "-", "--", "-n", "-e",
			 "--help", "~", "~root", "~+", "=x", "a=b", "#x", "#", "\n", "x\ny", "\n\n", "\r", "x\r\ny", "\xff\xfe",
			 "\xc3(", "\xe2\x82", "\x80", "\xc0\xaf", " ", "  ", "\t", " \t ", "$(touch x)", "`touch x`", "$HOME",
			 "${x}", "$'x'", "a;b", "a|b", "a&b", "!x", "^x", "%F", "%%", "'", "\"", "\\", "a\\nb", "\\'", "'\\''",
			 "*", "[a]", "?", "!(x)", "@(x)", "+(x)", "a\x7f" "b", "\x01\x7f", ".hidden", "..."})
		names.insert(name);
	names.insert(std::string(255, 'n'));
	std::string mixed;
	while (mixed.size() < 255)
		mixed += " $'\"\\{a,b}*?\n-~#=%";
	names.insert(mixed.substr(0, 255));
	return {names.begin(), names.end()};
}

struct Shell {
	const char* label;
	const char* program;
	std::vector<std::string> argv;	// before the script's path
};

const Shell kShells[] = {
	{"sh", "/bin/sh", {"sh"}},
	{"dash", "/usr/bin/dash", {"dash"}},
	{"bash", "/usr/bin/bash", {"bash"}},
	{"bash_posix", "/usr/bin/bash", {"bash", "--posix"}},
	{"bash_as_sh", "/usr/bin/bash", {"sh"}},
	{"busybox_sh", "/usr/bin/busybox", {"busybox", "sh"}},
	{"mksh", "/usr/bin/mksh", {"mksh"}},
	{"zsh_as_sh", "/usr/bin/zsh", {"sh"}},
	{"posh", "/usr/bin/posh", {"posh"}},
};

struct ShellRun {
	Shell shell;
	const char* locale;
};

void PrintTo(const ShellRun& run, std::ostream* out) { *out << run.shell.label << " in " << run.locale; }

class ShellQuotingTest : public testing::TestWithParam<ShellRun> {};

std::string Show(const std::string& bytes)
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

TEST_P(ShellQuotingTest, EachNameArrivesAsOneArgument)
{
	const ShellRun& run = GetParam();
	TempFolder folder("kaltro shells $x 'q' {a,b} -");
	const std::vector<std::string> names = HostileNames();
	std::vector<entry_ref> refs;
	for (const std::string& name : names) {
		WriteFile(folder.PathOf(name), "");
		refs.push_back(folder.Ref(name));
	}

	// %F alone begins a word, so a leading "-" gets "./"; %P/%F keeps it.
	const std::string tmpl = EscapeForShell(ProbePath()) + " - %N %F %P/%F";
	BMessage request = SaveRequest(folder.Ref(), "script.sh");
	BMessage selection = Selection(refs);
	ASSERT_EQ(SaveScript(&request, &selection, tmpl.c_str(), false).outcome, SaveOutcome::Written);

	ProgramRun shell;
	shell.program = run.shell.program;
	shell.argv = run.shell.argv;
	shell.argv.push_back(folder.PathOf("script.sh"));
	shell.extraEnvironment = {std::string("LC_ALL=") + run.locale};
	shell.stdoutPath = folder.PathOf("out");
	shell.stderrPath = folder.PathOf("err");
	ASSERT_EQ(RunProgram(shell), 0) << ReadFile(folder.PathOf("err"));

	bool parsed = false;
	auto records = ParseArgRecords(ReadFile(folder.PathOf("out")), &parsed);
	ASSERT_TRUE(parsed);
	ASSERT_EQ(records.size(), names.size()) << ReadFile(folder.PathOf("err"));
	for (size_t i = 0; i < names.size(); i++) {
		const std::string& name = names[i];
		std::vector<std::string> expected
			= {std::to_string(i + 1), name[0] == '-' ? "./" + name : name, folder.PathOf(name)};
		EXPECT_EQ(records[i], expected) << "name " << Show(name);
	}
	EXPECT_EQ(ReadFile(folder.PathOf("err")), "");
}

std::vector<ShellRun> AllRuns()
{
	std::vector<ShellRun> runs;
	for (const Shell& shell : kShells) {
		for (const char* locale : {"C.UTF-8", "C"})
			runs.push_back({shell, locale});
	}
	return runs;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellQuotingTest, testing::ValuesIn(AllRuns()),
	[](const testing::TestParamInfo<ShellRun>& row) {
		return std::string(row.param.shell.label) + (row.param.locale[1] == '.' ? "_utf8" : "_c");
	});

}	// namespace
