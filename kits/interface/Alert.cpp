#include "Alert.h"

#include "Display.h"
#include "WaitingForUser.h"

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	:
	fTitle(title != nullptr ? title : ""),
	fText(text != nullptr ? text : ""),
	fWidth(width),
	fType(type)
{
	for (const char* label : {button0, button1, button2}) {
		if (label == nullptr)
			break;
		fButtons.emplace_back(label);
	}
}

int32 BAlert::Go()
{
	display::AlertRequest request{fTitle, fText, fButtons, fType, fWidth};
	delete this;
	WaitingForUser waiting;
	return display::Get().RunAlert(request);
}
