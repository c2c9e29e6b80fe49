#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingDisplay.h"
#include "ScriptWriter.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;

namespace {

const std::string kHeader = "#!/bin/sh\n\n";

std::vector<std::string> Names(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

class WriterTest : public testing::Test {
protected:
	void Write(const entry_ref& folder, const char* name, const std::vector<entry_ref>& refs,
		const char* tmpl, bool run = false)
	{
		BMessage request = SaveRequest(folder, name);
		BMessage selection = Selection(refs);
		WriteScript(&request, &selection, tmpl, run);
	}

	std::string Alerts() const { return Describe(fDisplay.Alerts()); }

	testing_support::RecordingDisplay fDisplay;
	// Blanks and shell characters in every path the writer sees.
	TempFolder fFolder{"kaltro writer $x 'q' {a,b} -"};
};

TEST_F(WriterTest, OneLinePerEntryInOrderNumberedFromOne)
{
	for (const char* name : {"a", "b b", "c$"})
		WriteFile(fFolder.PathOf(name), "");
	std::vector<entry_ref> refs = {fFolder.Ref("a"), fFolder.Ref("b b"), fFolder.Ref("c$")};
	const std::string expected = kHeader
		+ "cp a /backup/1.bak\n"
		  "cp b\\ b /backup/2.bak\n"
		  "cp c\\$ /backup/3.bak\n";

	// Each save reads the selection afresh and numbers from 1.
	Write(fFolder.Ref(), "one.sh", refs, "cp %F /backup/%N.bak");
	Write(fFolder.Ref(), "two.sh", refs, "cp %F /backup/%N.bak");
	EXPECT_EQ(ReadFile(fFolder.PathOf("one.sh")), expected);
	EXPECT_EQ(ReadFile(fFolder.PathOf("two.sh")), expected);
	EXPECT_EQ(Alerts(), "");

	struct stat info;
	ASSERT_EQ(stat(fFolder.PathOf("one.sh").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0111, 0u) << "the writer makes nothing executable";
}

TEST_F(WriterTest, FolderPathEscapedAndBlankTemplateKept)
{
	WriteFile(fFolder.PathOf("f"), "");
	Write(fFolder.Ref(), "s.sh", {fFolder.Ref("f")}, "ls %P");
	EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")), kHeader + "ls " + EscapeForShell(fFolder.Path()) + "\n");

	Write(fFolder.Ref(), "blank.sh", {fFolder.Ref("f"), fFolder.Ref("f")}, "   ");
	EXPECT_EQ(ReadFile(fFolder.PathOf("blank.sh")), kHeader + "   \n   \n");
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, SelectionWithoutRefsGivesTheHeaderAlone)
{
	BMessage empty;
	BMessage wrongType;
	wrongType.AddString("refs", "not a ref");
	for (BMessage* selection : {&empty, &wrongType, static_cast<BMessage*>(nullptr)}) {
		WriteFile(fFolder.PathOf("s.sh"), "old content");
		BMessage request = SaveRequest(fFolder.Ref(), "s.sh");
		WriteScript(&request, selection, "echo %F", false);
		EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")), kHeader);
	}
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, SelectedLinksGiveTheirTargetsNameButALinkedFolderKeepsItsPath)
{
	std::filesystem::create_directories(fFolder.PathOf("real"));
	std::filesystem::create_directories(fFolder.PathOf("files"));
	WriteFile(fFolder.PathOf("files/target.txt"), "");
	MakeLink("real", fFolder.PathOf("linked folder"));
	MakeLink("files/target.txt", fFolder.PathOf("link"));
	MakeLink("link", fFolder.PathOf("chain"));
	MakeLink("files", fFolder.PathOf("folder link"));

	Write(fFolder.Ref("linked folder"), "s.sh",
		{fFolder.Ref("link"), fFolder.Ref("chain"), fFolder.Ref("folder link")}, "%P %F");
	const std::string folder = EscapeForShell(fFolder.PathOf("linked folder"));
	EXPECT_EQ(ReadFile(fFolder.PathOf("real/s.sh")),
		kHeader + folder + " target.txt\n" + folder + " target.txt\n" + folder + " files\n");
	EXPECT_EQ(Alerts(), "");
}

// The root folder has no name, and an empty %F would make "rm -rf %P/%F"
// remove the save folder itself.
TEST_F(WriterTest, EntriesThatLeadNowhereOrToTheRootKeepTheirOwnNames)
{
	MakeLink("nowhere", fFolder.PathOf("dangling"));
	MakeLink("loop2", fFolder.PathOf("loop1"));
	MakeLink("loop1", fFolder.PathOf("loop2"));
	MakeLink("/", fFolder.PathOf("root"));
	MakeLink("/..", fFolder.PathOf("above root"));
	WriteFile(fFolder.PathOf("gone"), "");
	std::vector<entry_ref> refs = {fFolder.Ref("dangling"), fFolder.Ref("loop1"), fFolder.Ref("gone"),
		entry_ref((fFolder.Path() + "/removed folder").c_str(), "x"), fFolder.Ref("root"),
		fFolder.Ref("above root")};
	std::filesystem::remove(fFolder.PathOf("gone"));

	Write(fFolder.Ref(), "s.sh", refs, "echo %N %F");
	EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")),
		kHeader + "echo 1 dangling\necho 2 loop1\necho 3 gone\necho 4 x\necho 5 root\necho 6 above\\ root\n");
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, ExistingFileIsReplacedKeepingItsModeAndOwner)
{
	const std::string path = fFolder.PathOf("s.sh");
	WriteFile(path, std::string(5000, '#') + "\nrm -rf everything\n", 04751);
	// Only root can give a file to someone else.
	const bool root = geteuid() == 0;
	if (root) {
		ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
	}
	chmod(path.c_str(), 04751);	// a change of owner drops set-user-id
	WriteFile(fFolder.PathOf("f"), "");
	struct stat before;
	ASSERT_EQ(stat(path.c_str(), &before), 0);

	Write(fFolder.Ref(), "s.sh", {fFolder.Ref("f")}, "cat %F");
	EXPECT_EQ(ReadFile(path), kHeader + "cat f\n");
	struct stat after;
	ASSERT_EQ(stat(path.c_str(), &after), 0);
	EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
	EXPECT_EQ(after.st_mode, S_IFREG | 0751) << "permission bits kept, set-user-id dropped";
	EXPECT_EQ(after.st_uid, before.st_uid);
	EXPECT_EQ(after.st_gid, before.st_gid);
	EXPECT_EQ(Names(fFolder.Path()), (std::vector<std::string>{"f", "s.sh"}));
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, NewFileGetsTheUsualModeLessTheUmask)
{
	WriteFile(fFolder.PathOf("f"), "");
	for (mode_t mask : {022, 077, 0}) {
		SCOPED_TRACE(mask);
		mode_t old = umask(mask);
		const std::string name = "new" + std::to_string(mask) + ".sh";
		Write(fFolder.Ref(), name.c_str(), {fFolder.Ref("f")}, "cat %F");
		umask(old);
		struct stat info;
		ASSERT_EQ(stat(fFolder.PathOf(name).c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
	}
	EXPECT_EQ(Alerts(), "");
}

// What is under the name is replaced by the script, never written through:
// a link's target, wherever it is, and a FIFO stay as they were.
TEST_F(WriterTest, LinksFifosAndSocketsUnderTheNameAreReplaced)
{
	TempFolder elsewhere;
	WriteFile(elsewhere.PathOf("target"), "target's own");
	MakeLink(elsewhere.PathOf("target"), fFolder.PathOf("live"));
	MakeLink(elsewhere.PathOf("created by following"), fFolder.PathOf("dangling"));
	MakeLink("/dev/full", fFolder.PathOf("full"));
	ASSERT_EQ(mkfifo(fFolder.PathOf("fifo").c_str(), 0600), 0);
	int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	const std::string socketPath = fFolder.PathOf("socket");
	ASSERT_LT(socketPath.size(), sizeof address.sun_path);
	socketPath.copy(address.sun_path, socketPath.size());
	ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

	// More than a FIFO holds, which would block a writer that opened it.
	std::vector<entry_ref> refs(3000, fFolder.Ref(std::string(100, 'x')));
	const std::string line = "echo " + std::string(100, 'x') + "\n";
	std::string expected = kHeader;
	for (size_t i = 0; i < refs.size(); i++)
		expected += line;
	for (const char* name : {"live", "dangling", "full", "fifo", "socket"}) {
		SCOPED_TRACE(name);
		Write(fFolder.Ref(), name, refs, "echo %F");
		struct stat info;
		ASSERT_EQ(lstat(fFolder.PathOf(name).c_str(), &info), 0);
		EXPECT_TRUE(S_ISREG(info.st_mode));
		EXPECT_EQ(ReadFile(fFolder.PathOf(name)), expected);
	}
	close(socketFd);
	EXPECT_EQ(ReadFile(elsewhere.PathOf("target")), "target's own");
	EXPECT_EQ(Names(elsewhere.Path()), std::vector<std::string>{"target"});
	EXPECT_EQ(Names(fFolder.Path()), (std::vector<std::string>{"dangling", "fifo", "full", "live", "socket"}));
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, ReadOnlyFileAndDeviceUnderTheNameAreLeftAlone)
{
	const std::string readOnly = fFolder.PathOf("read only.sh");
	WriteFile(readOnly, "old", 0444);
	const bool root = geteuid() == 0;
	// Root may write any file but one on a read-only volume; the device
	// needs root to be made.
	if (root) {
		ASSERT_EQ(mknod(fFolder.PathOf("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
	}
	// Anyone may make files here: only the file's own mode stands in the way.
	chmod(fFolder.Path().c_str(), 0777);

	std::string result = InChild([&]() -> std::string {
		if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
			return "cannot give up root's privileges";
		BMessage selection = Selection({fFolder.Ref("x")});
		BMessage request = SaveRequest(fFolder.Ref(), "read only.sh");
		WriteScript(&request, &selection, "echo %F", true);
		return Describe(fDisplay.Alerts());
	});
	EXPECT_EQ(result, AlertLine("Can't create script file"));
	EXPECT_EQ(ReadFile(readOnly), "old");
	if (root) {
		Write(fFolder.Ref(), "null", {fFolder.Ref("x")}, "echo %F", true);
		EXPECT_EQ(Alerts(), AlertLine("Can't create script file"));
		struct stat info;
		ASSERT_EQ(lstat(fFolder.PathOf("null").c_str(), &info), 0);
		EXPECT_TRUE(S_ISCHR(info.st_mode));
	}
}

TEST_F(WriterTest, PathsAndLinesOfAnyLength)
{
	std::string folder = fFolder.Path();
	for (int i = 0; i < 4; i++)
		folder += "/" + std::string(200, static_cast<char>('a' + i));
	std::filesystem::create_directories(folder);
	const std::string leaf = std::string(254, 'n') + " ";
	WriteFile(folder + "/" + leaf, "");
	const std::string name(250, 's');
	const std::string tmpl = std::string(600, 'x') + " %P/%F";

	Write(RefFor(folder), name.c_str(), {entry_ref(folder.c_str(), leaf.c_str())}, tmpl.c_str());
	EXPECT_EQ(ReadFile(folder + "/" + name),
		kHeader + std::string(600, 'x') + " " + EscapeForShell(folder) + "/" + EscapeForShell(leaf) + "\n");
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, EmptyTemplateShowsItsAlertAndTouchesNothing)
{
	WriteFile(fFolder.PathOf("keep.sh"), "old");
	Write(fFolder.Ref(), "keep.sh", {fFolder.Ref("keep.sh")}, "", true);
	Write(fFolder.Ref(), "keep.sh", {fFolder.Ref("keep.sh")}, nullptr, true);
	BMessage noFolder;
	WriteScript(&noFolder, nullptr, "", false);	// tested before the request is read
	EXPECT_EQ(ReadFile(fFolder.PathOf("keep.sh")), "old");
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{"keep.sh"});
	const std::string alert = AlertLine("Output must be something...", "info");
	EXPECT_EQ(Alerts(), alert + alert + alert);
}

TEST_F(WriterTest, RequestThatNamesNoFileDoesNothing)
{
	const entry_ref folder = fFolder.Ref();
	BMessage noDirectory(B_SAVE_REQUESTED);
	noDirectory.AddString("name", "s.sh");
	BMessage noName(B_SAVE_REQUESTED);
	noName.AddRef("directory", &folder);
	BMessage neither(B_SAVE_REQUESTED);
	BMessage selection = Selection({fFolder.Ref("x")});
	for (BMessage* request : {&noDirectory, &noName, &neither, static_cast<BMessage*>(nullptr)})
		WriteScript(request, &selection, "echo %F", true);
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{});
	EXPECT_EQ(Alerts(), "");
}

TEST_F(WriterTest, FileThatCannotBeCreated)
{
	std::filesystem::create_directories(fFolder.PathOf("sub"));
	struct Case {
		const char* why;
		entry_ref folder;
		const char* name;
	};
	const Case cases[] = {
		{"folder missing", fFolder.Ref("missing"), "s.sh"},
		{"folder's own folder missing", entry_ref(fFolder.PathOf("a/b").c_str(), "c"), "s.sh"},
		{"name of a folder", fFolder.Ref(), "sub"},
		{"empty name", fFolder.Ref(), ""},
		{"absolute name", fFolder.Ref(), "/tmp/kaltro-elsewhere.sh"},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.why);
		size_t before = fDisplay.Alerts().size();
		Write(row.folder, row.name, {fFolder.Ref("sub")}, "echo %F", true);
		ASSERT_EQ(fDisplay.Alerts().size(), before + 1);
		EXPECT_EQ(Describe({fDisplay.Alerts().back()}), AlertLine("Can't create script file"));
	}
	EXPECT_FALSE(Exists("/tmp/kaltro-elsewhere.sh"));
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{"sub"});
}

// After a failed save, a save that works and is started; once its shell has
// run, a shell of the failed save would have had its time as well.
std::string StartedAfterControl(testing_support::RecordingDisplay& display, const std::string& writable,
	const std::string& marker)
{
	size_t alerts = display.Alerts().size();
	BMessage request = SaveRequest(RefFor(writable), "control.sh");
	BMessage selection = Selection({RefFor(writable + "/x")});
	WriteScript(&request, &selection, ": > %P/control", true);
	if (display.Alerts().size() != alerts || !WaitForFile(writable + "/control"))
		return "control failed";
	return Exists(marker) ? "started" : "not started";
}

TEST_F(WriterTest, ShortWriteLeavesTheOldScriptAndNothingIsStarted)
{
	const std::string folder = fFolder.Path();
	const std::string old = "#!/bin/sh\n\necho old\n";
	WriteFile(folder + "/s.sh", old);
	const std::string line = ": > " + EscapeForShell(folder) + "/ran_1\n";
	const rlim_t limit = kHeader.size() + 2 * line.size() + line.size() / 2;
	std::string result = InChild([&] {
		signal(SIGXFSZ, SIG_IGN);
		rlimit previous;
		getrlimit(RLIMIT_FSIZE, &previous);
		rlimit low = {limit, previous.rlim_max};
		setrlimit(RLIMIT_FSIZE, &low);
		BMessage request = SaveRequest(fFolder.Ref(), "s.sh");
		BMessage selection = Selection({fFolder.Ref("a"), fFolder.Ref("b"), fFolder.Ref("c")});
		WriteScript(&request, &selection, ": > %P/ran_%N", true);
		setrlimit(RLIMIT_FSIZE, &previous);
		std::string out = Describe(fDisplay.Alerts());
		for (const std::string& name : Names(folder))
			out += name + "\n";
		return out + StartedAfterControl(fDisplay, folder, folder + "/ran_1");
	});
	EXPECT_EQ(result, AlertLine("Can't write script file") + "s.sh\nnot started");
	EXPECT_EQ(ReadFile(folder + "/s.sh"), old);
}

// Where a file cannot be made without a name (or named later through
// /proc), the new file gets a temporary name of its own, which a failure
// takes away again.
TEST_F(WriterTest, WithoutUnnamedFilesATemporaryNameServesAndGoesOnFailure)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "hiding /proc needs root";
	const std::string folder = fFolder.Path();
	const std::string old = "#!/bin/sh\n\necho old\n";
	WriteFile(folder + "/s.sh", old, 0750);
	std::string result = InChild([&]() -> std::string {
		// /proc hidden in a mount namespace of the child's own.
		if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
			|| mount("kaltro-test", "/proc", "tmpfs", 0, "size=4k") != 0 || access("/proc/self/fd", F_OK) == 0)
			return "skip: cannot hide /proc here";
		std::string out;
		signal(SIGXFSZ, SIG_IGN);
		rlimit previous;
		getrlimit(RLIMIT_FSIZE, &previous);
		rlimit low = {20, previous.rlim_max};
		setrlimit(RLIMIT_FSIZE, &low);
		BMessage request = SaveRequest(fFolder.Ref(), "s.sh");
		BMessage selection = Selection({fFolder.Ref("a"), fFolder.Ref("b")});
		WriteScript(&request, &selection, "echo %F", false);
		out += ReadFile(folder + "/s.sh") == old ? "old kept\n" : "old changed\n";
		for (const std::string& name : Names(folder))
			out += name + "\n";
		setrlimit(RLIMIT_FSIZE, &previous);
		WriteScript(&request, &selection, "echo %F", false);
		out += ReadFile(folder + "/s.sh");
		struct stat info;
		stat((folder + "/s.sh").c_str(), &info);
		out += std::to_string(info.st_mode & 07777) + "\n";
		for (const std::string& name : Names(folder))
			out += name + "\n";
		return out + Describe(fDisplay.Alerts());
	});
	if (result.starts_with("skip: "))
		GTEST_SKIP() << result.substr(6);
	EXPECT_EQ(result, "old kept\ns.sh\n" + kHeader + "echo a\necho b\n" + std::to_string(0750) + "\ns.sh\n"
		+ AlertLine("Can't write script file"));
}

TEST_F(WriterTest, ReadOnlyFolderGivesItsAlertAndNothingIsStarted)
{
	// Mode bits do not stop root, so the save runs in a child that has given
	// up its privileges.
	const std::string readOnly = fFolder.PathOf("read only");
	const std::string writable = fFolder.PathOf("writable");
	std::filesystem::create_directories(readOnly);
	std::filesystem::create_directories(writable);
	const std::string marker = writable + "/started";
	WriteFile(readOnly + "/old.sh", "#!/bin/sh\n\n: > " + EscapeForShell(marker) + "\n");
	chmod(fFolder.Path().c_str(), 0755);
	chmod(readOnly.c_str(), 0555);
	chmod(writable.c_str(), 0777);

	std::string result = InChild([&]() -> std::string {
		if (geteuid() == 0) {
			if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
				return "skip: cannot give up root's privileges here";
		}
		BMessage selection = Selection({RefFor(readOnly + "/old.sh")});
		for (const char* name : {"old.sh", "new.sh"}) {
			BMessage request = SaveRequest(RefFor(readOnly), name);
			WriteScript(&request, &selection, "echo %F", true);
		}
		return Describe(fDisplay.Alerts()) + StartedAfterControl(fDisplay, writable, marker);
	});
	if (result.starts_with("skip: "))
		GTEST_SKIP() << result.substr(6);
	const std::string alert = AlertLine("Can't create script file");
	EXPECT_EQ(result, alert + alert + "not started");
	EXPECT_EQ(Names(readOnly), std::vector<std::string>{"old.sh"});
}

}	// namespace
