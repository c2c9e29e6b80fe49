#include "CommandEntry.h"
#include "Display.h"
#include "Host.h"

extern "C" int kaltro_command_main(int argc, char** argv)
{
	// An alert or the window may start the display; it ends as main
	// returns, before exit tears down the libraries it uses.
	display::Session display;
	return host::RunHost(argc, argv);
}
