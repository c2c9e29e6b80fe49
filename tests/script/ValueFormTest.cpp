#include <gtest/gtest.h>

#include <string>

#include "ValueForm.h"

namespace {

struct Written {
	ShellQuoting quoting;
	bool beginsWord;
	// From the outermost: b began unquoted, d inside double quotes; B and D
	// when the layer's text has an odd run of backslashes before the value.
	const char* layers;
	const char* value;
	std::string form;
};

constexpr ShellQuoting kUnquoted = ShellQuoting::Unquoted;
constexpr ShellQuoting kBackslash = ShellQuoting::AfterBackslash;
constexpr ShellQuoting kDouble = ShellQuoting::DoubleQuoted;
constexpr ShellQuoting kDoubleBackslash = ShellQuoting::AfterBackslashInDoubleQuotes;
constexpr ShellQuoting kSingle = ShellQuoting::SingleQuoted;
constexpr ShellQuoting kComment = ShellQuoting::Comment;
constexpr ShellQuoting kUnknown = ShellQuoting::Unknown;

PlaceholderContext ContextOf(const Written& row)
{
	PlaceholderContext context;
	context.quoting = row.quoting;
	context.beginsWord = row.beginsWord;
	context.bareWord = row.quoting == kUnquoted && row.beginsWord;
	for (const char* layer = row.layers; *layer != '\0'; layer++) {
		const unsigned bit = 1u << context.backquotes;
		if (*layer == 'd' || *layer == 'D')
			context.doubleQuotedLayers = static_cast<uint8>(context.doubleQuotedLayers | bit);
		if (*layer == 'B' || *layer == 'D')
			context.backslashedLayers = static_cast<uint8>(context.backslashedLayers | bit);
		context.backquotes++;
	}
	return context;
}

// The name's form: "./" goes before a leading "-" where it begins a word.
TEST(ValueFormTest, WritesTheNameAsItsContextNeeds)
{
	const Written rows[] = {
		{kUnquoted, false, "", "a b", R"(a\ b)"},
		{kUnquoted, false, "", "-x", "-x"},
		{kUnquoted, true, "", "-x y", R"(./-x\ y)"},
		{kUnquoted, true, "", "", "''"},
		{kUnquoted, false, "", "", ""},
		{kUnquoted, true, "", "esac", R"(\esac)"},
		{kUnquoted, true, "", "done", R"(\done)"},
		{kUnquoted, true, "", "dont", "dont"},
		{kUnquoted, true, "", "!", R"(\!)"},
		{kUnquoted, false, "", "a]b", R"(a\]b)"},
		// A byte from 0x80 up never stands right before a backslash.
		{kUnquoted, false, "", "\x81$\x81\\'", "'\x81$\x81\\'\\'"},
		{kUnquoted, false, "b", "\x81\\", "refused"},
		{kBackslash, false, "", "\x81$", "\x81'$'"},
		{kDouble, false, "", "\x81`", "\x81\"\"\\`"},
		{kSingle, false, "", "\x81\\", "\x81''\\"},
		{kComment, false, "", "\x81`\x81", "\x81 `\x81 "},

		// Where the place is not known: the value as it is, or refused.
		{kUnknown, false, "", "IMG_0001.JPG", "IMG_0001.JPG"},
		{kUnknown, false, "", "a,b+c@d:e/f-g.h", "a,b+c@d:e/f-g.h"},
		{kUnknown, false, "", "\xe4\xb8\xad.txt", "\xe4\xb8\xad.txt"},
		{kUnknown, true, "", "-x", "refused"},
		{kUnknown, false, "", "a b", "refused"},
		{kUnknown, false, "", "a$b", "refused"},
		{kUnknown, false, "", "a\nb", "refused"},
		{kUnknown, false, "", "{a,b}", "refused"},
		{kUnknown, false, "", "done", "refused"},
		{kUnknown, false, "", "", "refused"},

		{kBackslash, false, "", ";x y", R"(;x\ y)"},
		{kBackslash, false, "", "\\", "\\"},
		{kBackslash, false, "", "\nx", "\n'\n'x"},
		{kBackslash, false, "", "a\n", "a'\n'"},
		{kBackslash, true, "", "-x", "./-x"},
		{kBackslash, true, "", "", "\n''"},
		{kBackslash, false, "", "", "\n"},

		{kDouble, false, "", "a $b`c\"d\\e\nf *'", "a \\$b\\`c\\\"d\\\\e\nf *'"},
		{kDouble, true, "", "-x", "./-x"},
		{kDouble, true, "", "", ""},

		{kDoubleBackslash, false, "", "a b", "a b"},
		{kDoubleBackslash, false, "", "$x", R"(\\$x)"},
		{kDoubleBackslash, false, "", "\"", R"(\\")"},
		{kDoubleBackslash, false, "", "\\", R"(\\\)"},
		{kDoubleBackslash, false, "", "\n", "\\\n"},
		{kDoubleBackslash, false, "", "", "\\"},
		{kDoubleBackslash, false, "", "\x01\x7f", "\\\x01\x7f"},

		{kSingle, false, "", "it's $a \\", R"(it'\''s $a \)"},
		{kSingle, true, "", "-x", "./-x"},
		{kSingle, false, "", "''", R"('\'''\'')"},

		{kComment, false, "", "a\nb\n`c`", "a b `c`"},

		// Each backquote layer takes a backslash off \, ` and $, and off "
		// too when it began inside double quotes.
		{kUnquoted, false, "b", "$", R"(\\\$)"},
		{kUnquoted, false, "b", "a\"b", R"(a\\"b)"},
		{kUnquoted, false, "d", "a\"b", R"(a\\\"b)"},
		{kUnquoted, false, "b", "`", R"(\\\`)"},
		{kUnquoted, false, "bb", "$", R"(\\\\\\\$)"},
		{kUnquoted, false, "db", "\"", R"(\\\\\")"},
		{kUnquoted, false, "bd", "\"", R"(\\\\\\")"},
		{kSingle, false, "b", "'$", R"('\\''\$)"},
		{kDouble, false, "d", "\"$", R"(\\\"\\\$)"},
		{kComment, false, "b", "`x`\n", R"(\`x\` )"},
		{kBackslash, true, "b", "", "\n''"},
		{kUnquoted, false, "bbbb", "$", std::string(31, '\\') + "$"},

		// A backslash that a layer leaves before the value gets a partner
		// when the value's form begins with a byte the layer unescapes, or
		// is empty, so that it cannot take that byte or the template's next.
		{kBackslash, false, "B", "`x", R"(\\`x)"},
		{kBackslash, false, "B", "ab", "ab"},
		{kUnquoted, false, "B", "$x", R"(\\\\$x)"},
		{kUnquoted, false, "B", "", R"(\)"},
		{kUnquoted, false, "D", "\"", R"(\\\\")"},
		{kBackslash, false, "bB", "`", R"(\\\\\`)"},
		{kBackslash, false, "Bb", "`", R"(\\\\`)"},
	};
	for (const Written& row : rows) {
		std::string out = "kept";
		const bool held = ValueForm(ContextOf(row), true).Append(out, row.value);
		EXPECT_EQ(held ? out : out == "kept" ? "keptrefused" : "refused, but changed", "kept" + row.form)
			<< "value \"" << row.value << "\", layers \"" << row.layers << "\", quoting "
			<< static_cast<int>(row.quoting) << (row.beginsWord ? ", begins a word" : "");
	}
}

TEST(ValueFormTest, OnlyTheNameGetsThePrefix)
{
	PlaceholderContext atWordStart;
	atWordStart.quoting = ShellQuoting::Unquoted;
	atWordStart.beginsWord = true;
	std::string out;
	ValueForm(atWordStart, false).Append(out, "-x");
	EXPECT_EQ(out, "-x");
}

}	// namespace
