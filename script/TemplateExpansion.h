// Fills in a one-line command template for one selected entry. Pure text
// work on bytes: nothing here touches a file or keeps state between calls.
//
// Placeholders, in either case: %P the save folder's path and %F the
// entry's name, and %N the entry's position from 1, in decimal. Any other
// percent sign is copied. Inserted text is never scanned again.
//
// The template is read as the shell will read it (TemplateLexer.h), and %P
// and %F are written in the form that their place needs, so that the shell
// reads each back as its literal text: unquoted, after a backslash, between
// double or single quotes, inside $( ) or backquotes, or in a comment
// (ValueForm.h). A name that begins with "-" gets "./" in front where %F
// begins a shell word (nothing of the word before it but quotes or a
// backslash), so that it cannot be taken for an option. A template holding
// a form that the reading does not follow (an unclosed quote, a
// here-document, $'...' and others listed in TemplateLexer.h) has every
// value escaped by EscapeForShell, as for an unquoted word.
//
//   template                        folder               name         index  line
//   cp %F /boot/home/backup/%N.bak  /boot/home/photos    a.jpg        1      cp a.jpg /boot/home/backup/1.bak
//   mv %f %P/img_%n.jpg             /boot/home/My Photos IMG 001.JPG  12     mv IMG\ 001.JPG /boot/home/My\ Photos/img_12.jpg
//   %%F                             /tmp                 x            1      %x
//   %PF                             /tmp                 x            1      /tmpF
//   rm %F                           /tmp                 -rf          1      rm ./-rf
//   rm %P/%F                        /tmp                 -rf          1      rm /tmp/-rf
//   echo %F                         /tmp                 a{b,c}       1      echo a\{b,c\}
//   echo "%F"                       /tmp                 a $b         1      echo "a \$b"
//   echo '%F'                       /tmp                 it's         1      echo 'it'\''s'
//   v=$(basename %F)                /tmp                 a b          1      v=$(basename a\ b)
//   echo %N # %F                    /tmp                 x<LF>y       1      echo 1 # x y
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"
#include "ValueForm.h"

// Gives the line for one entry. Never fails; lengths are unbounded.
std::string ExpandTemplate(std::string_view tmpl, std::string_view folderPath, std::string_view leafName,
	int32 index);

// Makes a value read by the shell as its literal text where the template
// puts it as (part of) an unquoted word: a backslash goes before each of
//   space tab | & ; < > ( ) $ ` \ " ' * ? [ # ~ = % { }
// and a line feed becomes apostrophe, line feed, apostrophe. Every other
// byte, multi-byte characters included, is copied.
//   a b      -> a\ b
//   a$b      -> a\$b
//   x<LF>y   -> x'<LF>'y
std::string EscapeForShell(std::string_view value);
void AppendEscapedForShell(std::string& out, std::string_view value);

// The same expansion, with the template read and the folder filled in
// once, for writing many lines: AppendLine only appends to the caller's
// buffer, each name in the form worked out for its place.
class TemplateExpander {
public:
	TemplateExpander(std::string_view tmpl, std::string_view folderPath);

	void AppendLine(std::string& line, std::string_view leafName, int32 index) const;

private:
	// UnquotedLeaf and its WordStart form are the common case, written
	// inline: a name, unquoted and outside backquotes, is EscapeForShell's.
	enum class Piece : uint8 { Text, Leaf, UnquotedLeaf, UnquotedLeafAtWordStart, Index };
	struct Part {
		Piece piece;
		size_t start;	// Text: its bytes in fText
		size_t length;
		ValueForm form;	// the leaf's form
	};

	void Parse(std::string_view tmpl, std::string_view folderPath);

	std::string fText;	// the template's own bytes, with %P filled in
	std::vector<Part> fParts;
};
