// ThreadSanitizer's suppressions for the display tests; unused in other
// builds. The distribution's Qt and GLib are not instrumented, so their
// locks (the posted-event queue, the main loop) are invisible and every
// hand-over through Qt looks like a race. Only reports with a frame in
// those libraries are suppressed; races in our own code still show.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
	return "race:libQt6Core.so.6\n"
		   "race:libQt6Gui.so.6\n"
		   "race:libQt6Widgets.so.6\n"
		   "race:libglib-2.0.so.0\n";
}
