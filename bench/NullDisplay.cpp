#include "NullDisplay.h"

#include <cstdio>

NullDisplay::NullDisplay() { display::Install(this); }

NullDisplay::~NullDisplay() { display::Install(nullptr); }

int32 NullDisplay::RunAlert(const display::AlertRequest& alert)
{
	std::fprintf(stderr, "alert: %s\n", alert.text.c_str());
	fAlerts++;
	return 0;
}
