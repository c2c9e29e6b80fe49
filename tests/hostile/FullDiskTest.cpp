// A disk that fills while the script is written: the writer must stop with
// its alert, leave the old script as it was with nothing beside it, and
// start nothing.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "ScriptWriter.h"
#include "ShowSaveOutcome.h"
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

BMessage SaveRequest(const std::string& folderPath, const char* name)
{
	std::filesystem::path path(folderPath);
	entry_ref folder(path.parent_path().c_str(), path.filename().c_str());
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folder);
	request.AddString("name", name);
	return request;
}

TEST(FullDisk, KeepsTheOldScriptLeavesNothingBesideItAndStartsNothing)
{
	TinyDisk disk;
	if (!disk.Mounted())
		GTEST_SKIP() << disk.WhyNot();

	// The old script would tell if anything started it after the failure.
	TempFolder elsewhere;
	const std::string marker = elsewhere / "started";
	const std::string old = "#!/bin/sh\n\n: > '" + marker + "'\n";
	{
		std::ofstream(disk.Path() + "/script.sh", std::ios::binary) << old;
	}
	// About 200 KiB of lines for a 64 KiB disk.
	BMessage selection;
	for (int i = 0; i < 2000; i++) {
		entry_ref ref(elsewhere.Path().c_str(), ("entry number " + std::to_string(i)).c_str());
		selection.AddRef("refs", &ref);
	}
	const std::string tmpl = "echo %N %F >> " + marker;
	BMessage request = SaveRequest(disk.Path(), "script.sh");

	auto writing = std::async(std::launch::async,
		[&] { WriteScript(&request, &selection, tmpl.c_str(), true); });
	display::DriverAlert alert;
	ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
	EXPECT_EQ(alert.title, "About...");
	EXPECT_EQ(alert.text, "Can't write script file");
	EXPECT_EQ(alert.kind, B_WARNING_ALERT);
	// Cleared away before the user is told.
	EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::string>{"script.sh"});
	ASSERT_TRUE(Driver().PressAlertButton("OK"));
	ASSERT_EQ(writing.wait_for(10s), std::future_status::ready);

	EXPECT_TRUE(ReadFile(disk.Path() + "/script.sh") == old) << "the old script was changed";
	EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::string>{"script.sh"});
	// A save that works and is started: once it has run, a start of the
	// failed one would have had its time too.
	const std::string control = elsewhere / "control";
	BMessage controlRequest = SaveRequest(elsewhere.Path(), "control.sh");
	WriteScript(&controlRequest, &selection, (": > " + control).c_str(), true);
	EXPECT_TRUE(WaitForContent(control, ""));
	EXPECT_FALSE(Exists(marker)) << "something was started after the failure";
}

}	// namespace
