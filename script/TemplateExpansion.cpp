#include "TemplateExpansion.h"

#include <array>
#include <charconv>

namespace {

// Bytes the shell would otherwise take as syntax, a pattern or an
// expansion. Braces are here because bash, mksh and zsh expand a{b,c}.
constexpr std::array<bool, 256> MakeEscapeTable()
{
	std::array<bool, 256> table{};
	for (unsigned char c : std::string_view(" \t|&;<>()$`\\\"'*?[#~=%{}"))
		table[c] = true;
	return table;
}
constexpr std::array<bool, 256> kEscaped = MakeEscapeTable();

bool IsPlaceholder(char c)
{
	switch (c) {
		case 'P': case 'p': case 'F': case 'f': case 'N': case 'n': return true;
		default: return false;
	}
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Follows the template's own quoting far enough to tell whether a
// placeholder begins a shell word: whether the word it stands in has not
// yet produced a character. Quotes produce none, so `""%F`, `'%F'` and
// `\%F` all begin their word.
class WordTracker {
public:
	bool PlaceholderBeginsWord() const { return fWordEmpty; }

	void PlaceholderInserted()
	{
		// Every value inserted is non-empty: a path, a name, digits.
		fWordEmpty = false;
		fEscaped = false;
	}

	void Byte(char c)
	{
		if (fEscaped) {
			fEscaped = false;
			fWordEmpty = false;
		} else if (fQuote == Quote::None) {
			if (IsBlank(c))
				fWordEmpty = true;
			else if (c == '\\')
				fEscaped = true;
			else if (c == '\'' || c == '"')
				fQuote = c == '\'' ? Quote::Single : Quote::Double;
			else
				fWordEmpty = false;
		} else if (fQuote == Quote::Single) {
			if (c == '\'')
				fQuote = Quote::None;
			else
				fWordEmpty = false;
		} else if (c == '"') {
			fQuote = Quote::None;
		} else {
			// Between double quotes a backslash stays a character unless it
			// escapes the next byte, which for a placeholder is unknown.
			fEscaped = c == '\\';
			fWordEmpty = false;
		}
	}

private:
	enum class Quote { None, Single, Double };
	Quote fQuote = Quote::None;
	bool fWordEmpty = true;		// nothing of the current word produced yet
	bool fEscaped = false;		// the next byte is taken literally
};

}	// namespace

void AppendEscapedForShell(std::string& out, std::string_view value)
{
	size_t runStart = 0;
	for (size_t i = 0; i < value.size(); i++) {
		unsigned char c = static_cast<unsigned char>(value[i]);
		if (!kEscaped[c] && c != '\n')
			continue;
		out.append(value, runStart, i - runStart);
		if (c == '\n') {
			out += "'\n'";
		} else {
			out += '\\';
			out += static_cast<char>(c);
		}
		runStart = i + 1;
	}
	out.append(value, runStart);
}

std::string EscapeForShell(std::string_view value)
{
	std::string escaped;
	AppendEscapedForShell(escaped, value);
	return escaped;
}

TemplateExpander::TemplateExpander(std::string_view tmpl, std::string_view folderPath)
	:
	fTemplate(tmpl),
	fEscapedFolder(EscapeForShell(folderPath))
{
	Parse();
}

void TemplateExpander::Parse()
{
	WordTracker words;
	size_t textStart = 0;
	size_t i = 0;
	auto endText = [&] {
		if (i > textStart)
			fParts.push_back({Piece::Text, textStart, i - textStart});
	};
	while (i < fTemplate.size()) {
		char c = fTemplate[i];
		if (c != '%' || i + 1 == fTemplate.size() || !IsPlaceholder(fTemplate[i + 1])) {
			words.Byte(c);
			i++;
			continue;
		}
		endText();
		switch (fTemplate[i + 1]) {
			case 'P': case 'p': fParts.push_back({Piece::Folder, 0, 0}); break;
			case 'N': case 'n': fParts.push_back({Piece::Index, 0, 0}); break;
			default:
				fParts.push_back(
					{words.PlaceholderBeginsWord() ? Piece::LeafAtWordStart : Piece::Leaf, 0, 0});
				break;
		}
		words.PlaceholderInserted();
		i += 2;
		textStart = i;
	}
	endText();
}

void TemplateExpander::AppendLine(std::string& line, std::string_view leafName, int32 index) const
{
	for (const Part& part : fParts) {
		switch (part.piece) {
			case Piece::Text:
				line.append(fTemplate, part.start, part.length);
				break;
			case Piece::Folder:
				line += fEscapedFolder;
				break;
			case Piece::LeafAtWordStart:
				if (!leafName.empty() && leafName[0] == '-')
					line += "./";
				AppendEscapedForShell(line, leafName);
				break;
			case Piece::Leaf:
				AppendEscapedForShell(line, leafName);
				break;
			case Piece::Index: {
				char digits[16];
				auto result = std::to_chars(digits, digits + sizeof digits, index);
				line.append(digits, result.ptr);
				break;
			}
		}
	}
}

std::string ExpandTemplate(std::string_view tmpl, std::string_view folderPath, std::string_view leafName,
	int32 index)
{
	std::string line;
	TemplateExpander(tmpl, folderPath).AppendLine(line, leafName, index);
	return line;
}
