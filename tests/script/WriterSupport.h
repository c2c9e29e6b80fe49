// Save requests, selections, outcomes and alert listings for the writer's
// tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "Display.h"
#include "EntryRef.h"
#include "Message.h"
#include "SaveOutcome.h"

// For test messages: the outcome by name.
inline const char* OutcomeName(SaveOutcome outcome)
{
	// There is no default case, so a compiler that warns about unhandled enumerators points out a
	// new outcome here; a value outside the enum falls through to "unknown".
	switch (outcome) {
		case SaveOutcome::Written: return "Written";
		case SaveOutcome::Started: return "Started";
		case SaveOutcome::NoShell: return "NoShell";
		case SaveOutcome::CannotRun: return "CannotRun";
		case SaveOutcome::EmptyTemplate: return "EmptyTemplate";
		case SaveOutcome::NoTarget: return "NoTarget";
		case SaveOutcome::CannotCreate: return "CannotCreate";
		case SaveOutcome::CannotWrite: return "CannotWrite";
		case SaveOutcome::Refused: return "Refused";
	}
	return "unknown";
}

// GoogleTest finds this by argument-dependent lookup, so it stands beside SaveOutcome at global
// scope and not in script_test.
inline void PrintTo(SaveOutcome outcome, std::ostream* out) { *out << OutcomeName(outcome); }

namespace script_test {

inline BMessage SaveRequest(const entry_ref& folder, const char* name)
{
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folder);
	// A null name leaves the field out, which a reader can tell from an empty name, added as an
	// empty string.
	if (name != nullptr)
		request.AddString("name", name);
	return request;
}

inline BMessage Selection(const std::vector<entry_ref>& refs)
{
	BMessage selection;
	for (const entry_ref& ref : refs)
		selection.AddRef("refs", &ref);
	return selection;
}

// One line per alert: title, text, kind, buttons and their width.
inline std::string Describe(const std::vector<display::AlertRequest>& alerts)
{
	std::string out;
	for (const display::AlertRequest& alert : alerts) {
		out += alert.title + " | " + alert.text + " | ";
		// Kinds other than info and warning share one word, so two such alerts differ only in
		// their other parts.
		out += alert.kind == B_INFO_ALERT ? "info" : alert.kind == B_WARNING_ALERT ? "warning" : "other";
		for (const std::string& button : alert.buttons)
			out += " | " + button;
		out += alert.width == B_WIDTH_AS_USUAL ? " | usual width\n" : " | other width\n";
	}
	return out;
}

inline std::string AlertLine(const std::string& text, const char* kind = "warning")
{
	// Has to match a line of Describe to the byte: AlertLine("x") gives "About... | x | warning |
	// OK | usual width" and a line feed. Lines put one after another stand for several alerts.
	return "About... | " + text + " | " + kind + " | OK | usual width\n";
}

}	// namespace script_test
