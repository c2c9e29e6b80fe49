// A disk that fills while the script is written: the writer must stop with
// its alert and never start the incomplete script.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "AppDefs.h"
#include "ScriptWriter.h"
#include "UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

// A 64 KiB tmpfs, mounted for the test and unmounted after it.
class TinyDisk {
public:
	TinyDisk() : fMountPoint(fHolder.Path() + "/disk")
	{
		std::filesystem::create_directory(fMountPoint);
		fMounted = mount("kaltro-test", fMountPoint.c_str(), "tmpfs", 0, "size=64k") == 0;
		if (!fMounted)
			fWhyNot = std::string("cannot mount a tmpfs here: ") + strerror(errno);
	}
	~TinyDisk()
	{
		if (fMounted)
			umount2(fMountPoint.c_str(), MNT_DETACH);
	}

	bool Mounted() const { return fMounted; }
	const std::string& WhyNot() const { return fWhyNot; }
	const std::string& Path() const { return fMountPoint; }

private:
	TempFolder fHolder;
	std::string fMountPoint;
	bool fMounted = false;
	std::string fWhyNot;
};

TEST(FullDisk, StopsWithItsAlertAndNeverStartsTheScript)
{
	TinyDisk disk;
	if (!disk.Mounted())
		GTEST_SKIP() << disk.WhyNot();

	// About 200 KiB of lines for a 64 KiB disk.
	TempFolder elsewhere;
	BMessage selection;
	for (int i = 0; i < 2000; i++) {
		entry_ref ref(elsewhere.Path().c_str(), ("entry number " + std::to_string(i)).c_str());
		selection.AddRef("refs", &ref);
	}
	const std::string marker = elsewhere / "started";
	const std::string tmpl = "echo %N %F >> " + marker;

	std::filesystem::path diskPath(disk.Path());
	entry_ref folder(diskPath.parent_path().c_str(), diskPath.filename().c_str());
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folder);
	request.AddString("name", "script.sh");

	auto writing = std::async(std::launch::async,
		[&] { WriteScript(&request, &selection, tmpl.c_str(), true); });
	display::DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	EXPECT_EQ(alert.title, "About...");
	EXPECT_EQ(alert.text, "Can't write script file");
	EXPECT_EQ(alert.kind, B_WARNING_ALERT);
	ASSERT_TRUE(Driver().PressAlertButton("OK"));
	ASSERT_EQ(writing.wait_for(10s), std::future_status::ready);

	// What fitted is there, and nothing ran it.
	std::string written = ReadFile(disk.Path() + "/script.sh");
	EXPECT_EQ(written.substr(0, 11), "#!/bin/sh\n\n");
	EXPECT_LE(written.size(), 64u * 1024);
	std::this_thread::sleep_for(300ms);
	EXPECT_FALSE(Exists(marker)) << "an incomplete script was started";
}

}	// namespace
