/*
 * Fills a template in by two routes that share the same forms. TemplateExpander reads the template
 * once: Parse cuts it into parts, with the folder already written into fText, and AppendLine joins
 * the parts for each entry. ExpandTemplate makes a single line straight from the lexer's
 * placeholders. Both pick a Piece with LeafPiece or IndexPiece and write through AppendValue. A
 * folder that no form holds is reported ahead of a refused name or number on either route.
 */
#include "TemplateExpansion.h"

#include <charconv>
#include <utility>

namespace {

// Doubling the backslash keeps the result unambiguous: a line feed shows as \x0a, while a name
// that really holds those four characters shows as \\x0a.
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

// What is said of a value that no form can hold where it stands: in a
// place the lexer could not follow, the form it names that hides it;
// elsewhere only a byte from 0x80 up before one that a backquote layer
// escapes can make it so.
Refusal RefusalOf(const PlaceholderContext& context, Placeholder placeholder, std::string_view value, int32 index)
{
	const HidingForm form
		= context.quoting == ShellQuoting::Unknown ? context.hidingForm : HidingForm::TwoByteCharacter;
	return {form, placeholder, std::string(value), index};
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
	// With k placeholders there are at most k parts for values and k + 1 runs of text. "cp %F
	// %P/%N" reserves 7 and uses 4, since the folder joins the text around it.
	fParts.reserve(2 * lexer.Placeholders().size() + 1);
	fText.reserve(tmpl.size());
	size_t textStart = 0;
	// Closes the run of text begun at textStart; an empty run makes no part. Parts keep offsets
	// rather than pointers because fText may move as folders are added.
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
	// The reference points into folders, which a later call may reallocate, so it has to be used
	// before the next call.
	auto writtenFolder = [&](const PlaceholderContext& context) -> const std::string& {
		const ValueForm form(context, false);
		for (const auto& [known, written] : folders) {
			if (known == form)
				return written;
		}
		std::string written;
		// Only the first refusal is kept, and parsing goes on. What Append left in written does no
		// harm, as AppendLine then makes no line at all. The index 0 is replaced there by the
		// entry's own.
		if (!form.Append(written, folderPath) && !fFolderRefused)
			fFolderRefused = RefusalOf(context, Placeholder::Folder, folderPath, 0);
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
				const ValueForm form(context, true);
				// One form that may refuse is enough: WriteLines reads this flag before its first
				// write and then holds back the whole script until every line is made.
				fMayRefuse = fMayRefuse || form.MayRefuse();
				fParts.push_back({LeafPiece(context), addForm(form), 0, 0});
				break;
			}
			case Placeholder::Index: {
				endText();
				const Piece piece = IndexPiece(context);
				const ValueForm form(context, false);
				fMayRefuse = fMayRefuse || form.MayRefuse();
				// A plain Index has no form, and its 0 must not be looked up: fForms may be empty.
				// AppendLine writes such a part before it reaches fForms.
				fParts.push_back({piece, piece == Piece::Index ? 0 : addForm(form), 0, 0});
				break;
			}
		}
	}
	// Copies the rest after the last placeholder, or the whole template when there is none.
	fText.append(tmpl, copied);
	endText();
	fMayRefuse = fMayRefuse || fFolderRefused.has_value();
}

TemplateExpander::Piece TemplateExpander::LeafPiece(const PlaceholderContext& context)
{
	// The inline pieces serve only places where plain backslash escaping is enough; any of these
	// conditions sends the name to its ValueForm instead.
	if (context.quoting != ShellQuoting::Unquoted || context.backquotes != 0 || context.afterName
		|| context.quoteFirstByte || context.nextMayTrail)
		return Piece::Leaf;
	if (context.beginsWord)
		return Piece::UnquotedLeafAtWordStart;
	return context.bareWord ? Piece::Leaf : Piece::UnquotedLeaf;
}

TemplateExpander::Piece TemplateExpander::IndexPiece(const PlaceholderContext& context)
{
	// Unlike a name, a number needs no escaping between quotes or in backquotes, so those are not
	// asked about here.
	const bool plain = context.quoting != ShellQuoting::Unknown && !context.afterName && !context.quoteFirstByte;
	return plain ? Piece::Index : Piece::FormedIndex;
}

bool TemplateExpander::AppendValue(std::string& line, Piece piece, const ValueForm& form, std::string_view value)
{
	switch (piece) {
		case Piece::UnquotedLeafAtWordStart: {
			// A "-", nothing, or what might be a reserved word: the form
			// decides.
			const char first = value.empty() ? '-' : value[0];
			if (first == '-' || (first >= 'a' && first <= 'z' && MayBeReservedWord("", value, true)))
				return form.Append(line, value);
			AppendEscapedForShell(line, value);
			return true;
		}
		case Piece::UnquotedLeaf:
			AppendEscapedForShell(line, value);
			return true;
		case Piece::Index:
			line.append(value);
			return true;
		case Piece::Leaf:
		case Piece::FormedIndex:
			return form.Append(line, value);
		case Piece::Text:
			break;
	}
	return true;
}

bool TemplateExpander::Refuse(const Part& part, Placeholder placeholder, std::string_view value, int32 index,
	Refusal* refusal) const
{
	// Only pieces written through a form can fail, so part.form is a real index here.
	if (refusal != nullptr)
		*refusal = RefusalOf(fForms[part.form].Context(), placeholder, value, index);
	return false;
}

bool TemplateExpander::AppendLine(std::string& line, std::string_view leafName, int32 index, Refusal* refusal) const
{
	// Comes before anything is appended, so line needs no restoring. The stored refusal is shared
	// by all lines and gets this entry's number in the caller's copy.
	if (fFolderRefused) {
		if (refusal != nullptr) {
			*refusal = *fFolderRefused;
			refusal->index = index;
		}
		return false;
	}
	// The caller's buffer may already hold earlier lines; a refusal cuts back to this point and
	// leaves them whole.
	const size_t start = line.size();
	// The number is written out only where a line needs it.
	char digits[16];
	std::string_view number;
	for (const Part& part : fParts) {
		if (part.piece == Piece::Text) {
			line.append(fText, part.start, part.length);
			continue;
		}
		// An int32 takes at most 11 characters, sign included, so 16 suffice. Once written, number
		// stays filled for the other parts of this line.
		if (number.empty() && (part.piece == Piece::Index || part.piece == Piece::FormedIndex))
			number = std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits));
		if (part.piece == Piece::Index) {
			line.append(number);
			continue;
		}
		const bool leaf = part.piece != Piece::FormedIndex;
		if (!AppendValue(line, part.piece, fForms[part.form], leaf ? leafName : number)) {
			line.resize(start);
			return Refuse(part, leaf ? Placeholder::Name : Placeholder::Index, leaf ? leafName : number, index, refusal);
		}
	}
	return true;
}

std::optional<std::string> ExpandTemplate(std::string_view tmpl, std::string_view folderPath,
	std::string_view leafName, int32 index, Refusal* refusal)
{
	// Written straight into the line as the template is read, with no
	// parts kept for other lines; the same forms as AppendLine's.
	using Piece = TemplateExpander::Piece;
	const TemplateLexer lexer(tmpl);
	const std::vector<TemplatePlaceholder>& placeholders = lexer.Placeholders();
	char digits[16];
	const std::string_view number(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits));
	auto valueOf = [&](Placeholder placeholder) {
		switch (placeholder) {
			case Placeholder::Folder: return folderPath;
			case Placeholder::Name: return leafName;
			case Placeholder::Index: return number;
		}
		return std::string_view();
	};
	auto refuse = [&](const TemplatePlaceholder& placeholder) {
		// The refusal takes its own copy of the value, since a number lies in the local digits and
		// would not outlive the call.
		if (refusal != nullptr)
			*refusal = RefusalOf(placeholder.context, placeholder.placeholder, valueOf(placeholder.placeholder), index);
		return std::nullopt;
	};
	size_t bytes = tmpl.size();
	for (const TemplatePlaceholder& placeholder : placeholders)
		bytes += valueOf(placeholder.placeholder).size();
	std::string line;
	// A guess that saves reallocations, with an eighth and 8 bytes to spare for escapes: "rm %F"
	// with "a.jpg" counts 10 and reserves 19. A longer line still grows.
	line.reserve(bytes + bytes / 8 + 8);
	// A folder is often written many times in one form: once is enough.
	std::optional<ValueForm> folderForm;
	std::string folderWritten;
	size_t copied = 0;
	for (size_t k = 0; k < placeholders.size(); k++) {
		const TemplatePlaceholder& placeholder = placeholders[k];
		line.append(tmpl, copied, placeholder.offset - copied);
		copied = placeholder.offset + 2;
		const PlaceholderContext& context = placeholder.context;
		if (placeholder.placeholder == Placeholder::Folder) {
			const ValueForm form(context, false);
			// An unset folderForm differs from every form, so the first folder is always written.
			// Only the latest form is remembered; a template that alternates between two writes
			// the folder anew each time.
			if (folderForm != form) {
				folderWritten.clear();
				if (!form.Append(folderWritten, folderPath))
					return refuse(placeholder);
				folderForm = form;
			}
			line += folderWritten;
			continue;
		}
		const bool leaf = placeholder.placeholder == Placeholder::Name;
		const Piece piece = leaf ? TemplateExpander::LeafPiece(context) : TemplateExpander::IndexPiece(context);
		if (piece == Piece::Index) {
			line.append(number);
			continue;
		}
		if (TemplateExpander::AppendValue(line, piece, ValueForm(context, leaf), leaf ? leafName : number))
			continue;
		// A folder that no form holds is told first, wherever it stands.
		std::string scratch;
		// Gives the same refusal as AppendLine, where Parse has tried every folder before any
		// name. Folders before k were already accepted, so the search starts after it; scratch is
		// thrown away.
		for (size_t later = k + 1; later < placeholders.size(); later++) {
			if (placeholders[later].placeholder == Placeholder::Folder
				&& !ValueForm(placeholders[later].context, false).Append(scratch, folderPath))
				return refuse(placeholders[later]);
		}
		return refuse(placeholder);
	}
	line.append(tmpl, copied);
	return line;
}
