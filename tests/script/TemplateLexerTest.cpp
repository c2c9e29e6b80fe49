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
		case ShellQuoting::Unknown: return "unknown";
	}
	return "?";
}

// "F double word in bd": the letter, the quoting (for an unknown place, the
// form that hides it), whether it begins a word, the marks that guard its
// first byte (name: after $name; first: before "=" or a redirection;
// bare:PREFIX: it could make a reserved word), and its backquote layers
// from the outermost, b for one that began unquoted and d for one that
// began inside double quotes, in capitals when the layer's text has an odd
// run of backslashes right before it. %N is left out unless it is marked.
std::string Describe(const TemplateLexer& lexer)
{
	std::string out;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders()) {
		const PlaceholderContext& context = placeholder.context;
		if (placeholder.placeholder == Placeholder::Index && context.quoting != ShellQuoting::Unknown
			&& !context.afterName && !context.quoteFirstByte)
			continue;
		if (!out.empty())
			out += "; ";
		out += LetterOf(placeholder.placeholder);
		out += ' ';
		if (context.quoting == ShellQuoting::Unknown) {
			out += std::string("unknown (") + FormName(context.hidingForm) + ")";
			continue;
		}
		out += QuotingName(context.quoting);
		if (context.beginsWord)
			out += " word";
		if (context.afterName)
			out += " name";
		if (context.quoteFirstByte)
			out += " first";
		if (context.bareWord && context.prefixLength > 0)
			out += " bare:" + std::string(context.prefix, context.prefixLength);
		if (context.backquotes > 0) {
			out += " in ";
			for (int layer = 0; layer < context.backquotes; layer++)
				out += "bdBD"[((context.doubleQuotedLayers >> layer) & 1) + 2 * ((context.backslashedLayers >> layer) & 1)];
		}
	}
	return out;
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
		{"cp %P/%F x%Fy", "P unquoted word; F unquoted; F unquoted bare:x"},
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
			"F unquoted word first; F unquoted word first; F unquoted word"},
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
		{"$((%N + (2))) %F", "N unknown ($(( ))); F unquoted word"},
		{"echo $1%F \"$\" %F \"$'\" %F", "F unquoted name; F unquoted word; F unquoted word"},
		{"case %F in x) ;; esac", "F unquoted word"},
		{"echo $(echo cases %F)", "F unquoted word"},
	};
	for (const Reading& reading : readings)
		EXPECT_EQ(Describe(reading.tmpl), reading.contexts) << reading.tmpl;
}

// A form that is not followed hides the placeholders inside it, or, where
// the reading loses its state, those from there on; every other one keeps
// its context.
TEST(TemplateLexerTest, HidesOnlyWhatAnUnfollowedFormHides)
{
	const Reading readings[] = {
		// The next line begins where this one ends: in a lost state, every
		// placeholder of the template is hidden.
		{"cp %F \"%F", "F unknown (a quote that is not closed); F unknown (a quote that is not closed)"},
		{"cp %F '%F", "F unknown (a quote that is not closed); F unknown (a quote that is not closed)"},
		{"cp %F `%F", "F unknown (a $( ), ${ } or backquote that is not closed); "
			"F unknown (a $( ), ${ } or backquote that is not closed)"},
		{"cp %F ${x %F", "F unknown (a ${ } form of one shell only); F unknown (a ${ } form of one shell only)"},
		{"echo %F \\", "F unknown (a backslash at the end of the line)"},
		{"cat <<E %F", "F unknown (a here-document)"},
		{"echo \"`printf %s \"%F\"`\" %F", "F unknown (a quote inside backquotes inside double quotes); "
			"F unknown (a quote inside backquotes inside double quotes)"},
		{"echo %F $(echo # x\n) %F", "F unknown (a comment inside $( )); F unknown (a comment inside $( ))"},
		{"echo %F $'a\\'b' %F", "F unknown ($'...' or $\"...\"); F unknown ($'...' or $\"...\")"},
		// The form's end is known: only what is inside is hidden.
		{"echo %F $'x%F' %F", "F unquoted word; F unknown ($'...' or $\"...\"); F unquoted word"},
		{"echo %F $\"x%F\" %F", "F unquoted word; F unknown ($'...' or $\"...\"); F unquoted word"},
		{"echo %F $[1+%N] %F", "F unquoted word; N unknown ($[ ]); F unquoted word"},
		{"((x=%N)); echo %F", "N unknown ((( ))); F unquoted word"},
		{"cat <<<%F %F", "F unknown (<<<); F unquoted word"},
		{"cat %F <(ls %F) %F", "F unquoted word; F unquoted word; F unquoted word"},
		{"echo $((%N + %F)) %F", "N unknown ($(( ))); F unknown ($(( ))); F unquoted word"},
		{"echo \"${x:-%F}\" %F", "F unknown (${ } inside double quotes); F unquoted word"},
		{"echo $%F %F \"$%N\"", "F unknown ($ right before the placeholder); F unquoted word; "
			"N unknown ($ right before the placeholder)"},
		{"echo $\\%F %F", "F unknown ($ right before the placeholder); F unquoted word"},
	};
	for (const Reading& reading : readings)
		EXPECT_EQ(Describe(reading.tmpl), reading.contexts) << reading.tmpl;

	// Each layer doubles the backslashes a value needs: four are followed,
	// a fifth is not.
	EXPECT_EQ(Describe(InBackquotes(4)), "F unquoted word in bbbb");
	EXPECT_EQ(Describe(InBackquotes(5)), "F unknown (backquotes nested more than four deep)");
}

// The forms that were once not followed at all: ${ } words, case in $( ),
// and the marks that keep a value from becoming syntax.
TEST(TemplateLexerTest, FollowsParameterWordsCaseAndGuards)
{
	const Reading readings[] = {
		{"cp -- %F \"${OUT:-$HOME}/`basename %F .jpg`.bak\"", "F unquoted word; F unquoted word in d"},
		{"cp -- '%F' \"${DEST:-$HOME/backup}/\" %F", "F single word; F unquoted word"},
		{"echo %N ${x:-$y} # %F", "F comment"},
		{"echo ${x:-%F} ${x:-a%F} ${x#%F}", "F unquoted word; F unquoted; F unquoted word"},
		{"echo ${x:-\"%F\"} ${x:-'%F'} ${x:-${y:-%F}} ${x:-`echo %F`}",
			"F double word; F single word; F unquoted word; F unquoted word in b"},
		{"$(case %F in %F) echo %F;; (x|%F) :;; esac) %F",
			"F unquoted word; F unquoted word; F unquoted word; F unquoted word; F unquoted word"},
		{"printf '%s\\n' \"$dir%F\" $dir%N $1%F", "F double name; N unquoted name; F unquoted name"},
		{"cat %F>>all.txt 1%N<x %F=1", "F unquoted word first; N unquoted first; F unquoted word first"},
		{"d%F", "F unquoted bare:d"},
	};
	for (const Reading& reading : readings)
		EXPECT_EQ(Describe(reading.tmpl), reading.contexts) << reading.tmpl;
}

TEST(TemplateLexerTest, GivesEveryPlaceholderInOrder)
{
	const TemplateLexer lexer("%n%%p '%F' \"%f");
	std::string found;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders())
		found += std::string(1, LetterOf(placeholder.placeholder)) + "@" + std::to_string(placeholder.offset) + " ";
	EXPECT_EQ(found, "N@0 P@3 F@7 F@12 ");
}

}	// namespace
