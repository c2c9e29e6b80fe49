// A modal message with up to three buttons. Made on the heap; Go() shows
// it, blocks the calling thread until a button is pressed, deletes the
// alert and gives the button's index. Go() may be called from any thread
// but the display's; no application object or message loop is needed.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "SupportDefs.h"

class BAlert {
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
		const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	int32 Go();

private:
	~BAlert() = default;

	std::string fTitle;
	std::string fText;
	std::vector<std::string> fButtons;
	button_width fWidth;
	alert_type fType;
};
