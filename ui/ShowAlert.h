// Every message the add-on shows: an alert with the one button "OK", run
// until the user dismisses it. Blocks the calling thread meanwhile; any
// thread but the display's.
#pragma once

#include "InterfaceDefs.h"

void ShowAlert(const char* title, const char* text, alert_type kind);
