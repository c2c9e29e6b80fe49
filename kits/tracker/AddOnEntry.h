// The one entry of a file manager's add-on: the image exports it, and the
// file manager (here the kaltro command) finds it by name and calls it with
// the folder it shows and the selection ("refs"); it returns once the
// add-on is done.
#pragma once

#include "EntryRef.h"

class BMessage;

extern "C" __attribute__((visibility("default"))) void process_refs(entry_ref directory,
	BMessage* selection, void* reserved);

typedef decltype(&process_refs) process_refs_func;

// The name the entry is found by.
#define B_ADD_ON_ENTRY_NAME "process_refs"
