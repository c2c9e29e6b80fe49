#include "PlatformProbe.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

namespace display {

namespace {

// An X server with no other client resets when its last client leaves and
// turns new ones away meanwhile, so the probe's connection stays open
// until Qt has made its own.
std::mutex sHeldLock;
xcb_connection_t* sHeld = nullptr;

void Hold(xcb_connection_t* connection)
{
	if (sHeld != nullptr)
		xcb_disconnect(sHeld);
	sHeld = connection;
}

std::string Quoted(const char* value) { return std::string("\"") + value + "\""; }

bool XServerReachable(std::string* whyNot)
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0') {
		*whyNot = "DISPLAY is not set";
		return false;
	}
	std::lock_guard guard(sHeldLock);
	// A fresh connection each time: a held one may be to a server that has
	// gone, or to another display. The old one closes after the new opens.
	xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
	int error = xcb_connection_has_error(connection);
	if (error == 0) {
		Hold(connection);
		return true;
	}
	xcb_disconnect(connection);
	switch (error) {
		case XCB_CONN_CLOSED_PARSE_ERR:
			*whyNot = "DISPLAY=" + Quoted(name) + " is not a display name";
			return false;
		case XCB_CONN_CLOSED_INVALID_SCREEN:
			*whyNot = "the X server at DISPLAY=" + Quoted(name) + " has no such screen";
			return false;
		default:
			*whyNot = "no X server accepts a connection at DISPLAY=" + Quoted(name);
			return false;
	}
}

// As libwayland-client finds it: an absolute WAYLAND_DISPLAY, else that
// name (default "wayland-0") in XDG_RUNTIME_DIR.
bool WaylandSocketExists(std::string* whyNot)
{
	const char* name = std::getenv("WAYLAND_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		name = "wayland-0";
	std::string path = name;
	if (name[0] != '/') {
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		if (runtime == nullptr || runtime[0] == '\0') {
			*whyNot = "XDG_RUNTIME_DIR is not set, so there is no Wayland socket";
			return false;
		}
		path = std::string(runtime) + "/" + name;
	}
	struct stat status;
	if (stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
		return true;
	*whyNot = "no Wayland socket at " + path;
	return false;
}

bool PlatformPossible(std::string_view platform, std::string* whyNot)
{
	if (platform == "xcb")
		return XServerReachable(whyNot);
	if (platform.starts_with("wayland"))
		return WaylandSocketExists(whyNot);
	// offscreen, minimal, vnc and the like draw without a server.
	return true;
}

// Qt's default on Linux: X, or Wayland where a session names its socket.
bool DefaultPlatformPossible(std::string* whyNot)
{
	std::string xWhyNot;
	if (XServerReachable(&xWhyNot))
		return true;
	const char* wayland = std::getenv("WAYLAND_DISPLAY");
	if (wayland == nullptr || wayland[0] == '\0') {
		*whyNot = xWhyNot + ", and WAYLAND_DISPLAY is not set";
		return false;
	}
	std::string waylandWhyNot;
	if (WaylandSocketExists(&waylandWhyNot))
		return true;
	*whyNot = xWhyNot + ", and " + waylandWhyNot;
	return false;
}

}	// namespace

void ReleaseProbeConnection()
{
	std::lock_guard guard(sHeldLock);
	Hold(nullptr);
}

bool DisplayPossible(std::string* whyNot)
{
	std::string reason;
	const char* requested = std::getenv("QT_QPA_PLATFORM");
	bool possible = false;
	if (requested == nullptr || requested[0] == '\0') {
		possible = DefaultPlatformPossible(&reason);
	} else {
		// "name[:options][;name...]": Qt tries each in turn.
		std::string_view list = requested;
		while (!possible && !list.empty()) {
			std::string_view entry = list.substr(0, list.find(';'));
			list.remove_prefix(std::min(list.size(), entry.size() + 1));
			std::string entryWhyNot;
			possible = PlatformPossible(entry.substr(0, entry.find(':')), &entryWhyNot);
			if (!possible)
				reason += (reason.empty() ? "" : "; ") + entryWhyNot;
		}
		if (!possible)
			reason = "QT_QPA_PLATFORM=" + Quoted(requested) + ": " + reason;
	}
	if (!possible && whyNot != nullptr)
		*whyNot = reason;
	return possible;
}

}	// namespace display
