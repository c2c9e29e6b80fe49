// The kaltro command's problems. Each goes to standard error at once, as
// "kaltro: MESSAGE". Nobody reads standard error when a file manager has
// started the command, so the messages can also be shown in an alert.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

namespace host {

// The system's text for a status made from an errno value, found through
// the one table that maps them; "error N" for any other.
std::string StatusText(status_t status);

class ErrorReport {
public:
	void Add(const std::string& message);
	bool Empty() const { return fCount == 0; }

	// When standard error is no terminal and a display is there, shows the
	// messages in one warning alert titled "Kaltro" with an OK button, and
	// returns once it is dismissed; otherwise does nothing. A long list
	// shows its first lines and how many more there are.
	void ShowUnlessSeen() const;

	// From now on ShowUnlessSeen shows nothing: a command that writes a
	// script is run from terminals and other scripts, where an alert would
	// hold it until someone pressed OK.
	void OnlyPrint() { fOnlyPrint = true; }

	// The alert's text:
	//   {"'a': No such file or directory"} -> "'a': No such file or directory"
	//   12 messages -> the first 10, then "and 2 more problems"
	std::string AlertText() const;

private:
	std::vector<std::string> fShown;
	size_t fCount = 0;
	bool fOnlyPrint = false;
};

}	// namespace host
