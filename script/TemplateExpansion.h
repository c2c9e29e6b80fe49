// Fills in a one-line command template for one selected entry. Pure text
// work on bytes: nothing here touches a file or keeps state between calls.
//
// Placeholders (Placeholder.h), in either case: %P the save folder's path
// and %F the entry's name, and %N the entry's position from 1, in decimal.
// Any other percent sign is copied. Inserted text is never scanned again.
//
// The template is read as the shell will read it (TemplateLexer.h), and
// each value is written in the form that its place needs, so that the
// shell reads it back as its literal text: unquoted, after a backslash,
// between double or single quotes, inside $( ) or backquotes, or in a
// comment (ValueForm.h). A name that begins with "-" gets "./" in front
// where %F begins a shell word (nothing of the word before it but quotes or
// a backslash), so that it cannot be taken for an option. Where the reading
// does not follow the template (an unclosed quote, $'...', $(( )) and the
// others listed in TemplateLexer.h), a value goes in as it is when no
// shell reads any of its bytes specially there, and is refused otherwise.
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
//   cat %F>>all                     /tmp                 2            1      cat \2>>all
//   echo $'\t' %F                   /tmp                 a.jpg        1      echo $'\t' a.jpg
//   echo $'\t' %F                   /tmp                 a b          1      refused: $'...'
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ShellEscape.h"
#include "SupportDefs.h"
#include "ValueForm.h"

// A value that no form holds where the template puts it.
struct Refusal {
	HidingForm form = HidingForm::Unclosed;
	Placeholder placeholder = Placeholder::Name;
	std::string value;
	int32 index = 0;	// the entry's position from 1
};

// The words for an alert or a message: the form, and the value with any
// byte that does not print as \xNN.
std::string RefusalText(const Refusal& refusal);

// Gives the line for one entry, or none, with refusal filled in when given,
// where a value cannot be written safely. Lengths are unbounded.
std::optional<std::string> ExpandTemplate(std::string_view tmpl, std::string_view folderPath,
	std::string_view leafName, int32 index, Refusal* refusal = nullptr);

// The same expansion, with the template read and the folder filled in
// once, for writing many lines: AppendLine only appends to the caller's
// buffer, each name in the form worked out for its place.
class TemplateExpander {
public:
	TemplateExpander(std::string_view tmpl, std::string_view folderPath);

	// False, with line as it was and refusal filled in when given, where a
	// value cannot be written safely.
	bool AppendLine(std::string& line, std::string_view leafName, int32 index, Refusal* refusal = nullptr) const;

	// Whether AppendLine may give false for some name or index.
	bool MayRefuse() const { return fMayRefuse; }

private:
	// UnquotedLeaf and its WordStart form are the common case, written
	// inline: a name, unquoted and outside backquotes, is EscapeForShell's.
	enum class Piece : uint8 { Text, Leaf, UnquotedLeaf, UnquotedLeafAtWordStart, Index, FormedIndex };
	// Small, so that a long template's parts stay in cache; the forms,
	// which only the slower pieces read, are apart.
	struct Part {
		Piece piece;
		uint32 form;	// Leaf, UnquotedLeafAtWordStart, FormedIndex: index into fForms
		size_t start;	// Text: its bytes in fText
		size_t length;
	};

	friend std::optional<std::string> ExpandTemplate(std::string_view, std::string_view, std::string_view, int32,
		Refusal*);

	static Piece LeafPiece(const PlaceholderContext& context);
	static Piece IndexPiece(const PlaceholderContext& context);
	// False where the form refuses the value; line may then hold part of it.
	static bool AppendValue(std::string& line, Piece piece, const ValueForm& form, std::string_view value);

	void Parse(std::string_view tmpl, std::string_view folderPath);
	bool Refuse(const Part& part, Placeholder placeholder, std::string_view value, int32 index,
		Refusal* refusal) const;

	std::string fText;	// the template's own bytes, with %P filled in
	std::vector<Part> fParts;
	std::vector<ValueForm> fForms;
	bool fMayRefuse = false;
	std::optional<Refusal> fFolderRefused;
};
