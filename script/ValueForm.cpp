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
	fPrefixDash(dashGetsPrefix && context.beginsWord)
{
	// Each layer of backquotes takes one backslash off \, ` and $ (and off
	// " inside double quotes) before the layer within reads the text, so
	// going outwards every backslash doubles and the byte gets one more.
	unsigned escapes = 0;
	unsigned quoteEscapes = 0;
	for (int layer = context.backquotes - 1; layer >= 0; layer--) {
		escapes = 2 * escapes + 1;
		quoteEscapes = 2 * quoteEscapes + ((context.doubleQuotedLayers >> layer) & 1u);
	}
	fEscapes = static_cast<uint8>(escapes);
	fQuoteEscapes = static_cast<uint8>(quoteEscapes);
}

void ValueForm::Append(std::string& out, std::string_view value) const
{
	const size_t start = out.size();
	AppendInContext(out, value);
	if (fEscapes != 0)
		AddBackquoteEscapes(out, start);
}

void ValueForm::AppendInContext(std::string& out, std::string_view value) const
{
	switch (fQuoting) {
		case ShellQuoting::AsBefore:
			if (Prefixed(value))
				out += "./";
			AppendEscapedForShell(out, value);
			break;
		case ShellQuoting::Unquoted:
			if (value.empty() && fBeginsWord)
				out += "''";
			if (Prefixed(value))
				out += "./";
			AppendEscapedForShell(out, value);
			break;
		case ShellQuoting::AfterBackslash:
			// The template's backslash escapes the first byte written.
			if (Prefixed(value)) {
				out += "./";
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
			if (Prefixed(value))
				out += "./";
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
			if (Prefixed(value))
				out += "./";
			AppendSingleQuoted(out, value);
			break;
		case ShellQuoting::Comment:
			AppendInComment(out, value);
			break;
	}
}

void ValueForm::AddBackquoteEscapes(std::string& out, size_t from) const
{
	size_t added = 0;
	for (size_t i = from; i < out.size(); i++) {
		const char c = out[i];
		if (c == '\\' || c == '`' || c == '$')
			added += fEscapes;
		else if (c == '"')
			added += fQuoteEscapes;
	}
	if (added == 0)
		return;
	// Widen in place from the back, so nothing needs a second buffer.
	size_t read = out.size();
	out.resize(out.size() + added);
	size_t write = out.size();
	while (read > from) {
		const char c = out[--read];
		out[--write] = c;
		const size_t escapes = c == '\\' || c == '`' || c == '$' ? fEscapes : c == '"' ? fQuoteEscapes : 0;
		for (size_t k = 0; k < escapes; k++)
			out[--write] = '\\';
	}
}
