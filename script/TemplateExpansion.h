// Fills in a one-line command template for one selected entry. Pure text
// work on bytes: nothing here touches a file or keeps state between calls.
//
// Placeholders, in either case: %P the save folder's path and %F the
// entry's name, both escaped by EscapeForShell, and %N the entry's position
// from 1, in decimal. Any other percent sign is copied. Inserted text is
// never scanned again. A name that begins with "-" gets "./" in front when
// %F begins a shell word (nothing of the word before it but quotes or a
// backslash: at the template's start, after a blank, after `"`, `''` or
// `\`), so that it cannot be taken for an option.
//
//   template                        folder               name         index  line
//   cp %F /boot/home/backup/%N.bak  /boot/home/photos    a.jpg        1      cp a.jpg /boot/home/backup/1.bak
//   mv %f %P/img_%n.jpg             /boot/home/My Photos IMG 001.JPG  12     mv IMG\ 001.JPG /boot/home/My\ Photos/img_12.jpg
//   %%F                             /tmp                 x            1      %x
//   %PF                             /tmp                 x            1      /tmpF
//   rm %F                           /tmp                 -rf          1      rm ./-rf
//   rm %P/%F                        /tmp                 -rf          1      rm /tmp/-rf
//   echo %F                         /tmp                 a{b,c}       1      echo a\{b,c\}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

// Gives the line for one entry. Never fails; lengths are unbounded.
std::string ExpandTemplate(std::string_view tmpl, std::string_view folderPath, std::string_view leafName,
	int32 index);

// Makes a value read by the shell as its literal text wherever the template
// puts it as (part of) an unquoted word: a backslash goes before each of
//   space tab | & ; < > ( ) $ ` \ " ' * ? [ # ~ = % { }
// and a line feed becomes apostrophe, line feed, apostrophe. Every other
// byte, multi-byte characters included, is copied.
//   a b      -> a\ b
//   a$b      -> a\$b
//   x<LF>y   -> x'<LF>'y
std::string EscapeForShell(std::string_view value);
void AppendEscapedForShell(std::string& out, std::string_view value);

// The same expansion, with the template read and the folder escaped once,
// for writing many lines: AppendLine only appends to the caller's buffer.
class TemplateExpander {
public:
	TemplateExpander(std::string_view tmpl, std::string_view folderPath);

	void AppendLine(std::string& line, std::string_view leafName, int32 index) const;

private:
	enum class Piece : uint8 { Text, Folder, Leaf, LeafAtWordStart, Index };
	struct Part {
		Piece piece;
		size_t start;	// Text: its bytes in fTemplate
		size_t length;
	};

	void Parse();

	std::string fTemplate;
	std::string fEscapedFolder;
	std::vector<Part> fParts;
};
