// The oracle must tell a right line from a wrong one, or the fuzzer proves
// nothing. Lines here are written by hand, not by the code under test.
#include <gtest/gtest.h>

#include <string>

#include "ExpansionOracle.h"

namespace {

struct DecodeCase {
	const char* text;
	size_t want;
	const char* value;		// null: must be refused
	size_t consumed;
};

TEST(OracleTest, DecodesAsTheShellReadsAnUnquotedWord)
{
	const DecodeCase cases[] = {
		{"a\\ b rest", 3, "a b", 4},
		{"x'\n'y", 3, "x\ny", 5},
		{"\\$\\{\\}", 3, "${}", 6},
		{"'a b'c", 4, "a bc", 6},
		{"\\\nab", 2, "ab", 4},		// backslash-newline is no byte at all
		{"abc", 0, "", 0},
		{"a b", 3, nullptr, 0},
		{"a$b", 3, nullptr, 0},
		{"a{b,c}", 6, nullptr, 0},
		{"~user", 5, nullptr, 0},
		{"'open", 5, nullptr, 0},
		{"ab\\", 3, nullptr, 0},
		{"a\nb", 3, nullptr, 0},
	};
	for (const DecodeCase& c : cases) {
		SCOPED_TRACE(c.text);
		size_t consumed = 0;
		std::string error;
		const std::string value = oracle::DecodeValue(c.text, c.want, &consumed, &error);
		if (c.value == nullptr) {
			EXPECT_FALSE(error.empty());
			continue;
		}
		EXPECT_EQ(error, "");
		EXPECT_EQ(value, c.value);
		EXPECT_EQ(consumed, c.consumed);
	}
}

TEST(OracleTest, FindsWhereAWordStarts)
{
	// The placeholder under test is the last "%F" of each template.
	const std::pair<const char*, bool> cases[] = {
		{"%F", true}, {"rm %F", true}, {"rm\t%F", true}, {"echo \"%F\"", true}, {"echo '%F'", true},
		{"rm %P/%F", false}, {"cp old_%F", false}, {"echo \" %F\"", false}, {"echo a\\ %F", false},
		{"echo \"a\"%F", false}, {"echo x\"%F\"", false}, {"echo \"'%F'\"", false}, {"%N%F", false},
		{"%%F", false}, {"echo \\%F", true}, {"echo 'a b' %F", true}, {"rm \"\"%F", true},
		{"rm ''%F", true}, {"echo \"\\%F\"", false}, {"rm ''x%F", false},
	};
	for (const auto& [tmpl, startsWord] : cases) {
		const std::string text = tmpl;
		EXPECT_EQ(oracle::StartsWord(text, text.rfind("%F")), startsWord) << tmpl;
	}
}

struct LineCase {
	const char* tmpl;
	const char* folder;
	const char* leaf;
	int index;
	const char* line;
	bool right;
};

TEST(OracleTest, AcceptsRightLinesAndRefusesWrongOnes)
{
	const LineCase cases[] = {
		{"mv %f %P/img_%n.jpg", "/boot/home/My Photos", "IMG 001.JPG", 12,
			"mv IMG\\ 001.JPG /boot/home/My\\ Photos/img_12.jpg", true},
		{"%%F", "/tmp", "x", 1, "%x", true},
		{"cat %F", "/tmp", "100%N", 2, "cat 100\\%N", true},
		{"ls %F", "/tmp", "x\ny", 1, "ls x'\n'y", true},
		{"rm %F", "/tmp", "-rf", 1, "rm ./-rf", true},
		{"rm %P/%F", "/tmp", "-rf", 1, "rm /tmp/-rf", true},
		{"%N", "/", "x", 2147483647, "2147483647", true},
		{"rm %F", "/tmp", "-rf", 1, "rm -rf", false},				// no "./"
		{"rm %P/%F", "/tmp", "-rf", 1, "rm /tmp/./-rf", false},		// "./" where none belongs
		{"mv %F x", "/", "a b", 1, "mv a b x", false},				// split in two
		{"echo %F", "/", "a{b,c}", 1, "echo a{b,c}", false},		// brace expansion
		{"echo %F", "/", "a\\", 1, "echo a\\", false},				// swallows what follows
		{"echo %F!", "/", "ab", 1, "echo ab!!", false},			// bytes left over
		{"%N.bak", "/", "x", 10, "010.bak", false},				// leading zero
		{"%N.bak", "/", "x", 10, "1.bak", false},
		{"cp %F %P", "/a b", "x", 1, "cp x /a\\ c", false},		// another folder
		{"cp %F", "/", "x", 1, "cp  x", false},					// template not copied

		{"echo \"%F\"", "/", "a b", 1, "echo \"a b\"", true},
		{"echo \"%F\"", "/", "a b", 1, "echo \"a\\ b\"", false},		// a backslash too many
		{"echo \"%F\"", "/", "a$b", 1, "echo \"a\\$b\"", true},
		{"echo \"%F\"", "/", "a$b", 1, "echo \"a$b\"", false},		// expands $b
		{"echo \"%F\"", "/", "a\"b", 1, "echo \"a\"b\"", false},		// closes the quote
		{"rm \"%F\"", "/", "-x", 1, "rm \"./-x\"", true},
		{"rm \"%F\"", "/", "-x", 1, "rm \"-x\"", false},			// an option
		{"echo x\"%F\"", "/", "-x", 1, "echo x\"./-x\"", false},	// "./" inside a word
		{"echo '%F'", "/", "it's", 1, "echo 'it'\\''s'", true},
		{"echo '%F'", "/", "it's", 1, "echo 'it's'", false},		// a quote left open
		{"echo \\%F", "/", ";x", 1, "echo \\;x", true},
		{"echo \\%F", "/", ";x", 1, "echo \\\\;x", false},		// ends the command
		{"echo \\%F", "/", "\nx", 1, "echo \\\n'\n'x", true},
		{"echo \\%F", "/", "\nx", 1, "echo \\'\n'x", false},		// the backslash takes the quote
		{"echo \"\\%F\"", "/", "$x", 1, "echo \"\\\\\\$x\"", true},
		{"echo \"\\%F\"", "/", "$x", 1, "echo \"\\\\$x\"", false},	// expands $x
		{"echo \"\\%F\"", "/", "a", 1, "echo \"\\a\"", true},
		{"echo %N # %F", "/", "x\ny", 1, "echo 1 # x y", true},
		{"echo %N # %F", "/", "x\ny", 1, "echo 1 # x\ny", false},	// y runs
		{"echo %N # %F", "/", "\xa4@", 1, "echo 1 # \xa4 @", true},
		{"echo %N # %F", "/", "\xa4@", 1, "echo 1 # \xa4@", false},	// one character in Big5
		// Where the expansion does not follow the template, a value goes
		// in as it is, in a comment too, but still may not end it.
		{"echo ${x/a/b} # %F", "/", "\xa4@b", 1, "echo ${x/a/b} # \xa4@b", true},
		{"echo ${x/a/b} # %F", "/", "x\ny", 1, "echo ${x/a/b} # x\ny", false},
		{"v=`echo %F`", "/", "$a", 1, "v=`echo \\\\\\$a`", true},
		{"v=`echo %F`", "/", "$a", 1, "v=`echo \\$a`", false},		// the layer takes the backslash
		{"v=\"`echo \\\"%F\\\"`\"", "/", "\"", 1, "v=\"`echo \\\"\\\\\\\"\\\"`\"", true},
		{"v=\"`echo \\\"%F\\\"`\"", "/", "\"", 1, "v=\"`echo \\\"\\\"\\\"`\"", false},
		{"v=$(echo %F)", "/", "a)", 1, "v=$(echo a\\))", true},
		{"v=$(echo %F)", "/", "a)", 1, "v=$(echo a))", false},		// closes $( ) early
		{"cmd %P#x", "", "x", 1, "cmd ''#x", true},
		{"cmd %P#x", "", "x", 1, "cmd #x", false},					// a comment
		{"echo %F", "/", "*", 1, "echo *", false},					// a pattern
		{"echo \"%F", "/", "ab", 1, "echo \"ab", true},				// not followed: copied
		{"echo \"%F", "/", "ab", 1, "echo ab", false},				// the quote not copied
	};
	for (const LineCase& c : cases) {
		SCOPED_TRACE(c.line);
		const std::string why = oracle::CheckLine(c.tmpl, c.folder, c.leaf, c.index, c.line);
		EXPECT_EQ(why.empty(), c.right) << why;
	}
}

TEST(OracleTest, BoundsTheEscapedLength)
{
	EXPECT_EQ(oracle::CheckEscaped("\n\n", "'\n''\n'"), "");
	EXPECT_NE(oracle::CheckEscaped("a", "''''''a"), "");		// seven bytes for one
	EXPECT_NE(oracle::CheckEscaped("ab", "ab''"), "");		// harmless but left over
	// Unquoted, each value four bytes a byte and two more (between
	// apostrophes, each ' as '\''), %N as a value of up to ten digits
	// (\1>, $x''1).
	EXPECT_EQ(oracle::LineBound("rm %F %N %P", 4, 3), 5 + 14 + 42 + 18);
	// In backquotes twice that and one more: the partner of a backslash the
	// layer leaves before the value.
	EXPECT_EQ(oracle::LineBound("`rm %F`", 4, 3), 5 + 29);
	// In double quotes a special byte after one from 0x80 up also takes ""
	// (three bytes a byte); in a comment a blank may follow each such byte.
	EXPECT_EQ(oracle::LineBound("\"\\%F\" '%F' #%F", 4, 3), 8 + 10 + 14 + 7);
}

}	// namespace
