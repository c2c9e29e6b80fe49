// What the platform probe keeps between QtDisplayPossible() and the start
// of Qt. Any thread.
#pragma once

namespace display {

// Closes the X connection the probe kept open; call once Qt has its own.
void ReleaseProbeConnection();

}	// namespace display
