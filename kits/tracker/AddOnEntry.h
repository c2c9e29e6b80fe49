// The one entry of a file manager's add-on: the image exports it, and the
// file manager (here the kaltro command) finds it by name and calls it with
// the folder it shows and the selection ("refs"); it returns once the
// add-on is done.
#pragma once

#include "EntryRef.h"
#include "SupportDefs.h"

class BMessage;

extern "C" __attribute__((visibility("default"))) void process_refs(entry_ref directory,
	BMessage* selection, void* reserved);

typedef decltype(&process_refs) process_refs_func;

// The name the entry is found by.
#define B_ADD_ON_ENTRY_NAME "process_refs"

// The entry gives no result, yet a host must not take an add-on that could
// not do its work (no thread for its window) for one that did. Such an
// add-on reports why before it returns; the host takes it once the call
// is back, and so starts each call clean.
namespace add_on {

void ReportFailure(status_t why);
// B_OK when nothing was reported since the last call.
status_t TakeFailure();

}	// namespace add_on
