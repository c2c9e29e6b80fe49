// The judge's own reading of command text, from the rules of the POSIX
// shell and of the shells that may be /bin/sh: what each word is made of
// (every byte, and whether it was quoted), and where operators, comments
// and substitutions are. It shares no code with the expansion under test.
//
// The same reader reads a template, in which a placeholder's value stands
// as one symbol, and a line made from it. A text holding a form that is not
// read (see the expansion's list of forms it does not follow) gives a
// reading with a reason instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

struct Symbol {
	char byte;
	int value;	// >= 0: the value of a placeholder stands here
};

enum class Piece : uint8_t {
	Char, WordStart, WordEnd, Blank, Operator, CommentStart, CommentEnd, SubstitutionStart, SubstitutionEnd,
	BackquotesStart, BackquotesEnd, ArithmeticStart, ArithmeticEnd, ParameterStart, ParameterEnd, Value,
};

// Where a value stands, for the bound on what it may grow to.
enum class Place : uint8_t { Unquoted, AfterBackslash, DoubleQuoted, AfterBackslashInDoubleQuotes, SingleQuoted, Comment };

struct Token {
	Piece piece;
	char byte = 0;			// Char, Blank, Operator
	bool quoted = false;	// Char: quoted, or part of a comment
	int value = -1;			// Value
	Place place = Place::Unquoted;
	int layers = 0;			// Value: backquotes around it
};

struct Reading {
	std::vector<Token> tokens;
	std::string unread;		// why the text was not read; empty when it was
};

// isTemplate: a backslash before a line feed is refused (it would join what
// a value is written next to); in a line it is a line continuation.
Reading ReadShell(const std::vector<Symbol>& text, bool isTemplate);

}	// namespace oracle
