// Where the kaltro program hands over: the command library and its one
// entry, which does all the command does but the answers the program gives
// itself (host/CommandFront.cpp).
#pragma once

#include <errno.h>
#include <stdio.h>
#include <string.h>

#define KALTRO_COMMAND_LIBRARY "libkaltro_command.so"
#define KALTRO_COMMAND_ENTRY "kaltro_command_main"

extern "C" int kaltro_command_main(int argc, char** argv);

namespace host {

// The end of an answer on standard output: one that did not all reach it
// (a full disk, say) is the command's failure, not its success.
inline int EndOutput()
{
	if (fflush(stdout) == 0 && !ferror(stdout))
		return 0;
	fprintf(stderr, "kaltro: cannot write to standard output: %s\n", strerror(errno));
	return 1;
}

}	// namespace host
