// Writes a value so that the shell reads it back as its literal text where
// it stands as (part of) an unquoted word. The lowest layer of the script
// code: the value forms and the expansion both build on it.
#pragma once

#include <string>
#include <string_view>

// A backslash goes before each of
//   space tab | & ; < > ( ) $ ` \ " ' * ? [ ] # ~ = % { } !
// and a line feed becomes apostrophe, line feed, apostrophe. Where such a
// byte follows a byte from 0x80 up, the whole value goes between
// apostrophes instead: in GBK and Shift_JIS the shell would read that byte
// and a backslash as one character. Every other byte is copied.
//   a b        -> a\ b
//   a$b        -> a\$b
//   x<LF>y     -> x'<LF>'y
//   <81>`x`    -> '<81>`x`'
std::string EscapeForShell(std::string_view value);
void AppendEscapedForShell(std::string& out, std::string_view value);

// Whether the shell would read this byte, unquoted, as part of a word and
// nothing more: it is not one that AppendEscapedForShell escapes.
bool IsPlainInWords(unsigned char c);
