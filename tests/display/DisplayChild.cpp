// A tiny program that asks for the display, run by the tests as a child:
// it shows an alert and exits 0 once it is dismissed.
#include "Alert.h"
#include "Display.h"

int main()
{
	display::Session session;
	(new BAlert("Child", "Asks for the display", "OK"))->Go();
	return 0;
}
