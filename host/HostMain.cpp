#include "Display.h"
#include "Host.h"

int main(int argc, char** argv)
{
	int status = host::RunHost(argc, argv);
	// An alert may have started the display; it must end before the
	// libraries it uses are torn down.
	display::Shutdown();
	return status;
}
