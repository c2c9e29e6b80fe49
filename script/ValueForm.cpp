#include "ValueForm.h"

#include "TemplateExpansion.h"

namespace {

bool IsSpecialInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

void AppendDoubleQuoted(std::string& out, std::string_view value)
{
	size_t runStart = 0;
	for (size_t i = 0; i < value.size(); i++) {
		if (!IsSpecialInDoubleQuotes(value[i]))
			continue;
		out.append(value, runStart, i - runStart);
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
		if (value[i] != '\'')
			continue;
		out.append(value, runStart, i - runStart);
		out += "'\\''";
		runStart = i + 1;
	}
	out.append(value, runStart);
}

// A line feed would end the comment, and the rest of the value would run.
void AppendInComment(std::string& out, std::string_view value)
{
	const size_t start = out.size();
	out += value;
	for (size_t i = start; i < out.size(); i++) {
		if (out[i] == '\n')
			out[i] = ' ';
	}
}

}	// namespace

ValueForm::ValueForm(const PlaceholderContext& context, bool dashGetsPrefix)
	:
	fQuoting(context.quoting),
	fBeginsWord(context.beginsWord),
	fPrefixDash(dashGetsPrefix && context.beginsWord),
	fBackquotes(context.backquotes),
	fDoubleQuotedLayers(context.doubleQuotedLayers),
	fBackslashedLayers(context.backslashedLayers)
{
}

void ValueForm::Append(std::string& out, std::string_view value) const
{
	const size_t start = out.size();
	AppendInContext(out, value);
	for (int layer = fBackquotes - 1; layer >= 0; layer--)
		EscapeForLayer(out, start, layer);
}

void ValueForm::AppendInContext(std::string& out, std::string_view value) const
{
	// In a comment, or after a backslash in double quotes, a placeholder
	// begins no word, so only the other forms get it.
	const bool prefixed = fPrefixDash && !value.empty() && value[0] == '-';
	if (prefixed)
		out += "./";
	switch (fQuoting) {
		case ShellQuoting::AsBefore:
			AppendEscapedForShell(out, value);
			break;
		case ShellQuoting::Unquoted:
			if (value.empty() && fBeginsWord)
				out += "''";
			AppendEscapedForShell(out, value);
			break;
		case ShellQuoting::AfterBackslash:
			// The template's backslash escapes the first byte written.
			if (prefixed) {
				AppendEscapedForShell(out, value);
			} else if (value.empty() || value[0] == '\n') {
				// Nothing may follow it as it stands: the backslash and a
				// line feed make a line continuation, which reads as nothing.
				out += '\n';
				if (value.empty() && fBeginsWord)
					out += "''";
				AppendEscapedForShell(out, value);
			} else {
				out += value[0];
				AppendEscapedForShell(out, value.substr(1));
			}
			break;
		case ShellQuoting::DoubleQuoted:
			AppendDoubleQuoted(out, value);
			break;
		case ShellQuoting::AfterBackslashInDoubleQuotes:
			// The template's backslash is a character unless the value's
			// first byte is one it escapes; then it needs a partner. So does
			// byte 1: bash, which marks quoted bytes with it, reads a lone
			// backslash before 1 and 0x7f as a backslash and two 1s.
			if (value.empty() || IsSpecialInDoubleQuotes(value[0]) || value[0] == '\n' || value[0] == '\x01')
				out += '\\';
			AppendDoubleQuoted(out, value);
			break;
		case ShellQuoting::SingleQuoted:
			AppendSingleQuoted(out, value);
			break;
		case ShellQuoting::Comment:
			AppendInComment(out, value);
			break;
	}
}

// A layer of backquotes takes one backslash off \\, ` and $ (and off " when
// it began inside double quotes) before the text within is read, so each
// of them gets one. A backslash that the layer leaves before the value, as
// it stood before a placeholder, must not take the value's first byte: it
// gets a partner when that byte is one the layer unescapes, or when there
// is none and the template's next byte follows.
void ValueForm::EscapeForLayer(std::string& out, size_t from, int layer) const
{
	const bool inDoubleQuotes = (fDoubleQuotedLayers >> layer) & 1u;
	auto unescaped = [inDoubleQuotes](char c) {
		return c == '\\' || c == '`' || c == '$' || (inDoubleQuotes && c == '"');
	};
	const bool partner = ((fBackslashedLayers >> layer) & 1u) && (out.size() == from || unescaped(out[from]));
	size_t added = partner ? 1 : 0;
	for (size_t i = from; i < out.size(); i++)
		added += unescaped(out[i]) ? 1 : 0;
	if (added == 0)
		return;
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
}
