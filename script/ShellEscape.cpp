#include "ShellEscape.h"

#include <algorithm>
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

// Runs of the value between apostrophes, each apostrophe of its own as \'.
// Nothing stands empty, and no backslash right after a byte from 0x80 up.
void AppendQuoted(std::string& out, std::string_view value)
{
	size_t i = 0;
	while (i < value.size()) {
		if (value[i] == '\'') {
			if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0x80)
				out += "''";
			out += "\\'";
			i++;
			continue;
		}
		const size_t end = std::min(value.find('\'', i), value.size());
		out += '\'';
		out.append(value, i, end - i);
		out += '\'';
		i = end;
	}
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
