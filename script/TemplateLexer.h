// Reads a command template the way /bin/sh will read each line made from
// it, and tells for every placeholder the shell context it stands in, so
// that its value can be written in the form that context needs. Works on
// bytes and touches nothing else.
//
// Followed: blanks, line feeds and operators; '...', "..." and backslashes;
// $( ) and backquotes, nested in each other and in quotes (backquotes up to
// four deep); case ... esac, also inside $( ); ${name} and ${name op word}
// for the POSIX operators, with quotes, $, $( ), backquotes and ${ } in an
// unquoted word; comments; here-document operators (the line goes on after
// the delimiter); $(( )) as a whole.
//
// A placeholder whose context is not known is Unknown, with the form that
// hides it. Where the form's end is known, only the placeholders inside
// it are:
//   $(( ... %F ... ))          arithmetic
//   cat <<%F                   a here-document's delimiter
//   "${x:-%F}"                 ${ } word text inside double quotes
//   $%F                        the value would continue the expansion
// Where the reading loses the state, every placeholder from there on is:
//   an unclosed quote, $( ), ${ } or backquote; a backslash before a line
//   feed or at the end; $'...', $"...", $[ ], <( ), >( ), (( )), <<<;
//   a quote in backquotes inside double quotes (the shells disagree);
//   a comment inside $( ); a ${ } form other than the POSIX ones, or one
//   holding a quote inside double quotes; backquotes nested more than four
//   deep.
//
//   template              context of %F
//   cp %F x               unquoted, begins a word
//   mv a\%F               after a backslash
//   echo "a %F"           double quotes
//   echo "\%F"            after a backslash in double quotes
//   v=`ls '%F'`           single quotes, in one layer of backquotes
//   echo %N # %F          comment
//   echo $'a' %F          unknown: $'...' is not followed
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Placeholder.h"
#include "SupportDefs.h"

enum class ShellQuoting : uint8 {
	Unquoted,						// cmd %F, x%Fy, $(cmd %F)
	AfterBackslash,					// \%F: an odd run of backslashes, unquoted
	DoubleQuoted,					// "%F"
	AfterBackslashInDoubleQuotes,	// "\%F"
	SingleQuoted,					// '%F'
	Comment,						// cmd # %F
	Unknown,						// inside or after a form that is not followed
};

// The form that keeps an Unknown placeholder's context from being known.
enum class HidingForm : uint8 {
	UnclosedQuote,
	Unclosed,					// $( ), ${ } or backquotes that never close
	LineContinuation,
	DollarQuote,
	DollarBracket,
	DoubleParentheses,
	HereString,
	HereDocument,
	Arithmetic,
	ParameterForm,
	ParameterWordInDoubleQuotes,
	QuoteInQuotedBackquotes,
	CommentInSubstitution,
	DeepBackquotes,
	AfterDollar,
	// Not in the lexer's reading: in backquotes, a byte from 0x80 up right
	// before one that the layer puts a backslash before, where no form can
	// come between (double quotes in double-quoted backquotes, a run
	// between apostrophes).
	TwoByteCharacter,
};

// How the form is named in a message: "$'...'", "a here-document".
const char* FormName(HidingForm form);

struct PlaceholderContext {
	static constexpr int kMaxPrefix = 9;	// the longest reserved word

	ShellQuoting quoting = ShellQuoting::Unknown;
	HidingForm hidingForm = HidingForm::Unclosed;	// Unknown only
	// Nothing of its shell word has been produced yet: quotes and a
	// backslash produce nothing themselves.
	bool beginsWord = false;
	// Unquoted, and its word so far is the template's lowercase letters in
	// prefix (none where it begins the word): with the value, the word
	// could spell a reserved word.
	bool bareWord = false;
	uint8 prefixLength = 0;
	char prefix[kMaxPrefix] = {};
	// Right after $name or $digit: a name byte would continue the name.
	bool afterName = false;
	// Unquoted in a word that ends in "=" or right before "<" or ">": a
	// value's first byte left bare could make an assignment or a
	// descriptor number (2>, {fd}>).
	bool quoteFirstByte = false;
	// What follows it in the template could be the second byte of a
	// two-byte character (GBK, BIG5, Shift_JIS): from 0x40 up, or a value.
	bool nextMayTrail = false;
	// The template's byte right after it; NUL at the end or before a value.
	char nextByte = 0;
	// Layers of backquotes around it. Bit i, counting layers from the
	// outermost, of doubleQuotedLayers: layer i began inside double quotes;
	// of backslashedLayers: in the text that holds layer i, an odd run of
	// backslashes stands right before the placeholder (the layer leaves the
	// last one, so that it escapes the value's first byte within).
	uint8 backquotes = 0;
	uint8 doubleQuotedLayers = 0;
	uint8 backslashedLayers = 0;

	bool operator==(const PlaceholderContext&) const = default;
};

struct TemplatePlaceholder {
	size_t offset;		// of its "%" in the template
	Placeholder placeholder;
	PlaceholderContext context;
};

class TemplateLexer {
public:
	static constexpr int kMaxBackquotes = 4;

	explicit TemplateLexer(std::string_view tmpl);

	// Every placeholder, in template order.
	const std::vector<TemplatePlaceholder>& Placeholders() const { return fPlaceholders; }

private:
	std::vector<TemplatePlaceholder> fPlaceholders;
};
