// Starts programs. be_roster is always there, with or without an
// application object; Launch is safe from any thread.
#pragma once

#include "SupportDefs.h"

struct entry_ref;

typedef int32 team_id;

class BRoster {
public:
	constexpr BRoster() = default;
	BRoster(const BRoster&) = delete;
	BRoster& operator=(const BRoster&) = delete;

	// Starts the program at ref with posix_spawn and returns without waiting
	// for it. Its argument zero is the program's path, then come the argc
	// texts of args; it inherits the environment, the working folder and
	// standard output and error; standard input is /dev/null, and no other
	// descriptor is open; its signal mask is empty, and SIGXFSZ has its
	// default action; it leads a session of its own, with no controlling
	// terminal. A thread of this process waits for it, so it never stays a
	// zombie here, and the process's handling of SIGCHLD is left alone.
	// team, when given, receives the program's process id.
	// B_OK once the program runs. Otherwise the program did not start:
	//   null ref, relative folder, negative argc, a missing text    B_BAD_VALUE
	//   nothing at the path                                        B_ENTRY_NOT_FOUND
	//   not executable, or a folder                                B_PERMISSION_DENIED
	//   no thread to wait for it                                   B_WOULD_BLOCK
	//   any other failure of exec or of starting a process         its status
	status_t Launch(const entry_ref* ref, int argc, const char* const* args, team_id* team = nullptr) const;
};

extern const BRoster* be_roster;
