// The add-on's one export, called by the host with the folder it shows and
// the selection ("refs"); returns once the window has closed.
#pragma once

#include "EntryRef.h"

class BMessage;

extern "C" __attribute__((visibility("default"))) void process_refs(entry_ref directory,
	BMessage* selection, void* reserved);
