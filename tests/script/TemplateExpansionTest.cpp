#include <gtest/gtest.h>

#include <string>

#include "TemplateExpansion.h"

namespace {

struct Expansion {
	const char* why;
	std::string tmpl;
	std::string folder;
	std::string leaf;
	int32 index;
	std::string line;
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
	{"plain bytes pass as they are", "%F", "/tmp", "aZ09-_.,+:@!^]/", 1, "aZ09-_.,+:@!^]/"},
	{"multi-byte characters pass", "echo \xc3\xbc %F \xe2\x86\x92", "/tmp", "\xc3\xb1" "a me", 1,
		"echo \xc3\xbc \xc3\xb1" "a\\ me \xe2\x86\x92"},
	{"invalid UTF-8 passes", "%F", "/tmp", "\xff\xc3", 1, "\xff\xc3"},
	{"three digits", "%N", "/tmp", "x", 123, "123"},
	{"ten and up", "%N", "/tmp", "x", 10, "10"},
	{"largest index", "%N", "/tmp", "x", 2147483647, "2147483647"},
	{"between double quotes escaped alike", "echo \"%F\"", "/tmp", "a b", 1, "echo \"a\\ b\""},
	{"between single quotes escaped alike", "echo '%P'", "/a b", "x", 1, "echo '/a\\ b'"},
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
};

void PrintTo(const Expansion& row, std::ostream* out) { *out << row.why; }

class ExpandTemplateTest : public testing::TestWithParam<Expansion> {};

TEST_P(ExpandTemplateTest, GivesTheLine)
{
	const Expansion& row = GetParam();
	EXPECT_EQ(ExpandTemplate(row.tmpl, row.folder, row.leaf, row.index), row.line) << row.why;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExpandTemplateTest, testing::ValuesIn(kExpansions));

TEST(EscapeForShellTest, EscapesExactlyTheListedBytes)
{
	const std::string listed = " \t|&;<>()$`\\\"'*?[#~=%{}";
	for (int byte = 0; byte < 256; byte++) {
		char c = static_cast<char>(byte);
		std::string expected;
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
	EXPECT_EQ(EscapeForShell(""), "");
}

TEST(TemplateExpanderTest, AppendsEachLineToWhatIsThere)
{
	TemplateExpander expander("cp %F %P/%N", "/a b");
	std::string line = "kept|";
	expander.AppendLine(line, "x y", 1);
	expander.AppendLine(line, "-z", 2);
	EXPECT_EQ(line, "kept|cp x\\ y /a\\ b/1cp ./-z /a\\ b/2");
}

}	// namespace
