/*
 * Compares shell lines built from a template, a folder, a leaf and an index with expected text.
 * One table drives a parameterized test that expands each row two ways, with the one-shot
 * ExpandTemplate and with a TemplateExpander that appends to a string, so the two must agree on
 * the text and on when a line is refused. The other tests check which value a Refusal reports,
 * what EscapeForShell does to each of the 256 byte values, and that one expander can serve several
 * lines. Nothing is run in a shell: the expected text itself states the quoting rules.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TemplateExpansion.h"

namespace {

// The folder goes in for %P, the leaf for %F and the index for %N, in either letter case, so
// "%P/%F" with "/tmp" and "-rf" gives /tmp/-rf.
struct Expansion {
	const char* why;
	std::string tmpl;
	std::string folder;
	std::string leaf;
	int32 index;
	std::optional<std::string> line;	// none: refused
};

const Expansion kExpansions[] = {
	{"worked example: copy", "cp %F /boot/home/backup/%N.bak", "/boot/home/photos", "a.jpg", 1,
		"cp a.jpg /boot/home/backup/1.bak"},
	{"worked example: lower case, blanks escaped", "mv %f %P/img_%n.jpg", "/boot/home/My Photos",
		"IMG 001.JPG", 12, "mv IMG\\ 001.JPG /boot/home/My\\ Photos/img_12.jpg"},
	{"worked example: percent before a blank", "echo 50% of %F", "/tmp", "notes", 3, "echo 50% of notes"},
	{"worked example: doubled percent", "%%F", "/tmp", "x", 1, "%x"},
	{"worked example: letter after a placeholder", "%PF", "/tmp", "x", 1, "/tmpF"},
	{"worked example: index twice", "%N-%n", "/tmp", "x", 10, "10-10"},
	{"worked example: unknown placeholder", "%d %F", "/tmp", "x", 1, "%d x"},
	{"worked example: no placeholder", "sync", "/tmp", "x", 4, "sync"},
	{"inserted text is not scanned again", "cat %F", "/tmp", "100%N", 2, "cat 100\\%N"},
	{"dollar escaped", "echo %F", "/tmp", "a$b", 1, "echo a\\$b"},
	{"line feed quoted", "ls %F", "/tmp", "x\ny", 1, "ls x'\n'y"},

	{"percent as the last byte", "echo 50%", "/tmp", "x", 1, "echo 50%"},
	{"upper case like lower", "%P %F %N", "/a b", "c d", 3, "/a\\ b c\\ d 3"},
	{"empty values vanish", "x%Py%Fz", "", "", 1, "xyz"},
	{"placeholder text in the folder", "%P", "/t%F%N", "x", 1, "/t\\%F\\%N"},
	{"plain bytes pass as they are", "%F", "/tmp", "aZ09-_.,+:@^/", 1, "aZ09-_.,+:@^/"},
	{"! and ] escaped: a negation, zsh's >!, the end of [[", "%F >%F", "/tmp", "!]", 1, "\\!\\] >\\!\\]"},
	{"multi-byte characters pass", "echo \xc3\xbc %F \xe2\x86\x92", "/tmp", "\xc3\xb1" "a me", 1,
		"echo \xc3\xbc \xc3\xb1" "a\\ me \xe2\x86\x92"},
	{"invalid UTF-8 passes", "%F", "/tmp", "\xff\xc3", 1, "\xff\xc3"},
	{"three digits", "%N", "/tmp", "x", 123, "123"},
	{"ten and up", "%N", "/tmp", "x", 10, "10"},
	{"largest index", "%N", "/tmp", "x", 2147483647, "2147483647"},
	{"between double quotes blanks stay", "echo \"%F\"", "/tmp", "a b", 1, "echo \"a b\""},
	{"between single quotes blanks stay", "echo '%P'", "/a b", "x", 1, "echo '/a b'"},
	{"a long line is not cut", "echo %F", "/tmp", std::string(1000, 'n') + " ", 1,
		"echo " + std::string(1000, 'n') + "\\ "},

	{"braces escaped", "echo %F", "/tmp", "a{b,c}", 1, "echo a\\{b,c\\}"},
	{"braces in the folder", "%P", "/{x,y}", "x", 1, "/\\{x,y\\}"},

	{"dash at the template's start", "%F", "/tmp", "-x", 1, "./-x"},
	{"dash after a blank", "rm %F", "/tmp", "-rf", 1, "rm ./-rf"},
	{"dash after a tab", "rm\t%f", "/tmp", "-rf", 1, "rm\t./-rf"},
	{"dash after an opening double quote", "rm \"%F\"", "/tmp", "-rf", 1, "rm \"./-rf\""},
	{"dash after an opening single quote", "'%F'", "/tmp", "-rf", 1, "'./-rf'"},
	{"dash, name escaped after the prefix", "rm %F", "/tmp", "-a b", 1, "rm ./-a\\ b"},
	{"dash alone", "rm %F", "/tmp", "-", 1, "rm ./-"},
	{"dash after the folder", "rm %P/%F", "/tmp", "-rf", 1, "rm /tmp/-rf"},
	{"dash after a letter", "rm x%F", "/tmp", "-rf", 1, "rm x-rf"},
	{"dash after a word", "mv %F old_%F", "/tmp", "-a", 1, "mv ./-a old_-a"},
	{"dash after another name", "%F%F", "/tmp", "-x", 1, "./-x-x"},
	{"dash after a quote inside a word", "rm a\"%F\"", "/tmp", "-rf", 1, "rm a\"-rf\""},
	{"dash after a blank inside quotes", "echo \"a %F\"", "/tmp", "-n", 1, "echo \"a -n\""},
	{"dash after a closing quote", "echo \"a \"%F", "/tmp", "-n", 1, "echo \"a \"-n"},
	{"dash after an escaped blank", "echo \\ %F", "/tmp", "-n", 1, "echo \\ -n"},
	{"dash after an empty quote pair", "rm \"\"%F", "/tmp", "-rf", 1, "rm \"\"./-rf"},
	{"dash after empty single quotes", "rm ''%F", "/tmp", "-rf", 1, "rm ''./-rf"},
	{"dash after a backslash", "rm \\%F", "/tmp", "-rf", 1, "rm \\./-rf"},
	{"dash after a quoted backslash", "echo \"\\%F\"", "/tmp", "-n", 1, "echo \"\\-n\""},
	{"dash after quoted text", "rm \"\"x%F", "/tmp", "-rf", 1, "rm \"\"x-rf"},
	{"dash inside a name stays", "%F", "/tmp", "a-b", 1, "a-b"},

	{"after a backslash: it escapes the first byte", "echo \\%F", "/tmp", ";pwn", 1, "echo \\;pwn"},
	{"after a backslash: a leading blank", "echo \\%F", "/tmp", " normal", 1, "echo \\ normal"},
	{"after a backslash: the rest escaped", "echo \\%F", "/tmp", "a b$", 1, "echo \\a\\ b\\$"},
	{"after a backslash: a leading line feed", "echo \\%F", "/tmp", "\nx", 1, "echo \\\n'\n'x"},
	{"after two backslashes: unquoted", "echo \\\\%F", "/tmp", "a b", 1, "echo \\\\a\\ b"},
	{"after three backslashes", "echo \\\\\\%F", "/tmp", ";x", 1, "echo \\\\\\;x"},

	{"double quotes: only $ ` \" \\ escaped", "echo \"%F\"", "/tmp", "$`\"\\ *;'\n", 1,
		"echo \"\\$\\`\\\"\\\\ *;'\n\""},
	{"double quotes around text and the folder", "cp \"x%Fy\" \"%P/%F\"", "/a b", "c$", 1,
		"cp \"xc\\$y\" \"/a b/c\\$\""},
	{"after a backslash in double quotes: a plain first byte", "echo \"\\%F\"", "/tmp", "a b", 1, "echo \"\\a b\""},
	{"after a backslash in double quotes: $ first", "echo \"\\%F\"", "/tmp", "$x", 1, "echo \"\\\\\\$x\""},
	{"after a backslash in double quotes: a line feed first", "echo \"\\%F\"", "/tmp", "\n", 1, "echo \"\\\\\n\""},

	{"single quotes: only ' rewritten", "echo '%F'", "/tmp", "it's $a \\", 1, "echo 'it'\\''s $a \\'"},
	{"three quotings make one word", "echo \"%F\"'%F'%F", "/tmp", "-a b", 1, "echo \"./-a b\"'-a b'-a\\ b"},

	{"inside $( ) a new unquoted word", "v=$(basename %F)", "/tmp", "a b", 1, "v=$(basename a\\ b)"},
	{"$( ) in double quotes", "echo \"$(basename %F)\"", "/tmp", "a\"b", 1, "echo \"$(basename a\\\"b)\""},
	{"double quotes in $( ) in double quotes", "echo \"$(basename \"%F\")\"", "/tmp", "a b$", 1,
		"echo \"$(basename \"a b\\$\")\""},
	{"backquotes: one more backslash before \\ ` $", "v=`basename %F`", "/tmp", "a$b`c\\d e", 1,
		"v=`basename a\\\\\\$b\\\\\\`c\\\\\\\\d\\\\ e`"},
	{"backquotes in double quotes: before \" too", "echo \"`basename \\\"%F\\\"`\"", "/tmp", "a\"b", 1,
		"echo \"`basename \\\"a\\\\\\\"b\\\"`\""},
	{"backquotes in backquotes", "v=`a \\`b %F\\``", "/tmp", "$", 1, "v=`a \\`b \\\\\\\\\\\\\\$\\``"},

	{"comment: a line feed becomes a blank", "echo %N # was %F", "/tmp", "x\ny;`z`", 2, "echo 2 # was x y;`z`"},
	{"comment in backquotes ends with them", "v=`echo 1 # %F`", "/tmp", "a`b\n", 1, "v=`echo 1 # a\\`b `"},
	{"a quote in a comment is text", "echo %F # it's", "/tmp", "a b", 1, "echo a\\ b # it's"},
	{"# inside a word begins no comment", "echo a#%F", "/tmp", "b c", 1, "echo a#b\\ c"},

	{"dash in $( )", "v=$(ls %F)", "/tmp", "-l", 1, "v=$(ls ./-l)"},
	{"dash first in $( )", "$(%F)", "/tmp", "-x", 1, "$(./-x)"},
	{"dash first in backquotes", "`%F`", "/tmp", "-x", 1, "`./-x`"},
	{"dash after operators", "a;%F|%F&&(%F)<%F", "/tmp", "-x", 1, "a;./-x|./-x&&(./-x)<./-x"},
	{"dash after text in single quotes", "'a %F'", "/tmp", "-x", 1, "'a -x'"},
	{"dash after a substitution", "$(a)%F", "/tmp", "-x", 1, "$(a)-x"},

	{"an empty value that begins a word still makes it", "cmd %P#x", "", "x", 1, "cmd ''#x"},
	{"empty after a backslash: a line continuation", "cmd \\%P#x", "", "x", 1, "cmd \\\n''#x"},
	{"empty after a backslash inside a word", "a\\%Pb", "", "x", 1, "a\\\nb"},
	{"empty after a backslash in double quotes", "\"\\%P\"", "", "x", 1, "\"\\\\\""},


	// A value never becomes syntax.
	{"digits before a redirection: no descriptor", "cat %F>>all.txt", "/tmp", "2", 1, "cat \\2>>all.txt"},
	{"the index before a redirection", "cat x 1%N<in", "/tmp", "x", 2, "cat x 1\\2<in"},
	{"a name before =: no assignment", "%F=1 env", "/tmp", "PATH", 1, "\\PATH=1 env"},
	{"after $name: the name ends first", "printf '%s\\n' \"$dir%F\" $dir%F", "/tmp", "abc", 1,
		"printf '%s\\n' \"$dir\"\"abc\" $dir''abc"},
	{"after $name: the index too", "echo $dir%N", "/tmp", "x", 7, "echo $dir''7"},
	{"after $1: zsh would read $12", "echo $1%F", "/tmp", "2", 1, "echo $1''2"},
	{"after >: zsh's >!", "printf x >%F", "/tmp", "!x", 1, "printf x >\\!x"},
	{"a reserved word is quoted", "case %F in %F) echo y;; esac", "/tmp", "esac", 1,
		"case \\esac in \\esac) echo y;; esac"},
	{"a reserved word's beginning before letters", "d%Fne", "/tmp", "o", 1, "d\\one"},
	{"other lowercase words stay", "cat %F", "/tmp", "f", 1, "cat f"},
	{"a byte from 0x80 up never before a backslash", "echo %F", "/tmp", "\x81$", 1, "echo '\x81$'"},
	{"... nor before the template's next byte", "echo \"%F\\\\\"", "/tmp", "\x81", 1, "echo \"\x81\"\"\\\\\""},

	// Where the template is not followed, a value goes in as it is or not
	// at all; every other value keeps its exact form.
	{"$'...': a plain name as it is", "echo $'\\t' %F", "/tmp", "a.jpg", 1, "echo $'\\t' a.jpg"},
	{"$'...': other names refused", "echo $'\\t' '%F'", "/tmp", "a b", 1, std::nullopt},
	{"after $'...' without escapes the form is known again", "echo %F $'x' %F", "/tmp", "a b", 1,
		"echo a\\ b $'x' a\\ b"},
	{"a quote in backquotes in double quotes", "echo \"`printf %s \"%F\"`\"", "/tmp", "{a,b}", 1, std::nullopt},
	{"... a plain name passes", "echo \"`printf %s \"%F\"`\"", "/tmp", "a.jpg", 1, "echo \"`printf %s \"a.jpg\"`\""},
	{"a here-document", "cat <<x \"%F\"", "/tmp", "a b", 1, std::nullopt},
	{"an unclosed quote: a leading dash is refused", "echo \"%F", "/tmp", "-x", 1, std::nullopt},
	{"$ right before: every value refused", "echo $%F", "/tmp", "HOME", 1, std::nullopt},
	{"$(( )): digits pass", "echo $((%N + 1)) %F", "/tmp", "a b", 4, "echo $((4 + 1)) a\\ b"},
	{"${ } words unquoted are followed", "cp -- %F \"${OUT:-$HOME}/`basename %F .jpg`.bak\"", "/tmp",
		"`touch$IFS$9PWNED`.jpg", 1,
		"cp -- \\`touch\\$IFS\\$9PWNED\\`.jpg \"${OUT:-$HOME}/`basename \\\\\\`touch\\\\\\$IFS\\\\\\$9PWNED\\\\\\`.jpg .jpg`.bak\""},
	{"${ } words inside double quotes are not", "echo \"${x:-%F}\"", "/tmp", "a b", 1, std::nullopt},
	{"lost: a name after $name is refused", "echo $'\\t' \"$u%F\"", "/tmp", "abc", 1, std::nullopt},
	{"lost: other names after $name pass", "echo $'\\t' \"$u%F\"", "/tmp", ".abc", 1, "echo $'\\t' \"$u.abc\""},
	{"the folder refused refuses every line", "cd $'\\t' %P", "/a b", "x", 1, std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expansion. Without it a failing row would be printed as a dump of the struct's raw bytes.
void PrintTo(const Expansion& row, std::ostream* out) { *out << row.why; }

class ExpandTemplateTest : public testing::TestWithParam<Expansion> {};

TEST_P(ExpandTemplateTest, GivesTheLine)
{
	const Expansion& row = GetParam();
	// Both sides are optionals, so a row with no line fails if text comes back, and a row with a
	// line fails if the template is refused.
	EXPECT_EQ(ExpandTemplate(row.tmpl, row.folder, row.leaf, row.index), row.line) << row.why;
	// The writer's way, the template read once, gives the same.
	std::string appended = "kept";
	// The four bytes of "kept" are cut off again before the comparison: the row with "sync" leaves
	// "keptsync" here and compares "sync". A refusal is turned into nullopt whatever the string
	// holds by then. That earlier text survives an append is checked by
	// AppendsEachLineToWhatIsThere, not here.
	const bool held = TemplateExpander(row.tmpl, row.folder).AppendLine(appended, row.leaf, row.index);
	EXPECT_EQ(held ? std::optional<std::string>(appended.substr(4)) : std::nullopt, row.line) << row.why;
}

// A folder that no form holds refuses every line, so it is the one told,
// wherever it stands; else the first value refused.
TEST(RefusalTest, NamesTheFolderFirstThenTheFirstValueRefused)
{
	struct Row {
		const char* tmpl;
		// In the first row %F stands before %P, yet the folder is expected; the third row has no
		// %P, so the leaf is named.
		Placeholder placeholder;
		const char* value;
	} const rows[] = {
		{"echo ${x/a/b} %F %P", Placeholder::Folder, "/a b"},
		{"echo ${x/a/b} %P %F", Placeholder::Folder, "/a b"},
		{"echo ${x/a/b} %F %N %F", Placeholder::Name, "a b"},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.tmpl);
		Refusal once, appended;
		// Both values hold a blank, so neither is a plain name that could go in as it is where the
		// template is not followed.
		EXPECT_FALSE(ExpandTemplate(row.tmpl, "/a b", "a b", 3, &once));
		std::string line;
		EXPECT_FALSE(TemplateExpander(row.tmpl, "/a b").AppendLine(line, "a b", 3, &appended));
		for (const Refusal& refusal : {once, appended}) {
			EXPECT_EQ(refusal.placeholder, row.placeholder);
			EXPECT_EQ(refusal.value, row.value);
			// The index of the line is reported with each refusal, also for the first two
			// templates, which have no %N at all.
			EXPECT_EQ(refusal.index, 3);
			EXPECT_EQ(refusal.form, HidingForm::ParameterForm);
		}
	}
}

// ValuesIn makes one test of each row and numbers them from 0 in table order, so a row inserted in
// the middle shifts the numbers in the names of those after it. The table's strings are built at
// program start; it stands above this line in the same source, so it is ready first.
INSTANTIATE_TEST_SUITE_P(Rows, ExpandTemplateTest, testing::ValuesIn(kExpansions));

TEST(EscapeForShellTest, EscapesExactlyTheListedBytes)
{
	const std::string listed = " \t|&;<>()$`\\\"'*?[]#~=%{}!";
	// The counter is an int because a one-byte type could never reach 256 and the loop would not
	// end.
	for (int byte = 0; byte < 256; byte++) {
		char c = static_cast<char>(byte);
		std::string expected;
		// A backslash before a line feed is a line continuation, which the shell drops along with
		// the feed, so this byte is put in single quotes instead. Byte 0 takes the last branch:
		// find with a char does not see the terminator of the list, as strchr would.
		if (c == '\n')
			expected = "'\n'";
		else if (listed.find(c) != std::string::npos)
			expected = std::string("\\") + c;
		else
			expected = std::string(1, c);
		EXPECT_EQ(EscapeForShell(std::string(1, c)), expected) << "byte " << byte;
	}
}

TEST(EscapeForShellTest, HeaderExamples)
{
	EXPECT_EQ(EscapeForShell("a b"), "a\\ b");
	EXPECT_EQ(EscapeForShell("a$b"), "a\\$b");
	EXPECT_EQ(EscapeForShell("x\ny"), "x'\n'y");
	EXPECT_EQ(EscapeForShell("-x"), "-x");	// only %F at a word's start gets "./"
	// Here an empty value stays empty, while the expansion writes '' where it begins a word that
	// has more text: cmd %P#x with an empty folder gives cmd ''#x, as a bare # there would begin a
	// comment.
	EXPECT_EQ(EscapeForShell(""), "");
}

TEST(TemplateExpanderTest, AppendsEachLineToWhatIsThere)
{
	// One expander keeps the template and the folder while leaf and index change from call to
	// call, so /a b has to come out escaped the same way in both lines.
	TemplateExpander expander("cp %F %P/%N", "/a b");
	std::string line = "kept|";
	expander.AppendLine(line, "x y", 1);
	expander.AppendLine(line, "-z", 2);
	// No separator is put between the lines: the first ends in 1 and the second begins with cp
	// right after it, so a caller that wants line breaks has to add them.
	EXPECT_EQ(line, "kept|cp x\\ y /a\\ b/1cp ./-z /a\\ b/2");
}

}	// namespace
