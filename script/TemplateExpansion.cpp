#include "TemplateExpansion.h"

#include <charconv>
#include <utility>

namespace {

std::string Shown(std::string_view bytes)
{
	std::string text;
	for (unsigned char c : bytes) {
		if (c >= 0x20 && c < 0x7f && c != '\\') {
			text += static_cast<char>(c);
		} else if (c == '\\') {
			text += "\\\\";
		} else {
			static const char kHex[] = "0123456789abcdef";
			text += "\\x";
			text += kHex[c >> 4];
			text += kHex[c & 15];
		}
	}
	return text;
}

const char* ValueName(Placeholder placeholder)
{
	switch (placeholder) {
		case Placeholder::Folder: return "the folder's path";
		case Placeholder::Name: return "the name";
		case Placeholder::Index: return "the number";
	}
	return "the value";
}

}	// namespace

std::string RefusalText(const Refusal& refusal)
{
	return std::string("The template holds a form in which ") + ValueName(refusal.placeholder)
		+ " cannot be quoted safely: " + FormName(refusal.form) + ". Entry " + std::to_string(refusal.index)
		+ ": \"" + Shown(refusal.value) + "\". Nothing was saved.";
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
			fParts.push_back({Piece::Text, 0, textStart, fText.size() - textStart});
		textStart = fText.size();
	};
	auto addForm = [&](const ValueForm& form) {
		fForms.push_back(form);
		return static_cast<uint32>(fForms.size() - 1);
	};
	// The folder is the same on every line: fill it in now, writing it once
	// for each form it takes.
	std::vector<std::pair<ValueForm, std::string>> folders;
	auto writtenFolder = [&](const PlaceholderContext& context) -> const std::string& {
		const ValueForm form(context, false);
		for (const auto& [known, written] : folders) {
			if (known == form)
				return written;
		}
		std::string written;
		if (!form.Append(written, folderPath) && !fFolderRefused) {
			const HidingForm hiding
				= context.quoting == ShellQuoting::Unknown ? context.hidingForm : HidingForm::TwoByteCharacter;
			fFolderRefused = Refusal{hiding, Placeholder::Folder, std::string(folderPath), 0};
		}
		return folders.emplace_back(form, std::move(written)).second;
	};
	size_t copied = 0;
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders()) {
		fText.append(tmpl, copied, placeholder.offset - copied);
		copied = placeholder.offset + 2;
		const PlaceholderContext& context = placeholder.context;
		switch (placeholder.placeholder) {
			case Placeholder::Folder:
				fText += writtenFolder(context);
				break;
			case Placeholder::Name: {
				endText();
				Piece piece = Piece::Leaf;
				if (context.quoting == ShellQuoting::Unquoted && context.backquotes == 0 && !context.afterName
					&& !context.quoteFirstByte && !context.nextMayTrail) {
					if (context.beginsWord)
						piece = Piece::UnquotedLeafAtWordStart;
					else if (!context.bareWord)
						piece = Piece::UnquotedLeaf;
				}
				const ValueForm form(context, true);
				fMayRefuse = fMayRefuse || form.MayRefuse();
				fParts.push_back({piece, addForm(form), 0, 0});
				break;
			}
			case Placeholder::Index: {
				endText();
				const bool plain
					= context.quoting != ShellQuoting::Unknown && !context.afterName && !context.quoteFirstByte;
				const ValueForm form(context, false);
				fMayRefuse = fMayRefuse || form.MayRefuse();
				fParts.push_back({plain ? Piece::Index : Piece::FormedIndex, plain ? 0 : addForm(form), 0, 0});
				break;
			}
		}
	}
	fText.append(tmpl, copied);
	endText();
	fMayRefuse = fMayRefuse || fFolderRefused.has_value();
}

bool TemplateExpander::Refuse(const Part& part, Placeholder placeholder, std::string_view value, int32 index,
	Refusal* refusal) const
{
	if (refusal != nullptr) {
		const PlaceholderContext& context = fForms[part.form].Context();
		const HidingForm form
			= context.quoting == ShellQuoting::Unknown ? context.hidingForm : HidingForm::TwoByteCharacter;
		*refusal = {form, placeholder, std::string(value), index};
	}
	return false;
}

bool TemplateExpander::AppendLine(std::string& line, std::string_view leafName, int32 index, Refusal* refusal) const
{
	if (fFolderRefused) {
		if (refusal != nullptr) {
			*refusal = *fFolderRefused;
			refusal->index = index;
		}
		return false;
	}
	const size_t start = line.size();
	for (const Part& part : fParts) {
		switch (part.piece) {
			case Piece::Text:
				line.append(fText, part.start, part.length);
				break;
			case Piece::UnquotedLeafAtWordStart: {
				// A "-", a lowercase letter (a reserved word?) or nothing
				// first: the form decides.
				const char first = leafName.empty() ? '-' : leafName[0];
				if (first == '-' || (first >= 'a' && first <= 'z')) {
					fForms[part.form].Append(line, leafName);
					break;
				}
				AppendEscapedForShell(line, leafName);
				break;
			}
			case Piece::UnquotedLeaf:
				AppendEscapedForShell(line, leafName);
				break;
			case Piece::Leaf:
				if (!fForms[part.form].Append(line, leafName)) {
					line.resize(start);
					return Refuse(part, Placeholder::Name, leafName, index, refusal);
				}
				break;
			case Piece::Index:
			case Piece::FormedIndex: {
				char digits[16];
				auto result = std::to_chars(digits, digits + sizeof digits, index);
				const std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
				if (part.piece == Piece::Index) {
					line.append(text);
				} else if (!fForms[part.form].Append(line, text)) {
					line.resize(start);
					return Refuse(part, Placeholder::Index, text, index, refusal);
				}
				break;
			}
		}
	}
	return true;
}

std::optional<std::string> ExpandTemplate(std::string_view tmpl, std::string_view folderPath,
	std::string_view leafName, int32 index, Refusal* refusal)
{
	std::string line;
	if (!TemplateExpander(tmpl, folderPath).AppendLine(line, leafName, index, refusal))
		return std::nullopt;
	return line;
}
