// The templates that saved a script from the window, most recent first,
// kept for the next window: at most kMostTemplates, each once, in
// $XDG_STATE_HOME/kaltro/templates (~/.local/state/kaltro/templates when
// that is unset), mode 0600. The file is replaced whole, never written in
// place, under a lock on its folder, so two windows saving at once keep
// both templates. A file that is missing, unreadable or damaged never
// stops the window: reading gives what can be read, and a file that
// exists but cannot be read is left alone rather than replaced.
#pragma once

#include <string>
#include <vector>

inline constexpr size_t kMostTemplates = 100;

// The file's path from the environment; empty when there is no home.
std::string TemplateHistoryPath();

std::vector<std::string> ReadTemplates(const std::string& path);

// Puts tmpl first, dropping an earlier copy and what passes the limit.
// False when the file could not be written (nothing else happens).
bool RememberTemplate(const std::string& path, const std::string& tmpl);
