#include "PlatformProbe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PlatformPlugins.h"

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

std::string Quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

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

// As libwayland-client connects: to the descriptor in WAYLAND_SOCKET if
// that is set, else to the socket WAYLAND_DISPLAY names (default
// "wayland-0"), taken as a path when absolute and otherwise looked for in
// XDG_RUNTIME_DIR. The compositor sees a client come and go at once.
bool WaylandCompositorReachable(std::string* whyNot)
{
	if (const char* handed = std::getenv("WAYLAND_SOCKET")) {
		char* end = nullptr;
		errno = 0;
		long fd = std::strtol(handed, &end, 10);
		if (errno == 0 && end != handed && *end == '\0' && fd >= 0 && fd <= INT_MAX
			&& fcntl(static_cast<int>(fd), F_GETFD) != -1)
			return true;
		*whyNot = "WAYLAND_SOCKET=" + Quoted(handed) + " is no open connection";
		return false;
	}
	const char* name = std::getenv("WAYLAND_DISPLAY");
	if (name == nullptr)
		name = "wayland-0";
	std::string path = name;
	if (name[0] != '/') {
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		if (runtime == nullptr || runtime[0] != '/') {
			*whyNot = runtime == nullptr
				? std::string("XDG_RUNTIME_DIR is not set, so there is no Wayland socket")
				: "XDG_RUNTIME_DIR=" + Quoted(runtime) + " is not an absolute path, so there is no Wayland socket";
			return false;
		}
		path = std::string(runtime) + "/" + name;
	}
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof address.sun_path) {
		*whyNot = "the Wayland socket's path " + path + " is too long";
		return false;
	}
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	bool connected = fd >= 0
		&& connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
	if (fd >= 0)
		close(fd);
	if (!connected)
		*whyNot = "no Wayland compositor accepts a connection at " + path;
	return connected;
}

class PlatformCheck {
public:
	explicit PlatformCheck(const std::string& qtPluginFolder)
		:
		fInstalled(PlatformNames(PlatformPluginFolders(qtPluginFolder)))
	{
	}

	// Whether Qt could start this platform (a name as Qt reads it).
	bool Possible(std::string_view platform, std::string* whyNot) const
	{
		std::string name(platform);
		std::transform(name.begin(), name.end(), name.begin(),
			[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
		if (fInstalled.count(name) == 0) {
			*whyNot = "Qt has no platform plugin " + Quoted(name);
			return false;
		}
		if (name == "xcb")
			return XServerReachable(whyNot);
		if (name.starts_with("wayland"))
			return WaylandCompositorReachable(whyNot);
		// offscreen, minimal, vnc and the like draw without a server.
		return true;
	}

private:
	std::set<std::string> fInstalled;
};

// Qt's choice when QT_QPA_PLATFORM names none: Wayland first where the
// session is one (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland), then X.
bool DefaultPlatformPossible(const PlatformCheck& check, std::string* whyNot)
{
	const char* session = std::getenv("XDG_SESSION_TYPE");
	bool waylandSession = std::getenv("WAYLAND_DISPLAY") != nullptr
		|| (session != nullptr && std::strcmp(session, "wayland") == 0);
	std::string waylandWhyNot = "WAYLAND_DISPLAY is not set";
	if (waylandSession && check.Possible("wayland", &waylandWhyNot))
		return true;
	std::string xWhyNot;
	if (check.Possible("xcb", &xWhyNot))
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

bool DisplayPossible(std::string* whyNot) { return DisplayPossible(whyNot, KALTRO_QT_PLUGIN_FOLDER); }

bool DisplayPossible(std::string* whyNot, const std::string& qtPluginFolder)
{
	PlatformCheck check(qtPluginFolder);
	std::string reason;
	const char* requested = std::getenv("QT_QPA_PLATFORM");
	bool possible = false;
	if (requested == nullptr || requested[0] == '\0') {
		possible = DefaultPlatformPossible(check, &reason);
	} else {
		// "name[:options][;name...]": Qt tries each in turn.
		std::string_view list = requested;
		while (!possible && !list.empty()) {
			std::string_view entry = list.substr(0, list.find(';'));
			list.remove_prefix(std::min(list.size(), entry.size() + 1));
			// Qt skips empty parts: ":x" names the platform "x".
			std::string_view name = entry.substr(std::min(entry.find_first_not_of(':'), entry.size()));
			name = name.substr(0, name.find(':'));
			if (name.empty())
				continue;
			std::string entryWhyNot;
			possible = check.Possible(name, &entryWhyNot);
			if (!possible)
				reason += (reason.empty() ? "" : "; ") + entryWhyNot;
		}
		if (!possible)
			reason = "QT_QPA_PLATFORM=" + Quoted(requested) + ": "
				+ (reason.empty() ? std::string("it names no platform") : reason);
	}
	if (!possible && whyNot != nullptr)
		*whyNot = reason;
	return possible;
}

}	// namespace display
