// The form in which a value is written into a script line so that the
// shell reads it back as its literal text in one placeholder context (see
// TemplateLexer.h). The context is taken apart once, when the form is made;
// a value in backquotes is then escaped once for each layer.
//
//   context                          value   written
//   unquoted                         a b     a\ b          (EscapeForShell)
//   unquoted, begins a word          -x      ./-x
//   unquoted, begins a word          esac    \esac         (not a reserved word)
//   unquoted, before ">" (%F>x)      2       \2            (not a descriptor)
//   after $dir ($dir%F)              abc     ''abc         (ends the name)
//   after a backslash                ;x y    ;x\ y         (the template's \ takes ";")
//   after a backslash                <LF>x   <LF>'<LF>'x   (\<LF> is a line continuation)
//   double quotes                    a $b    a \$b
//   after a backslash in "..."       $x      \\$x          ("\\\$x" reads as \$x)
//   single quotes                    it's    it'\''s
//   comment                          a<LF>b  a b
//   unquoted in backquotes           $x      \\\$x
//   after a backslash in backquotes  `x      \\`x          (`a \%F`: \\\`x reads as \`x within)
//   unknown                          a.jpg   a.jpg         (no byte any shell reads specially)
//   unknown                          a b     refused
//
// Where a byte from 0x80 up stands right before one that the form escapes,
// or before the template's next byte, an empty quote pair comes between:
// in GBK, BIG5 and Shift_JIS the shell reads the two as one character.
#pragma once

#include <string>
#include <string_view>

#include "TemplateLexer.h"

class ValueForm {
public:
	// dashGetsPrefix: "./" goes before a value that begins with "-" where
	// the placeholder begins a word (the leaf name, so that it cannot be
	// taken for an option).
	ValueForm(const PlaceholderContext& context, bool dashGetsPrefix);

	// Appends value, in this form, to out. An empty value that begins an
	// unquoted word still makes the word: it is written as ''. False, with
	// out as it was, when no form holds the value here: in an unknown
	// place a value with any byte that some shell reads specially.
	bool Append(std::string& out, std::string_view value) const;

	// Whether Append may give false for some value.
	bool MayRefuse() const;

	const PlaceholderContext& Context() const { return fContext; }

	bool operator==(const ValueForm&) const = default;

private:
	bool Continued() const;
	bool NextMayJoin() const;
	bool AppendInContext(std::string& out, std::string_view value) const;
	bool AppendUnknown(std::string& out, std::string_view value) const;
	void AppendUnquoted(std::string& out, std::string_view value, bool prefixed) const;
	bool EscapeForLayer(std::string& out, size_t from, int layer) const;

	PlaceholderContext fContext;
	bool fPrefixDash;
};

// Whether a value written unquoted where a word begins, after the
// template's lowercase letters prefix, could be read as a reserved word
// (do, done, esac, fi, in, ...) of some shell: it is lowercase letters that
// with prefix spell one, or, when continued (by the template's letters or
// another value), begin one.
bool MayBeReservedWord(std::string_view prefix, std::string_view value, bool continued);
