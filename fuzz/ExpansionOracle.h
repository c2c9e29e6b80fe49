// An independent judge of expanded lines: it reads the escaped form the way
// /bin/sh reads an unquoted word, and follows the template with a small
// lexer of its own, sharing no code with the expansion under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Whether the bytes before position at of tmpl leave a placeholder there
// at the start of a shell word: nothing of the word before it but quotes
// or a backslash (the template's start, after an unquoted blank, after an
// opening quote, an empty quote pair or a backslash that begin a word).
bool StartsWord(std::string_view tmpl, size_t at);

// Empty when line is what expanding tmpl for this entry must give: every
// byte of the template copied, %N in plain decimal, and %P and %F read back
// to exactly the folder and the leaf (with "./" first where %F starts a word
// and the leaf starts with "-"). Otherwise what is wrong, and where.
std::string CheckLine(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	std::string_view line);

// Empty when escaped reads back to exactly value and is at most three bytes
// per byte of value.
std::string CheckEscaped(std::string_view value, std::string_view escaped);

// The largest line the template may give: no value may grow by more than
// three times its length, plus "./" for a leaf.
size_t LineBound(std::string_view tmpl, size_t folderLength, size_t leafLength);

}	// namespace oracle
