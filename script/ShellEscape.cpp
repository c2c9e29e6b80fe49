#include "ShellEscape.h"

#include <array>

namespace {

// Bytes the shell would otherwise take as syntax, a pattern or an
// expansion. Braces are here because bash, mksh and zsh expand a{b,c};
// "!" because it negates a pipeline and zsh reads ">!" as an operator; "]"
// because it closes "[[".
constexpr std::array<bool, 256> MakeEscapeTable()
{
	std::array<bool, 256> table{};
	for (unsigned char c : std::string_view(" \t\n|&;<>()$`\\\"'*?[]#~=%{}!"))
		table[c] = true;
	return table;
}
constexpr std::array<bool, 256> kEscaped = MakeEscapeTable();

// The value between apostrophes, each of its own as '\''.
void AppendQuoted(std::string& out, std::string_view value)
{
	out += '\'';
	for (char c : value) {
		if (c == '\'')
			out += "'\\''";
		else
			out += c;
	}
	out += '\'';
}

}	// namespace

bool IsPlainInWords(unsigned char c) { return !kEscaped[c]; }

void AppendEscapedForShell(std::string& out, std::string_view value)
{
	const size_t start = out.size();
	size_t runStart = 0;
	for (size_t i = 0; i < value.size(); i++) {
		const unsigned char c = static_cast<unsigned char>(value[i]);
		if (!kEscaped[c])
			continue;
		out.append(value, runStart, i - runStart);
		if (c != '\n' && !out.empty() && static_cast<unsigned char>(out.back()) >= 0x80) {
			// bash in GBK would read that byte and a backslash as one
			// character, and a pattern would not match the two apart.
			out.resize(start);
			AppendQuoted(out, value);
			return;
		}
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
