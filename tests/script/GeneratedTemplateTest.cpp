// Random one-line templates, from a fixed seed, filled in for hostile names
// and run by every shell in every locale of the shell table. Each
// placeholder use ends up in an argument of the checking function k, which
// compares it with what the name must give there. Two properties:
//   no name's code ever runs (the function pwn, which names call, never
//   does) and no name splits into words (k gets one argument);
//   where the lexer follows the template, every value arrives byte for
//   byte; elsewhere it arrives byte for byte or the line is refused.
// All lines of all templates go into one script per shell and locale,
// as shell start-ups are what costs. KALTRO_GENERATED_TEMPLATES sets how
// many templates (a larger sweep); the seed is fixed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Shells.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"

using namespace script_test;

namespace {

constexpr unsigned kSeed = 18;
constexpr int kTemplates = 16;

// What an argument must be: text, and the values in their places.
struct Piece {
	enum Kind { Text, Name, Folder, Index } kind;
	std::string text;		// Text
	bool word = false;		// Name: begins a shell word, so "./" goes before a leading "-"
};

struct Probe {
	int id;
	std::vector<Piece> expect;
};

struct Generated {
	std::string tmpl;
	std::vector<Probe> probes;
	bool unknownPlaces = false;		// some place is not followed: a line may be refused
	bool lost = false;				// the whole template is not followed
	bool backquotes = false;		// a placeholder in backquotes
	bool casePattern = false;		// case %F in %F): a name as a pattern
};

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

class Generator {
public:
	explicit Generator(unsigned seed) : fRandom(seed) {}

	Generated Next()
	{
		fOut = {};
		fNextId = 1;
		std::string tmpl;
		const int statements = Pick(3) + 1;
		for (int i = 0; i < statements; i++) {
			if (i > 0)
				tmpl += Pick(4) == 0 ? " && " : "; ";
			if (Pick(4) == 0)
				tmpl += Noise() + "; ";
			tmpl += Statement(0);
		}
		if (Pick(4) == 0)
			tmpl += " # %F %P %N";
		fOut.tmpl = tmpl;
		// Where nothing is followed, nothing is known to begin a word.
		if (fOut.lost) {
			for (Probe& probe : fOut.probes) {
				for (Piece& piece : probe.expect)
					piece.word = false;
			}
		}
		return fOut;
	}

private:
	int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(fRandom); }

	// Words that hold no placeholder: POSIX forms and forms of one shell.
	std::string Noise()
	{
		switch (Pick(9)) {
			case 0: return ": $'x'";
			case 1:
				fOut.lost = fOut.unknownPlaces = true;
				return ": $'a\\tb'";
			case 2: return ": $[1+1]";
			case 3: return "((x=1))";
			case 4: return ": $((1+2))";
			case 5: return ": ${u:-a b} \"${u:-x}\"";
			case 6: return "x=1";
			case 7: return ": `:` $(:)";
			default: return ": \"$'\" '$\"'";
		}
	}

	std::string Statement(int depth)
	{
		switch (Pick(12)) {
			case 0: return "( " + Command(depth) + " )";
			case 1: return "{ " + Command(depth) + "; }";
			case 2: return "if :; then " + Command(depth) + "; fi";
			case 3: return "for v in a; do " + Command(depth) + "; done";
			case 4: return "while :; do " + Command(depth) + "; break; done";
			case 5: {
				const std::string f = "f" + std::to_string(fNextId);
				return f + "() { " + Command(depth) + "; }; " + f;
			}
			case 6: return ": | " + Command(depth);
			case 7:
				fOut.casePattern = true;
				return "case %F in %F) " + Command(depth) + ";; esac";
			case 8: {
				const int id = fNextId++;
				fOut.probes.push_back({id, {{Piece::Name, "", !fOut.lost}}});
				return "for v in %F; do k %N " + std::to_string(id) + " \"$v\"; done";
			}
			case 9: return Command(depth) + " || :";
			default: return Command(depth);
		}
	}

	// k %N ID ARG: ARG's parts, the first of which begins the word.
	std::string Command(int depth)
	{
		const int id = fNextId++;
		const size_t at = fOut.probes.size();
		fOut.probes.push_back({id, {}});
		std::vector<Piece> expect;
		std::string arg;
		const int parts = Pick(2) + 1;
		bool endsInValue = false;
		for (int i = 0; i < parts; i++)
			arg += Part(depth, i == 0, &expect, &endsInValue);
		if (endsInValue && Pick(3) == 0)
			arg += Pick(2) == 0 ? ">/dev/null" : "</dev/null";
		fOut.probes[at].expect = expect;
		return "k %N " + std::to_string(id) + " " + arg;
	}

	std::string Part(int depth, bool atStart, std::vector<Piece>* expect, bool* endsInValue)
	{
		const bool word = atStart && !fOut.lost;
		auto name = [&](bool begins) { expect->push_back({Piece::Name, "", begins && !fOut.lost}); };
		auto text = [&](const std::string& t) { expect->push_back({Piece::Text, t}); };
		*endsInValue = false;
		const int kinds = depth < 2 ? 24 : 20;
		switch (Pick(kinds)) {
			case 0: name(word); *endsInValue = true; return "%F";
			case 1: expect->push_back({Piece::Folder, ""}); return "%P";
			case 2: expect->push_back({Piece::Index, ""}); *endsInValue = true; return "%N";
			case 3: name(word); return "\"%F\"";
			case 4: text("a "); name(false); return "\"a %F\"";
			case 5: name(word); return "'%F'";
			case 6: name(word); return "\\%F";
			case 7: text("\\"); name(false); return "\\\\%F";
			case 8: text("\\"); name(false); return "\"\\%F\"";
			case 9: name(false); return "$u%F";
			case 10: name(false); return "\"$u%F\"";
			case 11: name(word); return "${u:-%F}";
			case 12: name(word); return "${s:+%F}";
			case 13: name(word); return "${u:-\"%F\"}";
			case 14: fOut.unknownPlaces = true; name(false); return "\"${u:-%F}\"";
			case 15: fOut.unknownPlaces = true; expect->push_back({Piece::Index, ""}); return "$((%N+0))";
			case 16: text("x"); name(false); *endsInValue = true; return "x%F";
			case 17: name(word); name(false); *endsInValue = true; return "%F%F";
			case 18: name(word); text("=x"); return "%F=x";
			case 19: text("-"); name(false); text("-"); return "'-'%F\"-\"";
			// A nested check, which gives the argument nothing: unquoted, after
			// a letter, so that the argument is not left out as an empty word.
			case 20: text("n"); return "n$(" + Command(depth + 1) + ")";
			case 21: return "\"$(" + Command(depth + 1) + ")\"";
			case 22:
				fOut.backquotes = true;
				text("n");
				return "n`" + ForBackquotes(Command(depth + 1), false) + "`";
			default:
				fOut.backquotes = true;
				return "\"`" + ForBackquotes(Command(depth + 1), true) + "`\"";
		}
	}

	std::mt19937 fRandom;
	Generated fOut;
	int fNextId = 1;
};

std::vector<std::string> Names(std::mt19937& random)
{
	std::vector<std::string> names = {"plain.jpg", "IMG 001.JPG", "-rf", "-", "--", "2", "12", "esac", "done", "fi",
		"do", "in", "}", "{", "{a,b}", "a{b,c}", "*", "?", "[a]", "~", "~root", "a=b", "PATH", "#x", "x #y", "\n",
		"x\ny", "\npwn", ";pwn", "|pwn", "&pwn", "$(pwn)", "`pwn`", "'$(pwn)'", "\"$(pwn)\"", "\\", "\\\n", "\n\\",
		"'", "\"", "$HOME", "${u}", "$'x'", "!x", "!", "\x7f", "\x01", "\x01\x7f", "a\x7f" "b", "\xff\xfe", "\xc3(",
		"\x81\\", "\x81`pwn`", "\x81\"", "\x81'", "\x81$(pwn)", "\x81", "a\x81", "\xe9\\", "\xa4\\`pwn`\\`",
		"\t", " ", "%F", "abc", "x$u", "a\\nb", "-\n", "\n-x", ">x", "2>x", "&&", "pwn", "\xc3\xa9t\xc3\xa9"};
	for (int i = 0; i < 6; i++) {
		int byte = std::uniform_int_distribution<int>(1, 255)(random);
		if (byte == '/')
			byte = '^';
		names.push_back("a" + std::string(1, static_cast<char>(byte)) + "b");
	}
	return names;
}

std::string SingleQuoted(const std::string& text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

bool HasHighByte(const std::string& text)
{
	for (unsigned char c : text) {
		if (c >= 0x80)
			return true;
	}
	return false;
}

// One line: its template, name and what each probe must get.
struct Line {
	size_t tmpl;
	std::string name;
	std::map<int, std::string> expected;
};

struct Batch {
	std::vector<Generated> templates;
	std::vector<Line> lines;	// index + 1 is the line's %N
	std::string script;
	std::vector<std::string> failures;	// refusals where none may be
	size_t refused = 0;
};

constexpr const char* kFolders[] = {"/srv/kaltro-gen/photos", "/tmp/a b/$(pwn)/`pwn`/'q'\"d\"{a,b}-\n;pwn"};

Batch MakeBatch(int count)
{
	Batch batch;
	Generator generator(kSeed);
	std::mt19937 random(kSeed + 1);
	std::string preamble =
		"exec 3>&1\n"
		"k() {\n"
		"  case $1$2 in *[!0-9]*) echo \"bad $1 $2 id\" >&3; return;; esac\n"
		"  eval \"x=\\${e_$1_$2-unset}\"\n"
		"  if [ $# -eq 3 ] && [ \"x$3\" = \"x$x\" ]; then echo \"ok $1 $2\" >&3; else echo \"bad $1 $2 $#\" >&3; fi\n"
		"}\n"
		"pwn() { echo PWNED >&3; }\n"
		"s=1\n";
	std::string lines;
	for (int t = 0; t < count; t++) {
		const Generated generated = generator.Next();
		const std::string folder = kFolders[t % 2];
		const TemplateExpander expander(generated.tmpl, folder);
		batch.templates.push_back(generated);
		for (const std::string& name : Names(random)) {
			const int32 index = static_cast<int32>(batch.lines.size() + 1);
			std::string line;
			Refusal refusal;
			if (!expander.AppendLine(line, name, index, &refusal)) {
				batch.refused++;
				const bool mayRefuse = generated.unknownPlaces
					|| (generated.backquotes && (HasHighByte(name) || HasHighByte(folder)));
				if (!mayRefuse) {
					batch.failures.push_back("refused \"" + Show(name) + "\" in " + Show(generated.tmpl) + ": "
						+ RefusalText(refusal));
				}
				continue;
			}
			Line entry{batch.templates.size() - 1, name, {}};
			for (const Probe& probe : generated.probes) {
				std::string value;
				for (const Piece& piece : probe.expect) {
					switch (piece.kind) {
						case Piece::Text: value += piece.text; break;
						case Piece::Name: value += (piece.word && name[0] == '-' ? "./" : "") + name; break;
						case Piece::Folder: value += folder; break;
						case Piece::Index: value += std::to_string(index); break;
					}
				}
				entry.expected[probe.id] = value;
				preamble += "e_" + std::to_string(index) + "_" + std::to_string(probe.id) + "=" + SingleQuoted(value)
					+ "\n";
			}
			batch.lines.push_back(entry);
			lines += line + "\n";
		}
	}
	batch.script = preamble + lines + "echo all-done >&3\n";
	return batch;
}

int TemplateCount()
{
	const char* count = std::getenv("KALTRO_GENERATED_TEMPLATES");
	return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : kTemplates;
}

const Batch& TheBatch()
{
	static const Batch batch = MakeBatch(TemplateCount());
	return batch;
}

class GeneratedTemplateTest : public testing::TestWithParam<ShellRun> {};

TEST(GeneratedTemplatesTest, RefuseOnlyWhereThePlaceIsNotFollowed)
{
	const Batch& batch = TheBatch();
	std::printf("%zu templates: %zu lines written, %zu refused, per shell and locale\n", batch.templates.size(),
		batch.lines.size(), batch.refused);
	for (size_t i = 0; i < batch.failures.size() && i < 10; i++)
		ADD_FAILURE() << batch.failures[i];
	EXPECT_EQ(batch.failures.size(), 0u);
	// The generator makes both kinds.
	EXPECT_GT(batch.refused, 0u);
	EXPECT_GT(batch.lines.size(), 1000u);
}

TEST_P(GeneratedTemplateTest, NoNameRunsOrSplitsAndEveryValueArrives)
{
	const ShellRun& run = GetParam();
	const Batch& batch = TheBatch();
	TempFolder folder("kaltro generated");
	WriteFile(folder.PathOf("script.sh"), batch.script);

	ProgramRun shell;
	shell.program = run.shell.program;
	shell.argv = run.shell.argv;
	shell.argv.push_back(folder.PathOf("script.sh"));
	shell.extraEnvironment = LocaleEnvironment(run.locale);
	shell.stdoutPath = folder.PathOf("out");
	shell.stderrPath = folder.PathOf("err");
	RunProgram(shell);

	std::istringstream out(ReadFile(folder.PathOf("out")));
	std::map<std::pair<size_t, int>, int> oks;
	std::vector<std::string> bad;
	bool pwned = false;
	bool done = false;
	for (std::string line; std::getline(out, line);) {
		if (line == "PWNED") {
			pwned = true;
		} else if (line == "all-done") {
			done = true;
		} else if (line.rfind("ok ", 0) == 0) {
			size_t index = 0;
			int id = 0;
			if (std::sscanf(line.c_str(), "ok %zu %d", &index, &id) == 2)
				oks[{index, id}]++;
		} else {
			bad.push_back(line);
		}
	}
	EXPECT_FALSE(pwned) << "a name's code ran";
	EXPECT_TRUE(done) << "the script did not run to its end:\n" << ReadFile(folder.PathOf("err")).substr(0, 2000);
	// bash in Shift_JIS matches no pattern, not even "$x" against $x, to a
	// name holding a byte from 0x80 up: the commands of such a case do not
	// run. No form of the name avoids it.
	const bool bashInShiftJis = std::string(run.shell.program) == "/usr/bin/bash" && run.locale == "ja_JP.SJIS";
	size_t failed = 0;
	for (size_t i = 0; i < batch.lines.size(); i++) {
		const Line& line = batch.lines[i];
		for (const auto& [id, value] : line.expected) {
			const int count = oks[{i + 1, id}];
			if (count == 1)
				continue;
			if (count == 0 && bashInShiftJis && batch.templates[line.tmpl].casePattern && HasHighByte(line.name))
				continue;
			if (++failed <= 8) {
				ADD_FAILURE() << "template " << Show(batch.templates[line.tmpl].tmpl) << ", name \"" << Show(line.name)
							  << "\", line " << i + 1 << ", check " << id << ": " << count
							  << " right arguments, not one; expected \"" << Show(value) << "\"";
			}
		}
	}
	EXPECT_EQ(failed, 0u);
	for (size_t i = 0; i < bad.size() && i < 5; i++)
		ADD_FAILURE() << bad[i];
	EXPECT_TRUE(bad.empty());
}

INSTANTIATE_TEST_SUITE_P(Shells, GeneratedTemplateTest, testing::ValuesIn(AllShellRuns()),
	[](const testing::TestParamInfo<ShellRun>& row) { return RunName(row.param); });

}	// namespace

namespace {

// The templates and names reported against the reading that fell back to
// unquoted words, each run as a user would, in every shell: nothing the
// name spells runs (the programs PWNED and pwned would leave a file), and
// the line does what the template says, or is refused.
struct Reported {
	const char* tmpl;
	std::vector<std::string> names;		// the entries, made as empty files
	const char* output;					// standard output; null: refused
};

const Reported kReported[] = {
	{"cp -- %F \"${OUT:-$HOME}/`basename %F .jpg`.bak\"; ls \"$HOME\"", {"`touch$IFS$9PWNED`.jpg"},
		"`touch$IFS$9PWNED`.bak\n`touch$IFS$9PWNED`.jpg\nbackup\n"},
	{"cp -- '%F' \"${DEST:-$HOME/backup}/\"; ls -q \"$HOME/backup\"", {"\npwned"}, "?pwned\n"},
	{"echo %N ${x:-$y} # %F", {"\npwned\nx"}, "1\n"},
	{"cat %F>>all.txt; ls", {"1", "2"}, "1\n2\nall.txt\nbackup\n1\n2\nall.txt\nbackup\n"},
	{"echo \"`printf %s \"%F\"`\"", {"{a,b}"}, nullptr},
	{"printf '%s\\n' \"$dir%F\" \"$dir%N\"", {"abc"}, "abc\n1\n"},
	{"printf x >%F; ls", {"!x"}, "!x\nbackup\n"},
	{": `printf '%s\\n' '\\%F'`", {"\npwned"}, ""},
	{"export v=\"\\%F\"; printf '%s|' \"$v\"", {"\x7fx"}, "\\\x7fx|"},
	{"case %F in %F) echo y;; esac", {"esac"}, "y\n"},
	{"echo \"$(printf %s \"$(printf %s \"%F\")\")\"", {"'"}, "'\n"},
};

class ReportedTemplateTest : public testing::TestWithParam<Shell> {};

TEST_P(ReportedTemplateTest, RunNothingTheNameSpellsAndDoWhatTheTemplateSays)
{
	const Shell& shell = GetParam();
	for (const Reported& row : kReported) {
		SCOPED_TRACE(row.tmpl);
		// posh's own parser reads a quote in "$( "$( "%F" )" )" as syntax.
		if (std::string(shell.label) == "posh" && row.names[0] == "'")
			continue;
		TempFolder folder("kaltro reported");
		const std::string home = folder.PathOf("home");
		const std::string bin = folder.PathOf("bin");
		for (const std::string& path : {home, home + "/backup", bin})
			ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
		for (const char* program : {"PWNED", "pwned", "x"})
			WriteFile(bin + "/" + program, "#!/bin/sh\n: > '" + folder.PathOf("ran") + "'\n", 0755);
		std::string script = "cd '" + home + "' || exit 9\n";
		const TemplateExpander expander(row.tmpl, home);
		bool refused = false;
		for (size_t i = 0; i < row.names.size(); i++) {
			WriteFile(home + "/" + row.names[i], "");
			std::string line;
			refused = refused || !expander.AppendLine(line, row.names[i], static_cast<int32>(i + 1));
			script += line + "\n";
		}
		if (row.output == nullptr) {
			EXPECT_TRUE(refused);
			continue;
		}
		ASSERT_FALSE(refused);
		WriteFile(folder.PathOf("script.sh"), script);
		ProgramRun run;
		run.program = shell.program;
		run.argv = shell.argv;
		run.argv.push_back(folder.PathOf("script.sh"));
		run.extraEnvironment = {"LC_ALL=C.UTF-8", "HOME=" + home, "PATH=" + bin + ":/usr/bin:/bin", "LC_COLLATE=C"};
		run.stdoutPath = folder.PathOf("out");
		run.stderrPath = folder.PathOf("err");
		RunProgram(run);
		EXPECT_FALSE(Exists(folder.PathOf("ran"))) << "the name ran";
		EXPECT_EQ(ReadFile(folder.PathOf("out")), row.output) << ReadFile(folder.PathOf("err"));
	}
}

INSTANTIATE_TEST_SUITE_P(Shells, ReportedTemplateTest, testing::ValuesIn(kShells),
	[](const testing::TestParamInfo<Shell>& row) { return std::string(row.param.label); });

}	// namespace
