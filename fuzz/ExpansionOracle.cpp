#include "ExpansionOracle.h"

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

bool IsPlaceholderLetter(char c)
{
	return c == 'P' || c == 'p' || c == 'F' || c == 'f' || c == 'N' || c == 'n';
}

bool IsPlaceholderAt(std::string_view tmpl, size_t i)
{
	return tmpl[i] == '%' && i + 1 < tmpl.size() && IsPlaceholderLetter(tmpl[i + 1]);
}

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

std::string CheckLine(std::string_view tmpl, std::string_view folder, std::string_view leaf, int32_t index,
	std::string_view line)
{
	size_t j = 0;
	for (size_t i = 0; i < tmpl.size();) {
		if (!IsPlaceholderAt(tmpl, i)) {
			if (j >= line.size() || line[j] != tmpl[i])
				return At("template byte " + std::to_string(i) + " not copied", j);
			i++;
			j++;
			continue;
		}
		const char letter = tmpl[i + 1];
		if (letter == 'N' || letter == 'n') {
			const std::string digits = Decimal(index);
			if (line.substr(j, digits.size()) != digits)
				return At("%N is not " + digits, j);
			j += digits.size();
		} else {
			const bool isLeaf = letter == 'F' || letter == 'f';
			const std::string_view value = isLeaf ? leaf : folder;
			if (isLeaf && !leaf.empty() && leaf[0] == '-' && StartsWord(tmpl, i)) {
				if (line.substr(j, 2) != "./")
					return At("no \"./\" before a leaf that starts a word with \"-\"", j);
				j += 2;
			}
			size_t consumed = 0;
			std::string error;
			const std::string decoded = DecodeValue(line.substr(j), value.size(), &consumed, &error);
			if (!error.empty())
				return At(std::string(isLeaf ? "%F: " : "%P: ") + error, j + consumed);
			if (decoded != value) {
				return At(std::string(isLeaf ? "%F" : "%P") + " reads back as \"" + Printable(decoded)
					+ "\", not \"" + Printable(value) + "\"", j);
			}
			j += consumed;
		}
		i += 2;
	}
	if (j != line.size())
		return At("bytes left over after the template's last", j);
	return {};
}

std::string CheckEscaped(std::string_view value, std::string_view escaped)
{
	if (escaped.size() > 3 * value.size())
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
			continue;
		}
		const char letter = tmpl[++i];
		if (letter == 'N' || letter == 'n')
			bound += 10;
		else if (letter == 'P' || letter == 'p')
			bound += 3 * folderLength;
		else
			bound += 3 * leafLength + 2;
	}
	return bound;
}

}	// namespace oracle
