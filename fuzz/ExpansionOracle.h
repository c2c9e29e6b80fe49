// An independent judge of expanded lines, sharing no code with the
// expansion under test: it reads the template and the line with a shell
// reader of its own (ShellReader.h) and compares what the shell would make
// of them; a template that reader refuses is judged as before, by reading
// each value the way /bin/sh reads an unquoted word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "TemplateExpansion.h"

namespace oracle {

// Reads one escaped value from the front of text, as the shell reads
// unquoted word characters: backslash and the next byte give that byte
// (backslash-newline gives nothing), '...' gives what is between the
// apostrophes, and any byte the shell would take as syntax ends with an
// error. Stops once want bytes have been produced. Gives the bytes
// produced and sets consumed; sets error when text cannot be such a value.
//   "a\ b rest", 3   -> "a b", consumed 4
//   "x'\n'y", 3      -> "x\ny", consumed 5
//   "a b", 3         -> error (unescaped space)
std::string DecodeValue(std::string_view text, size_t want, size_t* consumed, std::string* error);

// For a template the shell reader refuses: whether the bytes before
// position at of tmpl leave a placeholder there at the start of a shell
// word: nothing of the word before it but quotes or a backslash (the
// template's start, after an unquoted blank, after an opening quote, an
// empty quote pair or a backslash that begin a word).
bool StartsWord(std::string_view tmpl, size_t at);

// Empty when line is what expanding tmpl for this entry must give.
// Otherwise what is wrong, and where. Every byte of the template is copied
// in order, and %N is in plain decimal. Read as the shell reads them, the
// line and the template give the same words, operators, comments and
// substitutions, every byte of the template quoted as it was, and at each
// %P and %F exactly the folder or the leaf (in a comment with each line
// feed a blank; "./" first where %F begins a word and the leaf begins with
// "-"), none of their bytes left to mean a pattern, a tilde, an assignment,
// a comment or an expansion. For a template the reader refuses, each %P and
// %F must instead read back as an unquoted word would.
//   "echo \"%F\"", leaf "a b", line "echo \"a b\""   -> right
//   "echo \"%F\"", leaf "a b", line "echo \"a\\ b\""  -> wrong: a backslash too many
//   "echo %N # %F", leaf "x\ny", line "echo 1 # x\ny" -> wrong: the comment ends early
std::string CheckLine(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	std::string_view line);

// Empty when refusing this entry is right: the lexer puts a placeholder of
// the refused kind where it does not follow the template (or in
// backquotes, for a value with a byte from 0x80 up), the refusal names that value, and the value is not one that reads
// as itself anywhere (after $name, nor one that could continue the name):
// letters, digits and "_.,+@:/-" with neither "-"
// first nor the look of a number, a name or a reserved word.
std::string CheckRefusal(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	const Refusal& refusal);

// Empty when escaped reads back to exactly value and is at most four bytes
// per byte of value and two more (between apostrophes, each ' as '\'').
std::string CheckEscaped(std::string_view value, std::string_view escaped);

// The largest line the template may give. Each value's bytes may grow
// three times unquoted (a line feed is '<LF>'), twice in double quotes and
// four times in single quotes ('\''), plus two ("./" or '') and one more
// after a backslash; in a comment not at all; and each layer of backquotes
// around it may double all of that and add a backslash. A template the
// reader refuses allows each value the most of any place, four layers deep.
size_t LineBound(std::string_view tmpl, size_t folderLength, size_t leafLength);

}	// namespace oracle
