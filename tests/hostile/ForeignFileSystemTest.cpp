// Saves on a FAT volume through FUSE (fusefat), which stores no modes, no
// owners and no extended attributes (fchmod and fchown give ENOSYS) and
// offers no O_TMPFILE: every save must still succeed, and a failing write
// still fail.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "ScriptWriter.h"
#include "UiTestSupport.h"

namespace {

// A missing file gives false as well, so this also tells whether a tool is installed.
bool Executable(const char* path) { return access(path, X_OK) == 0; }

// A 4 MiB FAT image mounted with fusefat for the test, unmounted after it.
class FatVolume {
public:
	// Each way out before the mount succeeds leaves fMounted false and a reason in fWhyNot, which
	// the test gives when it skips.
	FatVolume() : fImage(fHolder / "fat.img"), fMountPoint(fHolder / "fat")
	{
		if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
			fWhyNot = "mounting a FUSE volume needs root and /dev/fuse";
			return;
		}
		if (!Executable("/usr/bin/fusefat") || !Executable("/usr/sbin/mkfs.vfat")) {
			fWhyNot = "fusefat and dosfstools are not installed (scripts/install-deps)";
			return;
		}
		std::filesystem::create_directory(fMountPoint);
		const std::string make = "truncate -s 4M '" + fImage + "' && /usr/sbin/mkfs.vfat '" + fImage
			+ "' >/dev/null 2>&1 && /usr/bin/fusefat -o rw+ '" + fImage + "' '" + fMountPoint + "' >/dev/null 2>&1";
		// A zero exit status is not enough. Without a volume there the saves would land in the
		// plain folder beneath and pass without testing anything.
		fMounted = std::system(make.c_str()) == 0 && IsMountPoint();
		if (!fMounted)
			fWhyNot = "fusefat could not mount a volume here";
	}
	~FatVolume()
	{
		// The daemon ends once its volume is unmounted.
		if (fMounted)
			umount2(fMountPoint.c_str(), MNT_DETACH);
	}

	const std::string& WhyNot() const { return fWhyNot; }
	bool Mounted() const { return fMounted; }
	const std::string& Path() const { return fMountPoint; }

private:
	bool IsMountPoint() const
	{
		// A mounted volume has a device number of its own, while a plain sub-folder shares its
		// parent's.
		struct stat point;
		struct stat holder;
		return stat(fMountPoint.c_str(), &point) == 0 && stat(fHolder.Path().c_str(), &holder) == 0
			&& point.st_dev != holder.st_dev;
	}

	// Declared first because the image and mount point paths are built from it. It is also
	// destroyed after the destructor body has unmounted the volume.
	TempFolder fHolder;
	std::string fImage;
	std::string fMountPoint;
	bool fMounted = false;
	std::string fWhyNot;
};

SaveResult SaveOn(const std::string& folder, const char* tmpl, bool run, int* started)
{
	std::filesystem::path path(folder);
	entry_ref folderRef(path.parent_path().c_str(), path.filename().c_str());
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folderRef);
	request.AddString("name", "s.sh");
	BMessage selection;
	entry_ref entry(folder.c_str(), "a");
	selection.AddRef("refs", &entry);
	// The callback takes the place of a real start: it counts the call and reports success, so no
	// script runs.
	return SaveScript(&request, &selection, tmpl, run, [started](const char*) {
		++*started;
		return ShellStart::Started;
	});
}

TEST(ForeignFileSystem, SavesAgainAndAgainWhereNoModeOrOwnerIsStored)
{
	FatVolume volume;
	if (!volume.Mounted())
		GTEST_SKIP() << volume.WhyNot();
	int started = 0;
	struct Case {
		const char* tmpl;
		bool run;
		SaveOutcome outcome;
	};
	// The order matters: the first save creates s.sh, and the later two must replace it. Just the
	// last asks for a start.
	const Case cases[] = {
		{"echo new %F", false, SaveOutcome::Written},
		{"echo replaced %F", false, SaveOutcome::Written},
		{"echo replaced again %F", true, SaveOutcome::Started},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.tmpl);
		SaveResult saved = SaveOn(volume.Path(), test.tmpl, test.run, &started);
		EXPECT_EQ(static_cast<int>(saved.outcome), static_cast<int>(test.outcome)) << "status " << saved.status;
		// Each template must end in "%F", as its last two characters are cut off and the leaf put
		// there: "echo new %F" becomes "echo new a".
		EXPECT_EQ(ReadFile(volume.Path() + "/s.sh"), "#!/bin/sh\n\n" + std::string(test.tmpl, 0, std::string(test.tmpl).size() - 2) + "a\n");
	}
	EXPECT_EQ(started, 1);
	EXPECT_EQ(NamesIn(volume.Path()), std::vector<std::string>{"s.sh"});

	// A write that fails still fails the save, and the old script stays.
	signal(SIGXFSZ, SIG_IGN);
	rlimit previous;
	getrlimit(RLIMIT_FSIZE, &previous);
	// The script would take 27 bytes, 11 for the header and 16 for its line, so it cannot fit in
	// 16. With SIGXFSZ ignored the write returns an error instead of ending the process. The hard
	// limit is kept so that the soft one can be raised again.
	rlimit low = {16, previous.rlim_max};
	setrlimit(RLIMIT_FSIZE, &low);
	SaveResult failed = SaveOn(volume.Path(), "echo too long %F", false, &started);
	// The limit holds for the whole process, so it is lifted before anything else is written.
	setrlimit(RLIMIT_FSIZE, &previous);
	signal(SIGXFSZ, SIG_DFL);
	EXPECT_EQ(static_cast<int>(failed.outcome), static_cast<int>(SaveOutcome::CannotWrite));
	EXPECT_EQ(ReadFile(volume.Path() + "/s.sh"), "#!/bin/sh\n\necho replaced again a\n");
	EXPECT_EQ(NamesIn(volume.Path()), std::vector<std::string>{"s.sh"});
}

}	// namespace
