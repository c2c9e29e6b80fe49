#include "SaveOutcome.h"

#include "ShowAlert.h"

namespace {

struct OutcomeAlert {
	SaveOutcome outcome;
	const char* text;
	alert_type kind;
};

constexpr OutcomeAlert kAlerts[] = {
	{SaveOutcome::EmptyTemplate, "Output must be something...", B_INFO_ALERT},
	{SaveOutcome::CannotCreate, "Can't create script file", B_WARNING_ALERT},
	{SaveOutcome::CannotWrite, "Can't write script file", B_WARNING_ALERT},
	{SaveOutcome::CannotRun, "Can't run script", B_WARNING_ALERT},
};

}	// namespace

void ShowSaveOutcome(SaveOutcome outcome)
{
	for (const OutcomeAlert& alert : kAlerts) {
		if (alert.outcome == outcome) {
			ShowAlert("About...", alert.text, alert.kind);
			return;
		}
	}
}
