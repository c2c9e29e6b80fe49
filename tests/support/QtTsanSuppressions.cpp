// ThreadSanitizer's suppressions for tests that run the Qt display; unused
// in other builds. Qt's own locks (the posted-event queue, shared array
// data, the GLib main loop it runs on) are inside uninstrumented libraries,
// so every post from a looper into Qt looks like a race. Only reports with
// a frame in those libraries are suppressed: races between the kits' own
// threads still show.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
	return "race:libQt6Core.so.6\n"
		   "race:libQt6Gui.so.6\n"
		   "race:libQt6Widgets.so.6\n"
		   "race:libQt6XcbQpa.so.6\n"
		   "race:libglib-2.0.so.0\n";
}
