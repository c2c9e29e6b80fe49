#include "ShowAlert.h"

#include "Alert.h"

void ShowAlert(const char* title, const char* text, alert_type kind)
{
	// The alert deletes itself once dismissed; which button is moot.
	BAlert* alert = new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, kind);
	alert->Go();
}
