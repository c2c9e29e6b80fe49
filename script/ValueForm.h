// The form in which a value is written into a script line so that the
// shell reads it back as its literal text in one placeholder context (see
// TemplateLexer.h). The context is taken apart once, when the form is made;
// a value in backquotes is then escaped once for each layer.
//
//   context                          value   written
//   unquoted                         a b     a\ b          (EscapeForShell)
//   unquoted, begins a word          -x      ./-x
//   after a backslash                ;x y    ;x\ y         (the template's \ takes ";")
//   after a backslash                <LF>x   <LF>'<LF>'x   (\<LF> is a line continuation)
//   double quotes                    a $b    a \$b
//   after a backslash in "..."       $x      \\$x          ("\\\$x" reads as \$x)
//   single quotes                    it's    it'\''s
//   comment                          a<LF>b  a b
//   unquoted in backquotes           $x      \\\$x
//   after a backslash in backquotes  `x      \\`x          (`a \%F`: \\\`x reads as \`x within)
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
	// unquoted word still makes the word: it is written as ''.
	void Append(std::string& out, std::string_view value) const;

	bool operator==(const ValueForm&) const = default;

private:
	void AppendInContext(std::string& out, std::string_view value) const;
	void EscapeForLayer(std::string& out, size_t from, int layer) const;

	ShellQuoting fQuoting;
	bool fBeginsWord;
	bool fPrefixDash;
	uint8 fBackquotes;
	uint8 fDoubleQuotedLayers;
	uint8 fBackslashedLayers;
};
