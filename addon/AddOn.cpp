// The entry point the file manager's host calls with the folder it shows and
// the selection. Returns once the script window has closed.
#include "AddOnEntry.h"

#include "AWindowKaltro.h"
#include "Message.h"
#include "OS.h"
#include "ShowAlert.h"

void process_refs(entry_ref directory, BMessage* selection, void* /*reserved*/)
{
	// Only whether the selection holds an entry matters.
	entry_ref scratch;
	if (selection == nullptr || selection->FindRef("refs", 0, &scratch) != B_OK) {
		ShowAlert("Alert", "Kaltro v1.0\nNo files selected.", B_INFO_ALERT);
		return;
	}

	auto* window = new TWindowKaltro("Kaltro", BRect(390, 411, 691, 552), &directory, selection);

	// Holding the lock keeps the window from handling anything, and so from
	// quitting, before its thread id has been read. A window just made
	// always gives its lock.
	if (!window->Lock()) {
		add_on::ReportFailure(B_ERROR);
		return;
	}
	window->Show();
	thread_id thread = window->Thread();
	window->Unlock();
	if (thread < 0) {
		// No thread could be started for it (thread says why): nothing
		// would ever answer. The host tells the user.
		add_on::ReportFailure(thread);
		window->Quit();
		return;
	}

	// The window borrows directory and selection: the wait returns only
	// once its thread has really ended.
	status_t exitValue = 0;
	wait_for_thread(thread, &exitValue);
}
