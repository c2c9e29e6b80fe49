#include <gtest/gtest.h>

#include <string>

#include "TemplateLexer.h"

namespace {

const char* QuotingName(ShellQuoting quoting)
{
	switch (quoting) {
		case ShellQuoting::Unquoted: return "unquoted";
		case ShellQuoting::AfterBackslash: return "after-backslash";
		case ShellQuoting::DoubleQuoted: return "double";
		case ShellQuoting::AfterBackslashInDoubleQuotes: return "double-after-backslash";
		case ShellQuoting::SingleQuoted: return "single";
		case ShellQuoting::Comment: return "comment";
		case ShellQuoting::AsBefore: return "as-before";
	}
	return "?";
}

// "F double word in bd": the letter, the quoting, whether it begins a word,
// and its backquote layers from the outermost, b for one that began
// unquoted and d for one that began inside double quotes, in capitals when
// the layer's text has an odd run of backslashes right before it. %N is
// left out: its digits read alike anywhere.
std::string Describe(const TemplateLexer& lexer)
{
	std::string out;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders()) {
		if (placeholder.letter == 'N')
			continue;
		const PlaceholderContext& context = placeholder.context;
		if (!out.empty())
			out += "; ";
		out += placeholder.letter;
		out += ' ';
		out += QuotingName(context.quoting);
		if (context.beginsWord)
			out += " word";
		if (context.backquotes > 0) {
			out += " in ";
			for (int layer = 0; layer < context.backquotes; layer++)
				out += "bdBD"[((context.doubleQuotedLayers >> layer) & 1) + 2 * ((context.backslashedLayers >> layer) & 1)];
		}
	}
	return lexer.Followed() ? out : "not followed: " + out;
}

std::string Describe(const std::string& tmpl) { return Describe(TemplateLexer(tmpl)); }

// %F inside depth layers of backquotes, each written as the shell needs.
std::string InBackquotes(int depth)
{
	std::string text = "%F";
	for (int layer = 0; layer < depth; layer++) {
		std::string escaped;
		for (char c : text) {
			if (c == '\\' || c == '`' || c == '$')
				escaped += '\\';
			escaped += c;
		}
		text = "`echo " + escaped + "`";
	}
	return text;
}

struct Reading {
	const char* tmpl;
	const char* contexts;
};

TEST(TemplateLexerTest, TellsEachPlaceholdersContext)
{
	const Reading readings[] = {
		{"cp %F x", "F unquoted word"},
		{"cp %P/%F x%Fy", "P unquoted word; F unquoted; F unquoted"},
		{"mv \\%F", "F after-backslash word"},
		{"mv a\\%F", "F after-backslash"},
		{"mv \\\\%F", "F unquoted"},
		{"mv \\\\\\%F", "F after-backslash"},
		{"echo \"%F\" \"a %F\"", "F double word; F double"},
		{"echo \"\\%F\"", "F double-after-backslash"},
		{"echo \"\\\\%F\"", "F double"},
		{"echo \"\\a%F\"", "F double"},
		{"echo '%F' 'a%F' '\\%F'", "F single word; F single; F single"},
		{"\"%F\"'%F'%F", "F double word; F single; F unquoted"},
		{"''%F \"\"'%F' \"\"x%F", "F unquoted word; F single word; F unquoted"},
		{"%N%F", "F unquoted"},
		{"%%F", "F unquoted"},
		{"a;%F|%F&%F(%F)%F<%F>%F", "F unquoted word; F unquoted word; F unquoted word; F unquoted word; "
			"F unquoted word; F unquoted word; F unquoted word"},
		{"echo %N # %F", "F comment"},
		{"a;#%F\n%F", "F comment; F unquoted word"},
		{"echo a#%F ''#%F", "F unquoted; F unquoted"},
		{"echo %F # it's \"", "F unquoted word"},
		{"v=$(ls %F) \"$(ls \"%F\")\"", "F unquoted word; F double word"},
		{"$(a)%F $(%F)", "F unquoted; F unquoted word"},
		{"echo $(a \"$(b '%F')\") %F", "F single word; F unquoted word"},
		{"echo $( (cd %P) ) %F", "P unquoted word; F unquoted word"},
		{"v=`ls '%F'` %F", "F single word in b; F unquoted word"},
		{"echo \"`ls %F`\"", "F unquoted word in d"},
		{"echo \"`ls \\\"%F\\\"`\"", "F double word in d"},
		{"v=`a \\`b %F\\``", "F unquoted word in bb"},
		{"echo \"`a \\`b %F\\``\"", "F unquoted word in db"},
		{"v=`a \"\\`b %F\\`\"`", "F unquoted word in bd"},
		{"v=`a \\\\%F \\%F \\\\\\%F`", "F after-backslash word in b; F after-backslash word in B; F unquoted in B"},
		{"echo \"`a \\%F`\"", "F after-backslash word in D"},
		{"v=`a \\`b \\\\%F \\\\\\%F\\``", "F after-backslash word in bB; F after-backslash word in Bb"},
		{"v=`echo x # %F` %F", "F comment in b; F unquoted word"},
		{"v=$(a `b %F`)", "F unquoted word in b"},
		{"x=${HOME}%F ${#} %F", "F unquoted; F unquoted word"},
		{"$((%N + (2))) %F", "F unquoted word"},
		{"echo $1%F \"$\" %F \"$'\" %F", "F unquoted; F unquoted word; F unquoted word"},
		{"case %F in x) ;; esac", "F unquoted word"},
		{"echo $(echo cases %F)", "F unquoted word"},
	};
	for (const Reading& reading : readings)
		EXPECT_EQ(Describe(reading.tmpl), reading.contexts) << reading.tmpl;
}

TEST(TemplateLexerTest, LeavesFormsItCannotFollowToTheUnquotedReading)
{
	const char* const unfollowed[] = {
		"echo \"%F", "echo '%F", "echo `%F", "echo $(%F", "echo ${x %F", "echo $((1) %F", "echo $((1) x) %F",
		"echo %F \\", "echo \\\n%F", "echo \"\\\n%F\"", "echo `a \"` %F", "echo `a \\\\` %F",
		"cat <<x %F", "cat <<-x %F", "cat <<<%F",
		"echo $'x' %F", "echo $\"x\" %F", "echo $[1] %F", "echo \"$[1]\" %F",
		"cat <(ls) %F", "echo >(ls) %F", "((x=1)); echo %F", "echo $( ((1)) ) %F",
		"${x:-\"y\"} %F", "${x:-'y'} %F", "${x:-$y} %F", "${x:-\\y} %F", "${x:-`y`} %F", "${x:-{} %F",
		"${x:-%F}", "${x%F}",
		"echo $((%F))", "echo $(('1')) %F", "echo $%F", "echo \"$%F\"", "echo $\\%F",
		"$(echo # x\n) %F", "$(#) %F", "$(case x in x) :;; esac) %F",
		"$(case%F x in x) :;; esac) %F", "$(c%Fa%Pse x in x) :;; esac) %F",
	};
	for (const char* tmpl : unfollowed)
		EXPECT_EQ(Describe(tmpl).rfind("not followed: ", 0), 0u) << tmpl << ": " << Describe(tmpl);

	// Each layer doubles the backslashes a value needs: four are followed,
	// a fifth is not.
	EXPECT_EQ(Describe(InBackquotes(4)), "F unquoted word in bbbb");
	EXPECT_EQ(Describe(InBackquotes(5)), "not followed: F as-before word");
}

TEST(TemplateLexerTest, UnfollowedTemplatesKeepTheOldWordStarts)
{
	const Reading readings[] = {
		{"echo \"%F", "not followed: F as-before word"},
		{"echo x\"%F", "not followed: F as-before"},
		{"echo %F %P/%F '", "not followed: F as-before word; P as-before word; F as-before"},
		{"rm \\%F ''%F \"\\%F <<", "not followed: F as-before word; F as-before word; F as-before"},
		// Operators begin no word in the old reading.
		{"a;%F <<", "not followed: F as-before"},
	};
	for (const Reading& reading : readings)
		EXPECT_EQ(Describe(reading.tmpl), reading.contexts) << reading.tmpl;
}

TEST(TemplateLexerTest, GivesEveryPlaceholderInOrder)
{
	const TemplateLexer lexer("%n%%p '%F' \"%f");
	std::string found;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders())
		found += std::string(1, placeholder.letter) + "@" + std::to_string(placeholder.offset) + " ";
	EXPECT_EQ(found, "N@0 P@3 F@7 F@12 ");
	EXPECT_FALSE(lexer.Followed());
	EXPECT_TRUE(TemplateLexer("").Followed());
	EXPECT_TRUE(TemplateLexer("sync").Followed());
}

}	// namespace
