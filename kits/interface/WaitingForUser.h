// A span in which the calling thread waits for the user, as in an alert.
// On a window's thread in the middle of a message, the wait does not count
// as the window being busy: the window shows no busy cursor while it asks
// the user something, and the handling counts afresh once the wait ends.
// Anywhere else it does nothing.
#pragma once

class BWindow;

class WaitingForUser {
public:
	WaitingForUser();
	~WaitingForUser();
	WaitingForUser(const WaitingForUser&) = delete;
	WaitingForUser& operator=(const WaitingForUser&) = delete;

private:
	BWindow* fWindow;
};
