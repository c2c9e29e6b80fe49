// The add-on entry opened and closed a hundred times in one process, as a
// long-lived host would: no thread, descriptor or memory may pile up.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <future>

#include "AddOn.h"
#include "UiTestSupport.h"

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
	Usage before = Measure();
	for (int i = 0; i < 100; i++)
		ASSERT_NO_FATAL_FAILURE(OpenAndClose(folder, &selection));
	Usage after = Measure();

	EXPECT_EQ(after.threads, before.threads);
	EXPECT_EQ(after.descriptors, before.descriptors);
	// A window, its views and its save panel take far more than 40 KiB: a
	// leak of any of them a hundred times over would show.
	EXPECT_LT(after.residentKiB - before.residentKiB, 4096)
		<< "resident memory grew from " << before.residentKiB << " KiB to " << after.residentKiB << " KiB";
	std::printf("threads %ld -> %ld, descriptors %ld -> %ld, resident %ld -> %ld KiB\n", before.threads,
		after.threads, before.descriptors, after.descriptors, before.residentKiB, after.residentKiB);
}

}	// namespace
