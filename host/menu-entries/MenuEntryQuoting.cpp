/*
 * Turns a command path into text that survives each parser standing between a menu entry and the
 * started program. Each quoting function covers one layer, so callers nest them from the inside
 * out: ExecQuoted before KeyFileEscaped, ShellQuoted before XmlEscaped. They work byte by byte and
 * reject nothing; IsPlainText is the separate check that refuses control characters and malformed
 * UTF-8.
 */
#include "MenuEntryQuoting.h"

#include <cstring>

namespace host {

namespace {

bool IsSafeInExec(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
		|| std::strchr("/._+-,:@=", c) != nullptr;
}

// Length of the UTF-8 sequence led by this byte, 0 if none can start here.
size_t SequenceLength(unsigned char lead)
{
	if (lead < 0x80)
		return 1;
	// 0xc0 and 0xc1 are left out because they could only lead overlong forms of ASCII.
	if (lead >= 0xc2 && lead <= 0xdf)
		return 2;
	if (lead >= 0xe0 && lead <= 0xef)
		return 3;
	if (lead >= 0xf0 && lead <= 0xf4)
		return 4;
	return 0;
}

bool IsValidSequence(std::string_view text, size_t at, size_t length)
{
	if (at + length > text.size())
		return false;
	// The mask keeps the lead byte's payload bits: for c3 a9, 0xc3 & 0x1f is 3, and the loop makes
	// it 0xe9.
	uint32_t code = static_cast<unsigned char>(text[at]) & (0x7f >> length);
	for (size_t i = 1; i < length; i++) {
		unsigned char next = static_cast<unsigned char>(text[at + i]);
		if ((next & 0xc0) != 0x80)
			return false;
		code = (code << 6) | (next & 0x3f);
	}
	// Indexed by length, this refuses overlong forms: e0 80 80 decodes to 0, below 0x800.
	static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
	return code >= kSmallest[length] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}

}	// namespace

bool IsPlainText(std::string_view text)
{
	for (size_t at = 0; at < text.size();) {
		unsigned char c = static_cast<unsigned char>(text[at]);
		if (c < 0x20 || c == 0x7f)
			return false;
		size_t length = SequenceLength(c);
		if (length == 0 || (length > 1 && !IsValidSequence(text, at, length)))
			return false;
		at += length;
	}
	return true;
}

std::string ShellQuoted(std::string_view word)
{
	std::string quoted = "'";
	for (char c : word) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

std::string ExecQuoted(std::string_view argument)
{
	// An empty argument counts as not plain, so it becomes "" instead of vanishing.
	bool plain = !argument.empty();
	for (char c : argument)
		plain = plain && IsSafeInExec(c);
	std::string quoted = plain ? "" : "\"";
	for (char c : argument) {
		// A % is outside the plain set, so a%b comes out as "a%%b", quotes included.
		if (c == '%')
			quoted += '%';
		else if (!plain && std::strchr("\"`$\\", c) != nullptr)
			quoted += '\\';
		quoted += c;
	}
	return plain ? quoted : quoted + "\"";
}

std::string KeyFileEscaped(std::string_view value)
{
	std::string escaped;
	for (char c : value) {
		if (c == '\\')
			escaped += '\\';
		escaped += c;
	}
	return escaped;
}

std::string XmlEscaped(std::string_view text)
{
	std::string escaped;
	for (char c : text) {
		switch (c) {
			case '&': escaped += "&amp;"; break;
			case '<': escaped += "&lt;"; break;
			case '>': escaped += "&gt;"; break;
			case '"': escaped += "&quot;"; break;
			case '\'': escaped += "&apos;"; break;
			default: escaped += c; break;
		}
	}
	return escaped;
}

}	// namespace host
