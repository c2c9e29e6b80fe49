#include "ExpansionOracle.h"

#include <vector>

#include "Placeholder.h"
#include "ShellReader.h"

namespace oracle {

namespace {

// What the shell gives a meaning of its own in an unquoted word, somewhere:
// word splitting, operators, expansions, quoting, patterns, bash's brace
// expansion, and the characters that count at a word's start or in an
// assignment. A decoded value may hold none of them unescaped.
bool IsShellSyntax(char c)
{
	switch (c) {
		case ' ': case '\t': case '\n':
		case '|': case '&': case ';': case '<': case '>': case '(': case ')':
		case '$': case '`': case '"': case '*': case '?': case '[':
		case '{': case '}': case '~': case '#': case '=':
			return true;
		default:
			return false;
	}
}

bool IsPlaceholderAt(std::string_view tmpl, size_t i)
{
	return tmpl[i] == '%' && i + 1 < tmpl.size() && PlaceholderFor(tmpl[i + 1]).has_value();
}

bool IsIndexAt(std::string_view tmpl, size_t i) { return PlaceholderFor(tmpl[i + 1]) == Placeholder::Index; }
bool IsLeafAt(std::string_view tmpl, size_t i) { return PlaceholderFor(tmpl[i + 1]) == Placeholder::Name; }

std::string Decimal(int32_t index)
{
	std::string digits;
	uint32_t value = index < 0 ? 0u - static_cast<uint32_t>(index) : static_cast<uint32_t>(index);
	do {
		digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
		value /= 10;
	} while (value != 0);
	if (index < 0)
		digits.insert(digits.begin(), '-');
	return digits;
}

std::string Printable(std::string_view bytes)
{
	std::string text;
	for (unsigned char c : bytes) {
		if (c >= 0x20 && c < 0x7F && c != '\\') {
			text += static_cast<char>(c);
		} else {
			static const char kHex[] = "0123456789abcdef";
			text += "\\x";
			text += kHex[c >> 4];
			text += kHex[c & 15];
		}
	}
	return text;
}

std::string At(const std::string& what, size_t offset)
{
	return what + " at byte " + std::to_string(offset) + " of the line";
}

}	// namespace

std::string DecodeValue(std::string_view text, size_t want, size_t* consumed, std::string* error)
{
	std::string value;
	size_t i = 0;
	while (value.size() < want && i < text.size() && error->empty()) {
		const char c = text[i];
		if (c == '\\') {
			if (i + 1 == text.size()) {
				*error = "a backslash with nothing after it";
				break;
			}
			if (text[i + 1] != '\n')
				value += text[i + 1];
			i += 2;
		} else if (c == '\'') {
			const size_t close = text.find('\'', i + 1);
			if (close == std::string_view::npos) {
				*error = "an apostrophe that is never closed";
				break;
			}
			value.append(text.substr(i + 1, close - i - 1));
			i = close + 1;
		} else if (IsShellSyntax(c)) {
			*error = "unescaped shell syntax '" + Printable(text.substr(i, 1)) + "'";
		} else {
			value += c;
			i++;
		}
	}
	*consumed = i;
	return value;
}

// True when the shell word holding the placeholder at `at` has no
// character yet: quotes and a backslash make none themselves.
bool StartsWord(std::string_view tmpl, size_t at)
{
	enum { kNone, kSingle, kDouble } quote = kNone;
	bool escaped = false;
	bool hasCharacter = false;
	for (size_t i = 0; i < at && i < tmpl.size(); i++) {
		if (IsPlaceholderAt(tmpl, i)) {
			// Whatever it inserts is part of the word.
			hasCharacter = true;
			escaped = false;
			i++;
			continue;
		}
		const char c = tmpl[i];
		if (escaped) {
			escaped = false;
			hasCharacter = true;
			continue;
		}
		switch (quote) {
			case kSingle:
				if (c == '\'')
					quote = kNone;
				else
					hasCharacter = true;
				break;
			case kDouble:
				if (c == '"') {
					quote = kNone;
				} else {
					// A backslash here is a character unless it escapes.
					hasCharacter = true;
					escaped = c == '\\';
				}
				break;
			case kNone:
				if (c == ' ' || c == '\t')
					hasCharacter = false;
				else if (c == '\\')
					escaped = true;
				else if (c == '\'')
					quote = kSingle;
				else if (c == '"')
					quote = kDouble;
				else
					hasCharacter = true;
				break;
		}
	}
	return !hasCharacter;
}

namespace {

constexpr int kFolder = 0;
constexpr int kLeaf = 1;
constexpr int kIndex = 2;
constexpr size_t kIndexDigits = 10;	// 2147483647

// The template as the reader takes it: %P, %F and %N are values to come
// (%N's digits, too, could make a descriptor number or continue a name).
std::vector<Symbol> TemplateSymbols(std::string_view tmpl)
{
	std::vector<Symbol> symbols;
	for (size_t i = 0; i < tmpl.size(); i++) {
		if (!IsPlaceholderAt(tmpl, i)) {
			symbols.push_back({tmpl[i], -1});
			continue;
		}
		symbols.push_back({'%', IsIndexAt(tmpl, i) ? kIndex : IsLeafAt(tmpl, i) ? kLeaf : kFolder});
		i++;
	}
	return symbols;
}

std::vector<Symbol> LineSymbols(std::string_view line)
{
	std::vector<Symbol> symbols;
	symbols.reserve(line.size());
	for (char c : line)
		symbols.push_back({c, -1});
	return symbols;
}

// The template's own bytes, with %N's digits, must appear in the line in
// order, with only the values' text between them.
std::string CheckCopied(std::string_view tmpl, std::string_view line)
{
	std::vector<std::string> pieces(1);
	for (size_t i = 0; i < tmpl.size(); i++) {
		if (!IsPlaceholderAt(tmpl, i)) {
			pieces.back() += tmpl[i];
			continue;
		}
		i++;
		pieces.emplace_back();
	}
	if (line.substr(0, pieces.front().size()) != pieces.front())
		return At("the template's first bytes not copied", 0);
	if (pieces.size() == 1)
		return line.size() == pieces.front().size() ? "" : At("bytes left over after the template's last", 0);
	size_t at = pieces.front().size();
	for (size_t k = 1; k + 1 < pieces.size(); k++) {
		const size_t found = line.find(pieces[k], at);
		if (found == std::string_view::npos)
			return At("the template's bytes \"" + Printable(pieces[k]) + "\" not copied", at);
		at = found + pieces[k].size();
	}
	const std::string& last = pieces.back();
	if (line.size() < at + last.size() || line.substr(line.size() - last.size()) != last)
		return At("the template's last bytes \"" + Printable(last) + "\" not copied", at);
	return {};
}

// A value's byte that the shell would give a meaning of its own, were it
// left unquoted in a word.
bool IsActive(char c)
{
	switch (c) {
		case '*': case '?': case '[': case '~': case '{': case '}': case '=': case '#': case '$':
			return true;
		default:
			return false;
	}
}

// The template's reading with each value's text in place. Where the
// expansion does not follow the template (asIs, one per value), a value
// goes in as it is, so also in a comment.
std::vector<Token> Expected(const std::vector<Token>& tokens, std::string_view folder, std::string_view leaf,
	const std::string& digits, const std::vector<bool>& asIs, std::vector<bool>* fromValue)
{
	std::vector<Token> expected;
	size_t values = 0;
	for (size_t i = 0; i < tokens.size(); i++) {
		const Token& token = tokens[i];
		if (token.piece != Piece::Value) {
			expected.push_back(token);
			fromValue->push_back(false);
			continue;
		}
		const bool unchanged = values < asIs.size() && asIs[values];
		values++;
		std::string text(token.value == kLeaf ? leaf : token.value == kFolder ? folder : digits);
		if (token.value == kLeaf && !leaf.empty() && leaf[0] == '-' && i > 0 && tokens[i - 1].piece == Piece::WordStart)
			text = "./" + text;
		if (token.place == Place::Comment && !unchanged) {
			// A line feed is a blank; so is what comes between a byte from
			// 0x80 up and a byte that a two-byte character could take
			// (\, `, $, " or one from 0x40 up), and after such a byte last.
			std::string blanked;
			for (size_t k = 0; k < text.size(); k++) {
				const unsigned char c = static_cast<unsigned char>(text[k]);
				if (k > 0 && static_cast<unsigned char>(text[k - 1]) >= 0x80 && c < 0x80
					&& (c >= 0x40 || c == '\\' || c == '`' || c == '$' || c == '"'))
					blanked += ' ';
				blanked += c == '\n' ? ' ' : static_cast<char>(c);
			}
			if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0x80)
				blanked += ' ';
			text = blanked;
		}
		for (char c : text) {
			expected.push_back({Piece::Char, c, true});
			fromValue->push_back(true);
		}
	}
	return expected;
}

const char* PieceName(Piece piece)
{
	switch (piece) {
		case Piece::Char: return "a byte";
		case Piece::WordStart: return "a word's start";
		case Piece::WordEnd: return "a word's end";
		case Piece::Blank: return "a blank";
		case Piece::Operator: return "an operator";
		case Piece::CommentStart: return "a comment";
		case Piece::CommentEnd: return "a comment's end";
		case Piece::SubstitutionStart: return "$(";
		case Piece::SubstitutionEnd: return "the ) of $(";
		case Piece::BackquotesStart: return "a backquote";
		case Piece::BackquotesEnd: return "a closing backquote";
		case Piece::ArithmeticStart: return "$((";
		case Piece::ArithmeticEnd: return "))";
		case Piece::ParameterStart: return "${";
		case Piece::ParameterEnd: return "}";
		case Piece::Value: return "a value";
	}
	return "?";
}

std::string Describe(const Token& token)
{
	std::string text = PieceName(token.piece);
	if (token.piece == Piece::Char || token.piece == Piece::Blank || token.piece == Piece::Operator) {
		text += " '" + Printable(std::string_view(&token.byte, 1)) + "'";
		if (token.piece == Piece::Char)
			text += token.quoted ? " quoted" : " unquoted";
	}
	return text;
}

std::string Compare(const std::vector<Token>& got, const std::vector<Token>& expected, const std::vector<bool>& fromValue)
{
	for (size_t i = 0; i < got.size() || i < expected.size(); i++) {
		if (i == got.size())
			return "the line's reading ends where the template's has " + Describe(expected[i]);
		if (i == expected.size())
			return "the line's reading goes on with " + Describe(got[i]);
		const Token& a = got[i];
		const Token& b = expected[i];
		bool same = a.piece == b.piece && a.byte == b.byte;
		if (same && a.piece == Piece::Char)
			same = fromValue[i] ? a.quoted || !IsActive(a.byte) : a.quoted == b.quoted;
		if (!same) {
			return "the line reads as " + Describe(a) + " where the template gives " + Describe(b)
				+ (fromValue[i] ? " of a value" : "") + " (item " + std::to_string(i) + ")";
		}
	}
	return {};
}

}	// namespace

std::string CheckLine(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	std::string_view line)
{
	// Where this reader does not follow the template, only the copying is
	// judged here; the shells themselves judge the rest (the generated
	// templates' test).
	const Reading reading = ReadShell(TemplateSymbols(tmpl), true);
	if (std::string why = CheckCopied(tmpl, line); !why.empty() || !reading.unread.empty())
		return why;
	const Reading lineReading = ReadShell(LineSymbols(line), false);
	if (!lineReading.unread.empty())
		return "the line is not read as its template is: " + lineReading.unread;
	// The lexer's verdict only says which form the expansion chose; that
	// the form reads back as the value is judged here all the same.
	std::vector<bool> asIs;
	const TemplateLexer lexer(tmpl);
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders())
		asIs.push_back(placeholder.context.quoting == ShellQuoting::Unknown);
	std::vector<bool> fromValue;
	const std::vector<Token> expected = Expected(reading.tokens, folder, leaf, Decimal(index), asIs, &fromValue);
	return Compare(lineReading.tokens, expected, fromValue);
}

std::string CheckRefusal(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	const Refusal& refusal)
{
	const std::string digits = Decimal(index);
	std::string_view value;
	switch (refusal.placeholder) {
		case Placeholder::Folder: value = folder; break;
		case Placeholder::Name: value = leaf; break;
		case Placeholder::Index: value = digits; break;
	}
	if (refusal.value != value)
		return "the refusal names \"" + Printable(refusal.value) + "\", not \"" + Printable(value) + "\"";
	bool high = false;
	for (char c : value)
		high = high || static_cast<unsigned char>(c) >= 0x80;
	bool unsafe = false;
	bool afterName = false;
	const TemplateLexer lexer(tmpl);
	for (const TemplatePlaceholder& placeholder : lexer.Placeholders()) {
		const PlaceholderContext& context = placeholder.context;
		if (placeholder.placeholder != refusal.placeholder)
			continue;
		unsafe = unsafe || context.quoting == ShellQuoting::Unknown || (high && context.backquotes != 0);
		afterName = afterName || (context.quoting == ShellQuoting::Unknown && context.afterName);
	}
	if (!unsafe)
		return "refused, but the lexer follows every place of that value";
	if (refusal.form == HidingForm::AfterDollar)
		return {};
	// After $name, a first byte that could continue the name.
	const unsigned char first = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
	if (afterName && (first >= 0x80 || first == '_' || (first >= '0' && first <= '9') || (first >= 'a' && first <= 'z')
						 || (first >= 'A' && first <= 'Z')))
		return {};
	bool inert = !value.empty() && value[0] != '-';
	bool letters = true;
	bool name = true;
	for (char c : value) {
		const bool lower = c >= 'a' && c <= 'z';
		const bool nameByte = lower || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		inert = inert && (nameByte || std::string_view(".,+@:/-").find(c) != std::string_view::npos);
		letters = letters && lower;
		name = name && nameByte;
	}
	if (inert && !name && !letters)
		return "refused \"" + Printable(value) + "\", which reads as itself anywhere";
	return {};
}

std::string CheckEscaped(std::string_view value, std::string_view escaped)
{
	if (escaped.size() > 4 * value.size() + 2)
		return "escaped form of " + std::to_string(escaped.size()) + " bytes for " + std::to_string(value.size());
	size_t consumed = 0;
	std::string error;
	const std::string decoded = DecodeValue(escaped, value.size(), &consumed, &error);
	if (!error.empty())
		return error + " at byte " + std::to_string(consumed);
	if (decoded != value)
		return "reads back as \"" + Printable(decoded) + "\", not \"" + Printable(value) + "\"";
	if (consumed != escaped.size())
		return "bytes left over at byte " + std::to_string(consumed);
	return {};
}

size_t LineBound(std::string_view tmpl, size_t folderLength, size_t leafLength)
{
	size_t bound = 0;
	for (size_t i = 0; i < tmpl.size(); i++) {
		if (!IsPlaceholderAt(tmpl, i)) {
			bound++;
		} else {
			i++;	// each value is bounded below
		}
	}
	const Reading reading = ReadShell(TemplateSymbols(tmpl), true);
	if (!reading.unread.empty()) {
		// The expansion may follow what this reader does not: any value
		// may stand in any place, up to four backquote layers deep.
		for (size_t i = 0; i + 1 < tmpl.size(); i++) {
			if (!IsPlaceholderAt(tmpl, i))
				continue;
			const size_t n = IsLeafAt(tmpl, i) ? leafLength : IsIndexAt(tmpl, i) ? kIndexDigits : folderLength;
			bound += ((4 * n + 3 + 1) << 4) - 1;
			i++;
		}
		return bound;
	}
	for (const Token& token : reading.tokens) {
		if (token.piece != Piece::Value)
			continue;
		const size_t n = token.value == kLeaf ? leafLength : token.value == kFolder ? folderLength : kIndexDigits;
		size_t most = 0;
		switch (token.place) {
			case Place::Unquoted: most = 4 * n + 2; break;
			case Place::AfterBackslash: most = 4 * n + 3; break;
			// A special byte after one from 0x80 up also gets "" before its
			// backslash: two bytes of value may take five.
			case Place::DoubleQuoted: most = 3 * n + 2; break;
			case Place::AfterBackslashInDoubleQuotes: most = 3 * n + 1; break;
			case Place::SingleQuoted: most = 4 * n + 2; break;
			case Place::Comment: most = 2 * n + 1; break;
		}
		// Each layer doubles the form and may add a backslash before it.
		bound += ((most + 1) << token.layers) - 1;
	}
	return bound;
}

}	// namespace oracle
