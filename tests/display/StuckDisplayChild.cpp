// Run by the tests as a child: its display thread never comes back from a
// request, and main returns. The session must say so and end the process
// with status 1, not hang in a join nor leave the thread running into exit.
#include <unistd.h>

#include <future>

#include "Display.h"
#include "QtDisplay.h"

int main()
{
	display::Session session;
	auto& qt = static_cast<display::QtDisplay&>(display::Get());
	std::promise<void> taken;
	qt.Post([&taken] {
		taken.set_value();
		for (;;)
			pause();
	});
	taken.get_future().wait();
	return 0;
}
