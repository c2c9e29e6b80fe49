// The add-on entry opened and closed a hundred times in one process, as a
// long-lived host would: no thread, descriptor or memory may pile up.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <future>
#include <thread>

#include "AddOnEntry.h"
#include "UiTestSupport.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

struct Usage {
	long threads = 0;
	long descriptors = 0;
	long residentKiB = 0;
};

long StatusField(const std::string& field)
{
	std::ifstream status("/proc/self/status");
	std::string key;
	while (status >> key) {
		if (key == field + ":") {
			long value = 0;
			status >> value;
			return value;
		}
		status.ignore(4096, '\n');
	}
	return -1;
}

long OpenDescriptors()
{
	long count = 0;
	DIR* fds = opendir("/proc/self/fd");
	while (dirent* entry = readdir(fds)) {
		if (entry->d_name[0] != '.')
			count++;
	}
	closedir(fds);
	return count - 1;	// the one opendir holds
}

Usage Measure() { return {StatusField("Threads"), OpenDescriptors(), StatusField("VmRSS")}; }

// Qt ends some helpers of its own (the save panel's file watcher and
// gatherer) a moment after their dialog has gone; a real leak never settles.
Usage MeasureSettled(const Usage& baseline)
{
	Usage now;
	testing_support::WaitUntil(5s, [&] {
		now = Measure();
		return now.threads <= baseline.threads && now.descriptors <= baseline.descriptors;
	}, 50ms);
	return now;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers hold freed memory back, so resident size tells nothing;
// LeakSanitizer looks for leaks there instead.
const bool kMemoryMeasurable = false;
#else
const bool kMemoryMeasurable = true;
#endif

void OpenAndClose(const TempFolder& folder, BMessage* selection)
{
	auto call = std::async(std::launch::async, [&] { process_refs(folder.Ref(), selection, nullptr); });
	ASSERT_TRUE(Driver().WaitForWindow("Kaltro")) << Driver().LastError();
	ASSERT_TRUE(Driver().Click("Kaltro", "AButtonSave"));
	display::DriverSavePanel panel;
	ASSERT_TRUE(Driver().WaitForSavePanel(&panel)) << Driver().LastError();
	ASSERT_TRUE(Driver().PressCloseBox("Kaltro")) << Driver().LastError();
	ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
	ASSERT_TRUE(Driver().WaitForWindowGone("Kaltro"));
}

TEST(Reopening, AHundredWindowsLeaveNoThreadsDescriptorsOrMemoryBehind)
{
	TempFolder folder({"a", "b"});
	BMessage selection = folder.Selection({"a", "b"});
	// The first rounds start the display and fill Qt's caches.
	for (int i = 0; i < 10; i++)
		ASSERT_NO_FATAL_FAILURE(OpenAndClose(folder, &selection));
	Usage before = MeasureSettled(Measure());
	for (int i = 0; i < 100; i++)
		ASSERT_NO_FATAL_FAILURE(OpenAndClose(folder, &selection));
	Usage after = MeasureSettled(before);

	// Qt's file watcher and GLib's worker pool keep a few threads and
	// descriptors for a while (GLib's idle workers up to 15 s), so a few
	// may come or go; a leak per window would show a hundred.
	const long kSlack = 3;
	EXPECT_LE(after.threads, before.threads + kSlack);
	EXPECT_LE(after.descriptors, before.descriptors + kSlack);
	// A window, its views and its save panel take far more than 40 KiB: a
	// leak of any of them a hundred times over would show.
	if (kMemoryMeasurable) {
		EXPECT_LT(after.residentKiB - before.residentKiB, 4096)
			<< "resident memory grew from " << before.residentKiB << " KiB to " << after.residentKiB << " KiB";
	}
	std::printf("threads %ld -> %ld, descriptors %ld -> %ld, resident %ld -> %ld KiB\n", before.threads,
		after.threads, before.descriptors, after.descriptors, before.residentKiB, after.residentKiB);
}

}	// namespace
