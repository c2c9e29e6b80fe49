// Reads a command template the way /bin/sh will read each line made from
// it, and tells for every placeholder the shell context it stands in, so
// that its value can be written in the form that context needs. Works on
// bytes and touches nothing else.
//
// Followed: blanks, line feeds and operators; '...', "..." and backslashes;
// $( ) and backquotes, nested in each other and in quotes (backquotes up to
// four deep); ${name...} without quotes or placeholders; $(( )) without %F
// or %P; comments. %N inserts digits, which read alike anywhere, so it
// counts as a digit.
//
// Not followed, so that every placeholder is read as before, as part of an
// unquoted word (a word begins at the start, after a blank, or after quotes
// or a backslash that begin it):
//   an unclosed quote, $( ), ${ }, $(( )) or backquote; a backslash at the
//   very end, or before a line feed outside single quotes and comments;
//   a quote begun but not ended inside backquotes;
//   here-documents (<<, <<-, <<<), $'...', $"...", $[...], <( ), >( ), (( ));
//   ${...} holding a quote, a backslash, $, a backquote, {, a line feed or
//   %F or %P;
//   %F or %P inside $(( )), right after an unquoted or double-quoted $, or
//   after an unquoted $ and a backslash;
//   a comment, or the word "case" (also once its %F and %P are taken out),
//   inside $( );
//   backquotes nested more than four deep.
//
//   template              context of %F
//   cp %F x               unquoted, begins a word
//   mv a\%F               after a backslash
//   echo "a %F"           double quotes
//   echo "\%F"            after a backslash in double quotes
//   v=`ls '%F'`           single quotes, in one layer of backquotes
//   echo %N # %F          comment
#pragma once

#include <string_view>
#include <vector>

#include "SupportDefs.h"

enum class ShellQuoting : uint8 {
	Unquoted,						// cmd %F, x%Fy, $(cmd %F)
	AfterBackslash,					// \%F: an odd run of backslashes, unquoted
	DoubleQuoted,					// "%F"
	AfterBackslashInDoubleQuotes,	// "\%F"
	SingleQuoted,					// '%F'
	Comment,						// cmd # %F
	AsBefore,						// the template is not followed
};

struct PlaceholderContext {
	ShellQuoting quoting = ShellQuoting::AsBefore;
	// Nothing of its shell word has been produced yet: quotes and a
	// backslash produce nothing themselves.
	bool beginsWord = false;
	// Layers of backquotes around it. Bit i, counting layers from the
	// outermost, of doubleQuotedLayers: layer i began inside double quotes;
	// of backslashedLayers: in the text that holds layer i, an odd run of
	// backslashes stands right before the placeholder (the layer leaves the
	// last one, so that it escapes the value's first byte within).
	uint8 backquotes = 0;
	uint8 doubleQuotedLayers = 0;
	uint8 backslashedLayers = 0;
};

struct TemplatePlaceholder {
	size_t offset;		// of its "%" in the template
	char letter;		// 'P', 'F' or 'N'
	PlaceholderContext context;
};

class TemplateLexer {
public:
	static constexpr int kMaxBackquotes = 4;

	explicit TemplateLexer(std::string_view tmpl);

	// False when the template holds a form listed above as not followed.
	bool Followed() const { return fFollowed; }
	// Every placeholder, in template order.
	const std::vector<TemplatePlaceholder>& Placeholders() const { return fPlaceholders; }

private:
	void ReadAsBefore(std::string_view tmpl);

	bool fFollowed = false;
	std::vector<TemplatePlaceholder> fPlaceholders;
};
