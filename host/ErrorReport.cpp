#include "ErrorReport.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Alert.h"
#include "Display.h"
#include "Errors.h"

namespace host {

namespace {

// Enough to tell what went wrong; a list of a million missing files would
// not fit on a screen.
constexpr size_t kShownMessages = 10;

}	// namespace

std::string StatusText(status_t status)
{
	for (int error = 1; error < 256; error++) {
		if (status_from_errno(error) == status)
			return std::strerror(error);
	}
	return "error " + std::to_string(status);
}

void ErrorReport::Add(const std::string& message)
{
	std::fprintf(stderr, "kaltro: %s\n", message.c_str());
	if (fShown.size() < kShownMessages)
		fShown.push_back(message);
	fCount++;
}

std::string ErrorReport::AlertText() const
{
	std::string text;
	for (const std::string& message : fShown)
		text += (text.empty() ? "" : "\n") + message;
	size_t more = fCount - fShown.size();
	if (more > 0)
		text += "\nand " + std::to_string(more) + (more == 1 ? " more problem" : " more problems");
	return text;
}

void ErrorReport::ShowUnlessSeen() const
{
	if (Empty() || fOnlyPrint || isatty(STDERR_FILENO) || !display::Available())
		return;
	std::fflush(stderr);
	(new BAlert("Kaltro", AlertText().c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
		B_WARNING_ALERT))->Go();
}

}	// namespace host
