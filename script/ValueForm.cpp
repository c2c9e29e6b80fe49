#include "ValueForm.h"

#include "ShellEscape.h"

namespace {

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsNameByte(char c)
{
	return IsLower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsSpecialInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }
// What a layer of backquotes may take a backslash off.
bool IsSpecialInBackquotes(char c) { return IsSpecialInDoubleQuotes(c); }

// The bytes that no shell reads specially, unquoted or quoted, anywhere
// in a word: a value of these alone reads as itself wherever it stands.
bool IsInert(char c)
{
	return IsNameByte(c) || c == '.' || c == ',' || c == '+' || c == '@' || c == ':' || c == '/' || c == '-'
		|| IsHigh(c);
}

// Reserved words of the shells that may be /bin/sh, zsh's included.
constexpr std::string_view kReservedWords[] = {
	"case", "coproc", "declare", "do", "done", "elif", "else", "end", "esac", "export", "fi", "float", "for",
	"foreach", "function", "if", "in", "integer", "local", "nocorrect", "readonly", "repeat", "select", "then",
	"time", "typeset", "until", "while",
};

void AppendDoubleQuoted(std::string& out, std::string_view value)
{
	size_t runStart = 0;
	for (size_t i = 0; i < value.size(); i++) {
		if (!IsSpecialInDoubleQuotes(value[i]))
			continue;
		out.append(value, runStart, i - runStart);
		if (!out.empty() && IsHigh(out.back()))
			out += "\"\"";
		out += '\\';
		out += value[i];
		runStart = i + 1;
	}
	out.append(value, runStart);
}

void AppendSingleQuoted(std::string& out, std::string_view value)
{
	size_t runStart = 0;
	for (size_t i = 0; i < value.size(); i++) {
		const bool afterHigh = i > 0 && IsHigh(value[i - 1]) && IsSpecialInBackquotes(value[i]);
		if (value[i] != '\'' && !afterHigh)
			continue;
		out.append(value, runStart, i - runStart);
		if (value[i] == '\'') {
			out += "'\\''";
			runStart = i + 1;
		} else {
			out += "''";
			runStart = i;
		}
	}
	out.append(value, runStart);
}

// A line feed would end the comment, and the rest of the value would run;
// a byte from 0x80 up could take the backslash or backquote after it into
// one character, so a blank goes between.
void AppendInComment(std::string& out, std::string_view value)
{
	for (size_t i = 0; i < value.size(); i++) {
		const char c = value[i];
		if (i > 0 && IsHigh(value[i - 1]) && !IsHigh(c)
			&& (static_cast<unsigned char>(c) >= 0x40 || IsSpecialInBackquotes(c)))
			out += ' ';
		out += c == '\n' ? ' ' : c;
	}
	if (!value.empty() && IsHigh(value.back()))
		out += ' ';
}

}	// namespace

bool MayBeReservedWord(std::string_view prefix, std::string_view value, bool continued)
{
	if (value.empty() || !IsLower(value[0]) || prefix.size() + value.size() > 9)
		return false;
	for (char c : value) {
		if (!IsLower(c))
			return false;
	}
	for (std::string_view word : kReservedWords) {
		const size_t length = prefix.size() + value.size();
		if ((continued ? word.size() >= length : word.size() == length) && word.substr(0, prefix.size()) == prefix
			&& word.substr(prefix.size(), value.size()) == value)
			return true;
	}
	return false;
}

ValueForm::ValueForm(const PlaceholderContext& context, bool dashGetsPrefix)
	:
	fContext(context),
	fPrefixDash(dashGetsPrefix && context.beginsWord && context.quoting != ShellQuoting::Unknown)
{
}

// Whether what follows in the template could, taken into one character
// with the value's last byte, change the reading: another value, a
// backslash or backquote, or unquoted a byte that means something there.
bool ValueForm::NextMayJoin() const
{
	const char next = fContext.nextByte;
	if (next == '\0')
		return fContext.nextMayTrail;
	if (next == '\\' || next == '`')
		return true;
	const bool unquoted = fContext.quoting == ShellQuoting::Unquoted || fContext.quoting == ShellQuoting::AfterBackslash;
	return unquoted && std::string_view("{}|[]^~").find(next) != std::string_view::npos;
}

// Whether the template's letters or another value may go on with the word.
bool ValueForm::Continued() const
{
	const char next = fContext.nextByte;
	return (next == '\0' && fContext.nextMayTrail) || (next >= 'a' && next <= 'z');
}

bool ValueForm::MayRefuse() const
{
	// In backquotes a byte from 0x80 up may stand before a byte the layer
	// puts a backslash before (EscapeForLayer).
	return fContext.quoting == ShellQuoting::Unknown || fContext.backquotes != 0;
}

bool ValueForm::Append(std::string& out, std::string_view value) const
{
	const size_t start = out.size();
	bool held = AppendInContext(out, value);
	for (int layer = fContext.backquotes - 1; layer >= 0 && held; layer--)
		held = EscapeForLayer(out, start, layer);
	if (!held)
		out.resize(start);
	return held;
}

bool ValueForm::AppendUnknown(std::string& out, std::string_view value) const
{
	if (fContext.hidingForm == HidingForm::AfterDollar || value.empty() || value[0] == '-'
		|| (fContext.afterName && (IsNameByte(value[0]) || IsHigh(value[0]))))
		return false;
	bool digits = true;
	bool name = !(value[0] >= '0' && value[0] <= '9');
	for (char c : value) {
		if (!IsInert(c))
			return false;
		digits = digits && c >= '0' && c <= '9';
		name = name && IsNameByte(c);
	}
	// Even inert bytes make a descriptor number before a redirection, a
	// name before "=", or a reserved word.
	const char next = fContext.nextByte;
	if ((digits && (next == '<' || next == '>')) || (name && next == '=') || MayBeReservedWord("", value, Continued())
		|| (IsHigh(value.back()) && fContext.nextMayTrail))
		return false;
	out += value;
	return true;
}

void ValueForm::AppendUnquoted(std::string& out, std::string_view value, bool prefixed) const
{
	if (value.empty()) {
		if (fContext.beginsWord)
			out += "''";
		return;
	}
	// In GB18030 bash takes some bytes from 0x80 up into a name.
	if (!prefixed && fContext.afterName && (IsNameByte(value[0]) || IsHigh(value[0])))
		out += "''";
	const bool reserved = fContext.bareWord
		&& MayBeReservedWord(std::string_view(fContext.prefix, fContext.prefixLength), value, Continued());
	if (!prefixed && (reserved || fContext.quoteFirstByte) && IsPlainInWords(static_cast<unsigned char>(value[0]))) {
		out += '\\';
		out += value[0];
		value.remove_prefix(1);
	}
	AppendEscapedForShell(out, value);
}

bool ValueForm::AppendInContext(std::string& out, std::string_view value) const
{
	if (fContext.quoting == ShellQuoting::Unknown)
		return AppendUnknown(out, value);
	// In a comment, or after a backslash in double quotes, a placeholder
	// begins no word, so only the other forms get it.
	const bool prefixed = fPrefixDash && !value.empty() && value[0] == '-';
	if (prefixed)
		out += "./";
	const char* pair = "''";	// an empty quote pair where the value ends
	switch (fContext.quoting) {
		case ShellQuoting::Unknown:
			break;
		case ShellQuoting::Unquoted:
			AppendUnquoted(out, value, prefixed);
			break;
		case ShellQuoting::AfterBackslash:
			// The template's backslash escapes the first byte written.
			if (prefixed) {
				AppendEscapedForShell(out, value);
			} else if (value.empty() || value[0] == '\n') {
				// Nothing may follow it as it stands: the backslash and a
				// line feed make a line continuation, which reads as nothing.
				out += '\n';
				if (value.empty() && fContext.beginsWord)
					out += "''";
				AppendEscapedForShell(out, value);
			} else {
				out += value[0];
				AppendEscapedForShell(out, value.substr(1));
			}
			break;
		case ShellQuoting::DoubleQuoted:
			if (!prefixed && fContext.afterName && !value.empty() && (IsNameByte(value[0]) || IsHigh(value[0])))
				out += "\"\"";
			AppendDoubleQuoted(out, value);
			pair = "\"\"";
			break;
		case ShellQuoting::AfterBackslashInDoubleQuotes:
			// The template's backslash is a character unless the value's
			// first byte is one it escapes; then it needs a partner. So do
			// 1 and 0x7f: bash, which marks quoted bytes with them, reads a
			// lone backslash before them as something else.
			if (value.empty() || IsSpecialInDoubleQuotes(value[0]) || value[0] == '\n' || value[0] == '\x01'
				|| value[0] == '\x7f')
				out += '\\';
			AppendDoubleQuoted(out, value);
			pair = "\"\"";
			break;
		case ShellQuoting::SingleQuoted:
			AppendSingleQuoted(out, value);
			break;
		case ShellQuoting::Comment:
			AppendInComment(out, value);
			return true;
	}
	if (!value.empty() && IsHigh(value.back()) && NextMayJoin())
		out += pair;
	return true;
}

// A layer of backquotes takes one backslash off \\, ` and $ (and off " when
// it began inside double quotes) before the text within is read, so each
// of them gets one. A backslash that the layer leaves before the value, as
// it stood before a placeholder, must not take the value's first byte: it
// gets a partner when that byte is one the layer unescapes or a line feed
// (which would make a line continuation), or when there is none and the
// template's next byte follows. False where a backslash would follow a
// byte from 0x80 up, which could take it into one character.
bool ValueForm::EscapeForLayer(std::string& out, size_t from, int layer) const
{
	const bool inDoubleQuotes = (fContext.doubleQuotedLayers >> layer) & 1u;
	auto unescaped = [inDoubleQuotes](char c) {
		return c == '\\' || c == '`' || c == '$' || (inDoubleQuotes && c == '"');
	};
	const bool partner = ((fContext.backslashedLayers >> layer) & 1u)
		&& (out.size() == from || unescaped(out[from]) || out[from] == '\n');
	size_t added = partner ? 1 : 0;
	for (size_t i = from; i < out.size(); i++) {
		if (!unescaped(out[i]))
			continue;
		if (i > from && IsHigh(out[i - 1]))
			return false;
		added++;
	}
	if (added == 0)
		return true;
	// Widen in place from the back, so nothing needs a second buffer.
	size_t read = out.size();
	out.resize(out.size() + added);
	size_t write = out.size();
	while (read > from) {
		const char c = out[--read];
		out[--write] = c;
		if (unescaped(c))
			out[--write] = '\\';
	}
	if (partner)
		out[--write] = '\\';
	return true;
}
