// Quoting the command path for each kind of file manager menu entry.
#pragma once

#include <string>
#include <string_view>

namespace host {

// True when the text is UTF-8 without control characters, so that it can
// go into desktop entries and XML unchanged.
bool IsPlainText(std::string_view text);

// One word for /bin/sh:
//   /usr/bin/kaltro -> '/usr/bin/kaltro'     it's -> 'it'\''s'
std::string ShellQuoted(std::string_view word);

// One argument of a desktop entry's Exec key, before the key file's own
// escaping: as is when it holds nothing special, else in double quotes
// with " ` $ \ escaped; a % is doubled either way.
//   /usr/bin/kaltro -> /usr/bin/kaltro       /opt/my apps/k -> "/opt/my apps/k"
std::string ExecQuoted(std::string_view argument);

// A value in a desktop-entry-style key file: a backslash is doubled.
std::string KeyFileEscaped(std::string_view value);

// Character data for XML: & < > " ' as entities.
std::string XmlEscaped(std::string_view text);

}	// namespace host
