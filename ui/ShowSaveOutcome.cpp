#include "ShowSaveOutcome.h"

#include "ScriptLauncher.h"
#include "ScriptWriter.h"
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

void ShowSaveOutcome(const SaveResult& result)
{
	if (result.outcome == SaveOutcome::Refused) {
		ShowAlert("About...", result.refusal.c_str(), B_WARNING_ALERT);
		return;
	}
	ShowSaveOutcome(result.outcome);
}

void ShowSaveOutcome(SaveOutcome outcome)
{
	if (outcome == SaveOutcome::Refused) {
		ShowAlert("About...", "The template holds a form in which the name cannot be quoted safely.", B_WARNING_ALERT);
		return;
	}
	for (const OutcomeAlert& alert : kAlerts) {
		if (alert.outcome == outcome) {
			ShowAlert("About...", alert.text, alert.kind);
			return;
		}
	}
}

SaveOutcome WriteScript(BMessage* saveRequest, BMessage* selection, const char* tmpl, bool runOnSave)
{
	const SaveResult result = SaveScript(saveRequest, selection, tmpl, runOnSave);
	ShowSaveOutcome(result);
	return result.outcome;
}

void RunScript(const char* scriptPath) { script_internal::RunScriptWith("/bin/sh", scriptPath); }

namespace script_internal {

void RunScriptWith(const char* shellPath, const char* scriptPath)
{
	// The alert is the one a save shows when its shell is refused.
	if (StartShellWith(shellPath, scriptPath) == ShellStart::Refused)
		ShowSaveOutcome(SaveOutcome::CannotRun);
}

}	// namespace script_internal
