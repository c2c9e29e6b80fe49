// The one way the tests wait for what another thread or process does: look,
// and look again after a short pause, until it is so or the time is up.
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// True as soon as done() gives true; false when it gives false once timeout
// has passed. done() is asked at least once.
template<typename Done>
bool WaitUntil(std::chrono::milliseconds timeout, Done done,
	std::chrono::milliseconds pause = std::chrono::milliseconds(10))
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		if (done())
			return true;
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(pause);
	}
}

}	// namespace testing_support
