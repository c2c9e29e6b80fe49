/* Times a program from its start to its window mapped and drawn on an X
 * server without a window manager, reads its peak memory while the window
 * is open, then closes the window as the close box would.
 *
 *   startup_probe TITLE COMMAND [ARGUMENT...]
 *
 * Prints one line: {"mapped_ms": ..., "drawn_ms": ..., "hwm_kb": ..., "exit": ...}
 * "Drawn" is the first moment every point of a 5 x 5 grid over the window
 * differs from the black root behind it (start the server with -br):
 * windows are created without a background, so until the program paints,
 * the server shows the root through them. */

#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_ms(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static void pause_ms(double ms)
{
	struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
	nanosleep(&ts, NULL);
}

static int has_title(Display* display, Window window, const char* title)
{
	Atom names[2] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
	for (int i = 0; i < 2; i++) {
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = NULL;
		if (XGetWindowProperty(display, window, names[i], 0, 1024, False, AnyPropertyType, &type, &format,
				&count, &after, &data) != Success)
			continue;
		int same = data != NULL && format == 8 && count == strlen(title)
			&& memcmp(data, title, count) == 0;
		if (data != NULL)
			XFree(data);
		if (same)
			return 1;
	}
	return 0;
}

static int ignore_errors(Display* display, XErrorEvent* error)
{
	(void)display;
	(void)error;
	return 0;
}

/* No point of a 5 x 5 grid over the window is black any more. */
static int is_drawn(Display* display, Window window)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
		return 0;
	for (int y = 1; y <= 5; y++) {
		for (int x = 1; x <= 5; x++) {
			XImage* image = XGetImage(display, window, attributes.width * x / 6, attributes.height * y / 6,
				1, 1, AllPlanes, ZPixmap);
			if (image == NULL)
				return 0;
			unsigned long pixel = XGetPixel(image, 0, 0);
			XDestroyImage(image);
			if (pixel == 0)
				return 0;
		}
	}
	return 1;
}

static long peak_kb(pid_t pid)
{
	char path[64], line[256];
	snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
	FILE* status = fopen(path, "r");
	long kb = -1;
	while (status != NULL && fgets(line, sizeof line, status) != NULL) {
		if (strncmp(line, "VmHWM:", 6) == 0)
			kb = strtol(line + 6, NULL, 10);
	}
	if (status != NULL)
		fclose(status);
	return kb;
}

static void ask_to_close(Display* display, Window window)
{
	XEvent event;
	memset(&event, 0, sizeof event);
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &event);
	XFlush(display);
}

/* Waits up to timeout_ms for the child; then kills it. */
static int reap(pid_t pid, double timeout_ms)
{
	double deadline = now_ms() + timeout_ms;
	int status = 0;
	for (;;) {
		pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		if (done < 0)
			return -1;
		if (now_ms() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return -2;
		}
		pause_ms(1);
	}
}

int main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: startup_probe TITLE COMMAND [ARGUMENT...]\n");
		return 2;
	}
	const char* title = argv[1];
	Display* display = XOpenDisplay(NULL);
	if (display == NULL) {
		fprintf(stderr, "startup_probe: cannot open the display\n");
		return 1;
	}
	/* Windows may go away between an event and a request about them. */
	XSetErrorHandler(ignore_errors);
	Window root = DefaultRootWindow(display);
	XSelectInput(display, root, SubstructureNotifyMask);
	XSync(display, False);

	double start = now_ms();
	pid_t pid;
	if (posix_spawnp(&pid, argv[2], NULL, NULL, argv + 2, environ) != 0) {
		fprintf(stderr, "startup_probe: cannot start %s\n", argv[2]);
		return 1;
	}

	Window found = None;
	double mapped = -1, drawn = -1, deadline = start + 30000;
	while (drawn < 0 && now_ms() < deadline) {
		while (found == None && XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == CreateNotify)
				XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
			Window candidate = None;
			if (event.type == MapNotify)
				candidate = event.xmap.window;
			else if (event.type == PropertyNotify)
				candidate = event.xproperty.window;
			XWindowAttributes attributes;
			if (candidate != None && XGetWindowAttributes(display, candidate, &attributes)
				&& attributes.map_state == IsViewable && has_title(display, candidate, title)) {
				found = candidate;
				mapped = now_ms() - start;
			}
		}
		if (found != None && is_drawn(display, found)) {
			drawn = now_ms() - start;
			break;
		}
		if (waitpid(pid, NULL, WNOHANG) == pid) {
			fprintf(stderr, "startup_probe: %s ended before its window was drawn\n", argv[2]);
			return 1;
		}
		pause_ms(0.2);
	}
	if (drawn < 0) {
		fprintf(stderr, "startup_probe: no window \"%s\" drawn in time\n", title);
		kill(pid, SIGKILL);
		waitpid(pid, NULL, 0);
		return 1;
	}

	/* Let the program settle with its window open before reading its peak. */
	pause_ms(150);
	long hwm = peak_kb(pid);
	ask_to_close(display, found);
	int code = reap(pid, 5000);
	printf("{\"mapped_ms\": %.3f, \"drawn_ms\": %.3f, \"hwm_kb\": %ld, \"exit\": %d}\n", mapped, drawn, hwm,
		code);
	XCloseDisplay(display);
	return 0;
}
