#include "TemplateExpansion.h"

#include <array>
#include <charconv>
#include <utility>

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
{
	Parse(tmpl, folderPath);
}

void TemplateExpander::Parse(std::string_view tmpl, std::string_view folderPath)
{
	const TemplateLexer lexer(tmpl);
	fParts.reserve(2 * lexer.Placeholders().size() + 1);
	fText.reserve(tmpl.size());
	size_t textStart = 0;
	auto endText = [&] {
		if (fText.size() > textStart)
			fParts.push_back({Piece::Text, textStart, fText.size() - textStart, {{}, false}});
		textStart = fText.size();
	};
	// The folder is the same on every line: fill it in now, writing it once
	// for each form it takes.
	std::vector<std::pair<ValueForm, std::string>> folders;
	auto writtenFolder = [&](const ValueForm& form) -> const std::string& {
		for (const auto& [known, written] : folders) {
			if (known == form)
				return written;
		}
		std::string written;
		form.Append(written, folderPath);
		return folders.emplace_back(form, std::move(written)).second;
	};
	size_t copied = 0;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders()) {
		fText.append(tmpl, copied, placeholder.offset - copied);
		copied = placeholder.offset + 2;
		switch (placeholder.letter) {
			case 'P':
				fText += writtenFolder(ValueForm(placeholder.context, false));
				break;
			case 'F': {
				endText();
				const PlaceholderContext& context = placeholder.context;
				Piece piece = Piece::Leaf;
				if ((context.quoting == ShellQuoting::Unquoted || context.quoting == ShellQuoting::AsBefore)
					&& context.backquotes == 0)
					piece = context.beginsWord ? Piece::UnquotedLeafAtWordStart : Piece::UnquotedLeaf;
				fParts.push_back({piece, 0, 0, ValueForm(context, true)});
				break;
			}
			default:
				endText();
				fParts.push_back({Piece::Index, 0, 0, {{}, false}});
				break;
		}
	}
	fText.append(tmpl, copied);
	endText();
}

void TemplateExpander::AppendLine(std::string& line, std::string_view leafName, int32 index) const
{
	for (const Part& part : fParts) {
		switch (part.piece) {
			case Piece::Text:
				line.append(fText, part.start, part.length);
				break;
			case Piece::UnquotedLeafAtWordStart:
				if (leafName.empty()) {
					part.form.Append(line, leafName);	// '' where it must make a word
					break;
				}
				if (leafName[0] == '-')
					line += "./";
				AppendEscapedForShell(line, leafName);
				break;
			case Piece::UnquotedLeaf:
				AppendEscapedForShell(line, leafName);
				break;
			case Piece::Leaf:
				part.form.Append(line, leafName);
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
