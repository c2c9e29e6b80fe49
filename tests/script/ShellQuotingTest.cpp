// The written script, run by every shell that may be /bin/sh, in C, C.UTF-8
// and the two-byte locales (Shells.h), hands each hostile name to a command as exactly its text,
// wherever the template puts it: unquoted, after backslashes, in double and
// single quotes, in $( ) and backquotes, and in comments. One script per
// shell holds every case, as shell start-ups are what costs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptWriter.h"
#include "Shells.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;

namespace {

class ShellQuotingTest : public testing::TestWithParam<ShellRun> {};

// A name where %F begins a word: "./" before a leading "-".
std::string Word(const std::string& name) { return name[0] == '-' ? "./" + name : name; }

// Where a template may put %F and %P, and the argument the command must
// receive there for a name in a folder.
struct Place {
	const char* fragment;
	std::string (*argument)(const std::string& name, const std::string& folder);
};

const Place kPlaces[] = {
	{"%F", [](const std::string& n, const std::string&) { return Word(n); }},
	{"%P/%F", [](const std::string& n, const std::string& f) { return f + "/" + n; }},
	{"x%Fy", [](const std::string& n, const std::string&) { return "x" + n + "y"; }},
	{"\\%F", [](const std::string& n, const std::string&) { return Word(n); }},
	{"x\\%F", [](const std::string& n, const std::string&) { return "x" + n; }},
	{"\\\\%F", [](const std::string& n, const std::string&) { return "\\" + n; }},
	{"\"%F\"", [](const std::string& n, const std::string&) { return Word(n); }},
	{"\"x%Fy\"", [](const std::string& n, const std::string&) { return "x" + n + "y"; }},
	{"\"%P/%F\"", [](const std::string& n, const std::string& f) { return f + "/" + n; }},
	{"\"\\%F\"", [](const std::string& n, const std::string&) { return "\\" + n; }},
	{"\"\\\\%F\"", [](const std::string& n, const std::string&) { return "\\" + n; }},
	{"'%F'", [](const std::string& n, const std::string&) { return Word(n); }},
	{"'x%Fy'", [](const std::string& n, const std::string&) { return "x" + n + "y"; }},
	{"'%P'/\"%F\"", [](const std::string& n, const std::string& f) { return f + "/" + n; }},
	{"\"%F\"'%F'%F", [](const std::string& n, const std::string&) { return Word(n) + n + n; }},
	{"''%F", [](const std::string& n, const std::string&) { return Word(n); }},
};

// What a command must receive: each argument's text, and its label in a
// report. An argument that a command substitution gave holds that
// command's arguments too.
struct Arg {
	std::string label;
	std::string text;
	std::vector<Arg> inner;
};

// What the probe writes for these arguments, as a command substitution
// gives it: without the line feeds at its end.
std::string Record(const std::vector<Arg>& args)
{
	std::string out;
	for (const Arg& arg : args)
		out += "arg " + std::to_string(arg.text.size()) + "\n" + arg.text + "\n";
	return out + "end 0";
}

Arg Substitution(const std::string& label, const std::vector<Arg>& args) { return {label, Record(args), args}; }

std::vector<Arg> Join(std::vector<Arg> args, const std::vector<Arg>& more)
{
	args.insert(args.end(), more.begin(), more.end());
	return args;
}

std::string Fragments()
{
	std::string out;
	for (const Place& place : kPlaces)
		out += std::string(" ") + place.fragment;
	return out;
}

std::vector<Arg> Direct(const std::string& name, const std::string& folder)
{
	std::vector<Arg> out;
	for (const Place& place : kPlaces)
		out.push_back({place.fragment, place.argument(name, folder), {}});
	return out;
}

// Text put between backquotes: the layer takes a backslash off \, ` and $,
// and off " when the backquotes stand in double quotes.
std::string ForBackquotes(const std::string& text, bool inDoubleQuotes)
{
	std::string out;
	for (char c : text) {
		if (c == '\\' || c == '`' || c == '$' || (inDoubleQuotes && c == '"'))
			out += '\\';
		out += c;
	}
	return out;
}

// Written as they are in the backquotes' own text: the layer leaves the
// odd backslash before each value, so within it stands after \ and \\.
const char kLeftBackslashes[] = " \\%F \\\\\\%F";

std::vector<Arg> LeftBackslashes(const std::string& name)
{
	return {{"\\%F left by the layer", Word(name), {}}, {"\\\\\\%F left by the layer", "\\" + name, {}}};
}

// One line per name runs every place at once: directly; in $( ) alone and
// in double quotes; in backquotes in double quotes in $( ), alone, and in
// backquotes; and in comments, at the end of a backquoted command and of
// the line, so that each later line shows that the comment ended there.
// With P the probe and D the fragments:
//   a=$(P - D); c=`w=\`P - D \\%F \\\\\\%F\`; P - D "$w" \%F \\\%F # was %F %P`;
//   P - %N D "$(P - D "`P - D \%F \\\%F`")" "$a" "$c" # was %F %P
std::string Template()
{
	const std::string probe = EscapeForShell(ProbePath());
	const std::string command = probe + " -" + Fragments();
	const std::string w = "`" + ForBackquotes(command, false) + kLeftBackslashes + "`";
	const std::string c = "`" + ForBackquotes("w=" + w + "; " + command + " \"$w\"", false) + kLeftBackslashes
		+ ForBackquotes(" # was %F %P", false) + "`";
	const std::string inDoubleQuotes = "`" + ForBackquotes(command, true) + kLeftBackslashes + "`";
	return "a=$(" + command + "); c=" + c + "; " + probe + " - %N" + Fragments() + " \"$(" + command + " \""
		+ inDoubleQuotes + "\")\" \"$a\" \"$c\" # was %F %P";
}

std::vector<Arg> Expected(const std::string& name, const std::string& folder, size_t index)
{
	const std::vector<Arg> direct = Direct(name, folder);
	const std::vector<Arg> backquoted = Join(direct, LeftBackslashes(name));
	std::vector<Arg> expected = {{"%N", std::to_string(index), {}}};
	expected = Join(expected, direct);
	expected.push_back(Substitution("\"$( )\"", Join(direct, {Substitution("\"`...`\"", backquoted)})));
	expected.push_back(Substitution("$( )", direct));
	expected.push_back(Substitution("`...`",
		Join(Join(direct, {Substitution("`\\`...\\``", backquoted)}), LeftBackslashes(name))));
	return expected;
}

std::vector<std::string> RecordArguments(const std::string& record, bool* parsed)
{
	auto runs = ParseArgRecords(record + "\n\n", parsed);
	*parsed = *parsed && runs.size() == 1;
	return *parsed ? runs[0] : std::vector<std::string>{};
}

// Where the arguments differ, by label; what a command substitution gave
// is compared argument by argument too.
std::string Differences(const std::vector<std::string>& got, const std::vector<Arg>& expected, const std::string& where)
{
	if (got.size() != expected.size())
		return where + std::to_string(got.size()) + " arguments instead of " + std::to_string(expected.size()) + "\n";
	std::string out;
	for (size_t i = 0; i < got.size(); i++) {
		const Arg& arg = expected[i];
		if (got[i] == arg.text)
			continue;
		bool parsed = false;
		const std::vector<std::string> inner = RecordArguments(got[i], &parsed);
		if (!arg.inner.empty() && parsed)
			out += Differences(inner, arg.inner, where + arg.label + " > ");
		else
			out += where + arg.label + ": \"" + Show(got[i]) + "\", not \"" + Show(arg.text) + "\"\n";
	}
	return out;
}

TEST_P(ShellQuotingTest, EachNameArrivesAsItsTextInEveryPlace)
{
	const ShellRun& run = GetParam();
	TempFolder folder("kaltro shells $x 'q' \"d\" `b` \\ {a,b} -\n");
	// In backquotes, a name with a byte from 0x80 up right before a byte
	// that the layer puts a backslash before, or before the template's own
	// backslash, has no form: in GBK that byte would take the backslash.
	// Only those are refused.
	std::vector<std::string> names;
	const TemplateExpander expander(Template(), folder.Path());
	for (const std::string& name : HostileNames()) {
		std::string line;
		Refusal refusal;
		if (expander.AppendLine(line, name, 1, &refusal)) {
			names.push_back(name);
			continue;
		}
		EXPECT_EQ(refusal.form, HidingForm::TwoByteCharacter) << Show(name);
		bool high = false;
		for (unsigned char c : name)
			high = high || c >= 0x80;
		EXPECT_TRUE(high) << Show(name);
	}
	std::vector<entry_ref> refs;
	for (const std::string& name : names) {
		WriteFile(folder.PathOf(name), "");
		refs.push_back(folder.Ref(name));
	}

	BMessage request = SaveRequest(folder.Ref(), "script.sh");
	BMessage selection = Selection(refs);
	const SaveResult saved = SaveScript(&request, &selection, Template().c_str(), false);
	ASSERT_EQ(saved.outcome, SaveOutcome::Written) << saved.refusal;

	ProgramRun shell;
	shell.program = run.shell.program;
	shell.argv = run.shell.argv;
	shell.argv.push_back(folder.PathOf("script.sh"));
	shell.extraEnvironment = LocaleEnvironment(run.locale);
	shell.stdoutPath = folder.PathOf("out");
	shell.stderrPath = folder.PathOf("err");
	ASSERT_EQ(RunProgram(shell), 0) << ReadFile(folder.PathOf("err"));

	bool parsed = false;
	auto records = ParseArgRecords(ReadFile(folder.PathOf("out")), &parsed);
	ASSERT_TRUE(parsed);
	// One record per line: a comment that ended early would have run more.
	ASSERT_EQ(records.size(), names.size()) << ReadFile(folder.PathOf("err"));
	size_t failed = 0;
	for (size_t i = 0; i < names.size(); i++) {
		const std::string differences = Differences(records[i], Expected(names[i], folder.Path(), i + 1), "  ");
		if (differences.empty())
			continue;
		if (++failed <= 10)
			ADD_FAILURE() << "name \"" << Show(names[i]) << "\":\n" << differences;
	}
	EXPECT_EQ(failed, 0u) << "names that did not arrive as they are";
	EXPECT_EQ(ReadFile(folder.PathOf("err")), "");
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellQuotingTest, testing::ValuesIn(AllShellRuns()),
	[](const testing::TestParamInfo<ShellRun>& row) { return RunName(row.param); });

}	// namespace
