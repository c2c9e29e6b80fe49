// ThreadSanitizer's options for tests that run the Qt display; unused in
// other builds. Qt and GLib are not instrumented: their locks (the
// posted-event queue, shared array data, the GLib main loop) are invisible,
// so their own accesses would look like races. Ignoring what those modules
// do themselves still shows every race in our code, also one between a
// looper and a request that Qt's event loop runs on the display thread.
// TSAN_OPTIONS, read after these, can add to them.
extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options()
{
	return "ignore_noninstrumented_modules=1";
}
