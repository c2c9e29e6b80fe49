/*
 * Checks how shell scripts are built from a selection and a template, saved into a folder and
 * optionally started. WriterTest passes request and selection messages through its Save helpers to
 * SaveScript, with a callback that records a shell start instead of making one, and then compares
 * the outcome with what is on disk. Saves that need lowered limits, a hidden mount or fewer
 * privileges run inside InChild, and their findings come back as one string. MemoryOutput takes
 * the script text without a file, and WriterAlertTest reads the alerts from a recording display.
 */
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
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingDisplay.h"
#include "ScriptWriter.h"
#include "TemplateExpansion.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;
using namespace std::string_literals;

namespace {

// Eleven bytes: nine for the interpreter line and two newlines. The tests that cut a write short
// count on this length.
const std::string kHeader = "#!/bin/sh\n\n";

// Directory iteration has no fixed order, so the names are sorted and expected lists must be in
// byte order. Comparing the full list also catches a temporary file left behind by a save.
std::vector<std::string> Names(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Saves with no display at all: what happened is in the outcome, and the
// shell is a recorder, so "nothing was started" needs no waiting.
class WriterTest : public testing::Test {
protected:
	// The callback reads the script at the moment the shell is asked for, so a start before the
	// file is complete under its name would show in fContentAtStart. It reads fStartAnswer only
	// when called, so a test sets the answer before saving.
	SaveResult Save(const BMessage* request, const BMessage* selection, const char* tmpl, bool run)
	{
		return SaveScript(request, selection, tmpl, run, [this](const char* path) {
			fStarted.push_back(path);
			fContentAtStart = ReadFile(path);
			return fStartAnswer;
		});
	}

	// Builds both messages on the stack for the one call. The run flag is off unless given, so a
	// test that wants to prove a failed save starts nothing has to pass true.
	SaveResult Save(const entry_ref& folder, const char* name, const std::vector<entry_ref>& refs,
		const char* tmpl, bool run = false)
	{
		BMessage request = SaveRequest(folder, name);
		BMessage selection = Selection(refs);
		return Save(&request, &selection, tmpl, run);
	}

	// Grows with each start within a test, so a test that expects one start per save clears it in
	// between. The fixture is built anew for each test.
	std::vector<std::string> fStarted;
	std::string fContentAtStart;
	ShellStart fStartAnswer = ShellStart::Started;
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
	for (const char* name : {"one.sh", "two.sh"}) {
		SaveResult saved = Save(fFolder.Ref(), name, refs, "cp %F /backup/%N.bak");
		EXPECT_EQ(saved.outcome, SaveOutcome::Written);
		EXPECT_EQ(saved.scriptPath, fFolder.PathOf(name));
		EXPECT_EQ(ReadFile(fFolder.PathOf(name)), expected);
	}
	EXPECT_EQ(fStarted, std::vector<std::string>{});

	struct stat info;
	ASSERT_EQ(stat(fFolder.PathOf("one.sh").c_str(), &info), 0);
	// Masks the execute bits of owner, group and others together, so a single one of them fails
	// the check.
	EXPECT_EQ(info.st_mode & 0111, 0u) << "the writer makes nothing executable";
}

TEST_F(WriterTest, FolderPathEscapedAndBlankTemplateKept)
{
	WriteFile(fFolder.PathOf("f"), "");
	EXPECT_EQ(Save(fFolder.Ref(), "s.sh", {fFolder.Ref("f")}, "ls %P").outcome, SaveOutcome::Written);
	EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")), kHeader + "ls " + EscapeForShell(fFolder.Path()) + "\n");

	// A template of three blanks is not an empty one: it gives one line of three blanks per entry.
	// The same entry given twice gives two lines, so duplicates are not merged.
	EXPECT_EQ(Save(fFolder.Ref(), "blank.sh", {fFolder.Ref("f"), fFolder.Ref("f")}, "   ").outcome,
		SaveOutcome::Written);
	EXPECT_EQ(ReadFile(fFolder.PathOf("blank.sh")), kHeader + "   \n   \n");
}

TEST_F(WriterTest, SelectionWithoutRefsGivesTheHeaderAlone)
{
	BMessage empty;
	BMessage wrongType;
	wrongType.AddString("refs", "not a ref");
	// No refs field, a refs field of another type and no message at all count alike as an empty
	// selection. The old content is put back on each pass, so the header alone shows that this
	// pass replaced it.
	for (BMessage* selection : {&empty, &wrongType, static_cast<BMessage*>(nullptr)}) {
		WriteFile(fFolder.PathOf("s.sh"), "old content");
		BMessage request = SaveRequest(fFolder.Ref(), "s.sh");
		EXPECT_EQ(Save(&request, selection, "echo %F", false).outcome, SaveOutcome::Written);
		EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")), kHeader);
	}
}

// %F names what was selected from the folder the script runs in: a link's
// end where it lies there too, else the link itself, which commands follow.
// "rm -f -- %F" on a.jpg -> ../other/thesis.odt must not reach the
// thesis.odt of this folder.
TEST_F(WriterTest, SelectedLinksNameTheirEndOnlyWhereItLiesInTheirFolder)
{
	std::filesystem::create_directories(fFolder.PathOf("real"));
	std::filesystem::create_directories(fFolder.PathOf("files"));
	std::filesystem::create_directories(fFolder.PathOf("other"));
	WriteFile(fFolder.PathOf("files/target.txt"), "");
	WriteFile(fFolder.PathOf("files/thesis.odt"), "");
	WriteFile(fFolder.PathOf("other/thesis.odt"), "");
	// The save goes through this link, so the script lands in real while its reported path keeps
	// the name "linked folder".
	MakeLink("real", fFolder.PathOf("linked folder"));
	struct Case {
		const char* link;
		const char* target;
		const char* leaf;
	};
	// What counts is where a link ends, not how its target is spelled. "down" starts inside files,
	// but sub/../.. climbs to the parent and ends in other, so it keeps its own name. "chain out"
	// passes a.jpg on its way out and is still named "chain out". A script's status is that of its
	// last command, so the last row must be one that rm can remove: rm refuses the folder sub, and
	// that failure stays hidden only because another line follows.
	const Case cases[] = {
		{"cat.jpg", "thesis.odt", "thesis.odt"},
		{"same by a detour", "../files/thesis.odt", "thesis.odt"},
		{"absolute", "", "thesis.odt"},	// target: the absolute path of files/thesis.odt
		{"chain", "cat.jpg", "thesis.odt"},
		{"a.jpg", "../other/thesis.odt", "a.jpg"},
		{"down", "sub/../../other/thesis.odt", "down"},
		{"chain out", "a.jpg", "chain out"},
		{"folder here", "sub", "sub"},
		{"folder elsewhere", "../other", "folder elsewhere"},
	};
	// "down" can only be resolved if sub exists, since its path passes through it.
	std::filesystem::create_directories(fFolder.PathOf("files/sub"));
	std::vector<entry_ref> refs;
	std::string expected = kHeader;
	for (const Case& row : cases) {
		// The absolute path is known only at run time, so an empty target in the table stands for
		// it.
		const std::string target = row.target[0] != '\0' ? row.target : fFolder.PathOf("files/thesis.odt");
		MakeLink(target, fFolder.PathOf("files/"s + row.link));
		refs.emplace_back(fFolder.PathOf("files").c_str(), row.link);
		expected += "rm -f -- " + EscapeForShell(row.leaf) + "\n";
	}

	SaveResult saved = Save(fFolder.Ref("linked folder"), "s.sh", refs, "rm -f -- %F");
	EXPECT_EQ(saved.outcome, SaveOutcome::Written);
	EXPECT_EQ(saved.scriptPath, fFolder.PathOf("linked folder/s.sh"));
	EXPECT_EQ(ReadFile(fFolder.PathOf("real/s.sh")), expected);

	// Run where the selection lies, as it is run: the links go, every
	// file stays.
	ASSERT_EQ(RunProgram({"/bin/sh", {"sh", "-c", "cd \"$1\" && sh \"$2\"", "sh", fFolder.PathOf("files"),
		fFolder.PathOf("real/s.sh")}, {}, "", ""}), 0);
	// Had a.jpg been replaced by its end's leaf name, rm would have been given thesis.odt and left
	// the link in place. The file in other survives because rm removes a link and not what it
	// points to.
	EXPECT_TRUE(Exists(fFolder.PathOf("other/thesis.odt")));
	EXPECT_FALSE(Exists(fFolder.PathOf("files/a.jpg")));
	EXPECT_FALSE(Exists(fFolder.PathOf("files/thesis.odt"))) << "the end in the folder is named";

	// %P is the chosen folder's own path, a link there kept as it is.
	EXPECT_EQ(Save(fFolder.Ref("linked folder"), "p.sh", {refs[4]}, "%P %F").outcome, SaveOutcome::Written);
	// refs[4] is a.jpg, counted from zero in the table above, so a row added before it shifts the
	// index.
	EXPECT_EQ(ReadFile(fFolder.PathOf("real/p.sh")),
		kHeader + EscapeForShell(fFolder.PathOf("linked folder")) + " a.jpg\n");
}

// The root folder has no name, and an empty %F would make "rm -rf %P/%F"
// remove the save folder itself.
TEST_F(WriterTest, EntriesThatLeadNowhereOrToTheRootKeepTheirOwnNames)
{
	MakeLink("nowhere", fFolder.PathOf("dangling"));
	// The two links point at each other, so following either never ends and the lookup fails.
	MakeLink("loop2", fFolder.PathOf("loop1"));
	MakeLink("loop1", fFolder.PathOf("loop2"));
	MakeLink("/", fFolder.PathOf("root"));
	// The parent of the root is the root itself, so this link ends there as well, though its
	// target is spelled differently.
	MakeLink("/..", fFolder.PathOf("above root"));
	WriteFile(fFolder.PathOf("gone"), "");
	std::vector<entry_ref> refs = {fFolder.Ref("dangling"), fFolder.Ref("loop1"), fFolder.Ref("gone"),
		entry_ref((fFolder.Path() + "/removed folder").c_str(), "x"), fFolder.Ref("root"),
		fFolder.Ref("above root")};
	// Removed only after its ref was taken: the selection still holds an entry that is no longer
	// on disk when the save runs.
	std::filesystem::remove(fFolder.PathOf("gone"));

	EXPECT_EQ(Save(fFolder.Ref(), "s.sh", refs, "echo %N %F").outcome, SaveOutcome::Written);
	EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")),
		kHeader + "echo 1 dangling\necho 2 loop1\necho 3 gone\necho 4 x\necho 5 root\necho 6 above\\ root\n");
}

TEST_F(WriterTest, ExistingFileIsReplacedKeepingItsModeAndOwner)
{
	const std::string path = fFolder.PathOf("s.sh");
	// The saver's own; another user's is KeptAttributesTest's.
	WriteFile(path, std::string(5000, '#') + "\nrm -rf everything\n", 04751);
	// chmod is not subject to the umask, so the file has exactly this mode, the set-user-id bit
	// included. The old content is far longer than the new script, so any rest of it would show.
	chmod(path.c_str(), 04751);
	WriteFile(fFolder.PathOf("f"), "");
	struct stat before;
	ASSERT_EQ(stat(path.c_str(), &before), 0);

	EXPECT_EQ(Save(fFolder.Ref(), "s.sh", {fFolder.Ref("f")}, "cat %F").outcome, SaveOutcome::Written);
	EXPECT_EQ(ReadFile(path), kHeader + "cat f\n");
	struct stat after;
	ASSERT_EQ(stat(path.c_str(), &after), 0);
	// A file written in place keeps its inode number, while a new file that takes over the name
	// has another.
	EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
	EXPECT_EQ(after.st_mode, S_IFREG | 0751) << "permission bits kept, set-user-id dropped";
	EXPECT_EQ(after.st_uid, before.st_uid);
	EXPECT_EQ(after.st_gid, before.st_gid);
	EXPECT_EQ(Names(fFolder.Path()), (std::vector<std::string>{"f", "s.sh"}));
}

TEST_F(WriterTest, NewFileGetsTheUsualModeLessTheUmask)
{
	WriteFile(fFolder.PathOf("f"), "");
	// The expected modes are 0666 less the mask: 0644 for 022, 0600 for 077 and 0666 for 0. The
	// file names carry the mask in decimal, so 022 gives new18.sh.
	for (mode_t mask : {022, 077, 0}) {
		SCOPED_TRACE(mask);
		mode_t old = umask(mask);
		const std::string name = "new" + std::to_string(mask) + ".sh";
		SaveOutcome outcome = Save(fFolder.Ref(), name.c_str(), {fFolder.Ref("f")}, "cat %F").outcome;
		// The umask belongs to the whole process, so it is put back before any check can leave the
		// test.
		umask(old);
		EXPECT_EQ(outcome, SaveOutcome::Written);
		struct stat info;
		ASSERT_EQ(stat(fFolder.PathOf(name).c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
	}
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
	// Strictly less, so that a zero byte of the cleared address still ends the path. A long
	// temporary folder path fails here rather than being cut.
	ASSERT_LT(socketPath.size(), sizeof address.sun_path);
	socketPath.copy(address.sun_path, socketPath.size());
	ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

	// More than a FIFO holds, which would block a writer that opened it.
	std::vector<entry_ref> refs(3000, fFolder.Ref(std::string(100, 'x')));
	// Each line is 106 bytes: five for "echo ", a hundred for the name and one newline. With 3000
	// lines and the header the script has 318011 bytes.
	const std::string line = "echo " + std::string(100, 'x') + "\n";
	std::string expected = kHeader;
	for (size_t i = 0; i < refs.size(); i++)
		expected += line;
	for (const char* name : {"live", "dangling", "full", "fifo", "socket"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(Save(fFolder.Ref(), name, refs, "echo %F").outcome, SaveOutcome::Written);
		struct stat info;
		// lstat looks at the name itself. stat would follow a link that was left in place and
		// report its regular target.
		ASSERT_EQ(lstat(fFolder.PathOf(name).c_str(), &info), 0);
		EXPECT_TRUE(S_ISREG(info.st_mode));
		EXPECT_EQ(ReadFile(fFolder.PathOf(name)), expected);
	}
	close(socketFd);
	EXPECT_EQ(ReadFile(elsewhere.PathOf("target")), "target's own");
	// A writer that followed the dangling link would have made "created by following" here.
	EXPECT_EQ(Names(elsewhere.Path()), std::vector<std::string>{"target"});
	EXPECT_EQ(Names(fFolder.Path()), (std::vector<std::string>{"dangling", "fifo", "full", "live", "socket"}));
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

	// The order of giving up privileges matters: groups and group id go first, because after
	// setuid the process may no longer change them. Without root the child simply saves as the
	// current user.
	std::string result = InChild([&]() -> std::string {
		if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
			return "cannot give up root's privileges";
		SaveResult saved = Save(fFolder.Ref(), "read only.sh", {fFolder.Ref("x")}, "echo %F", true);
		// The save records its starts in the child's copy of fStarted, so the count has to travel
		// back in the string.
		return std::string(OutcomeName(saved.outcome)) + " " + saved.scriptPath + ", started "
			+ std::to_string(fStarted.size());
	});
	EXPECT_EQ(result, "CannotCreate " + readOnly + ", started 0");
	EXPECT_EQ(ReadFile(readOnly), "old");
	// This save runs as root in the test process itself, where mode bits would not stop it, so the
	// refusal must come from what is under the name.
	if (root) {
		EXPECT_EQ(Save(fFolder.Ref(), "null", {fFolder.Ref("x")}, "echo %F", true).outcome,
			SaveOutcome::CannotCreate);
		EXPECT_EQ(fStarted, std::vector<std::string>{});
		struct stat info;
		ASSERT_EQ(lstat(fFolder.PathOf("null").c_str(), &info), 0);
		EXPECT_TRUE(S_ISCHR(info.st_mode));
	}
}

// Root could otherwise put a plain file in place of /dev/stdout. A name
// that is not there keeps the test harmless should the refusal break.
TEST_F(WriterTest, NothingIsSavedInTheDeviceFolder)
{
	const std::string name = "kaltro-writer-test-" + std::to_string(getpid()) + ".sh";
	SaveResult saved = Save(script_test::RefFor("/dev"), name.c_str(), {fFolder.Ref("x")}, "echo %F", true);
	EXPECT_EQ(saved.outcome, SaveOutcome::CannotCreate);
	EXPECT_EQ(fStarted, std::vector<std::string>{});
	struct stat info;
	// If the file is there after all, it is removed before the failure is reported, so nothing
	// stays behind in /dev.
	if (lstat(("/dev/" + name).c_str(), &info) == 0) {
		unlink(("/dev/" + name).c_str());
		ADD_FAILURE() << "a script was saved in /dev";
	}
}

TEST_F(WriterTest, PathsAndLinesOfAnyLength)
{
	// Four folders of 200 characters each make a path of more than 800. The leaf is 254 letters
	// and a blank, 255 bytes in all, the usual limit for one name, and its last blank must be
	// escaped too.
	std::string folder = fFolder.Path();
	for (int i = 0; i < 4; i++)
		folder += "/" + std::string(200, static_cast<char>('a' + i));
	std::filesystem::create_directories(folder);
	const std::string leaf = std::string(254, 'n') + " ";
	WriteFile(folder + "/" + leaf, "");
	// Five bytes below the usual limit of 255, so a longer temporary name built by adding to this
	// one would not fit.
	const std::string name(250, 's');
	const std::string tmpl = std::string(600, 'x') + " %P/%F";

	SaveResult saved = Save(RefFor(folder), name.c_str(), {entry_ref(folder.c_str(), leaf.c_str())}, tmpl.c_str());
	EXPECT_EQ(saved.outcome, SaveOutcome::Written);
	EXPECT_EQ(saved.scriptPath, folder + "/" + name);
	EXPECT_EQ(ReadFile(folder + "/" + name),
		kHeader + std::string(600, 'x') + " " + EscapeForShell(folder) + "/" + EscapeForShell(leaf) + "\n");
}

TEST_F(WriterTest, EmptyTemplateTouchesNothing)
{
	WriteFile(fFolder.PathOf("keep.sh"), "old");
	EXPECT_EQ(Save(fFolder.Ref(), "keep.sh", {fFolder.Ref("keep.sh")}, "", true).outcome,
		SaveOutcome::EmptyTemplate);
	// A null template counts as an empty one. The run flag is set in both saves, so a start would
	// be recorded.
	EXPECT_EQ(Save(fFolder.Ref(), "keep.sh", {fFolder.Ref("keep.sh")}, nullptr, true).outcome,
		SaveOutcome::EmptyTemplate);
	BMessage noFolder;
	// Tested before the request is read.
	EXPECT_EQ(Save(&noFolder, nullptr, "", false).outcome, SaveOutcome::EmptyTemplate);
	EXPECT_EQ(ReadFile(fFolder.PathOf("keep.sh")), "old");
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{"keep.sh"});
	EXPECT_EQ(fStarted, std::vector<std::string>{});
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
	// A field that is absent, or no request at all, means there is no target. A name that is
	// present but empty is another case and gives CannotCreate, as the next test shows.
	for (BMessage* request : {&noDirectory, &noName, &neither, static_cast<BMessage*>(nullptr)}) {
		SaveResult saved = Save(request, &selection, "echo %F", true);
		EXPECT_EQ(saved.outcome, SaveOutcome::NoTarget);
		EXPECT_EQ(saved.scriptPath, "");
	}
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{});
	EXPECT_EQ(fStarted, std::vector<std::string>{});
}

TEST_F(WriterTest, FileThatCannotBeCreated)
{
	std::filesystem::create_directories(fFolder.PathOf("sub"));
	struct Case {
		const char* why;
		entry_ref folder;
		const char* name;
	};
	// The folder sub already exists, so the third row asks for a name that a folder holds. The
	// last row must not lead out of the chosen folder, which is why the path in /tmp is checked
	// afterwards.
	const Case cases[] = {
		{"folder missing", fFolder.Ref("missing"), "s.sh"},
		{"folder's own folder missing", entry_ref(fFolder.PathOf("a/b").c_str(), "c"), "s.sh"},
		{"name of a folder", fFolder.Ref(), "sub"},
		{"empty name", fFolder.Ref(), ""},
		{"absolute name", fFolder.Ref(), "/tmp/kaltro-elsewhere.sh"},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.why);
		EXPECT_EQ(Save(row.folder, row.name, {fFolder.Ref("sub")}, "echo %F", true).outcome,
			SaveOutcome::CannotCreate);
	}
	EXPECT_FALSE(Exists("/tmp/kaltro-elsewhere.sh"));
	EXPECT_EQ(Names(fFolder.Path()), std::vector<std::string>{"sub"});
	EXPECT_EQ(fStarted, std::vector<std::string>{});
}

TEST_F(WriterTest, ShortWriteLeavesTheOldScriptAndNothingIsStarted)
{
	const std::string folder = fFolder.Path();
	const std::string old = "#!/bin/sh\n\necho old\n";
	WriteFile(folder + "/s.sh", old);
	const std::string line = ": > " + EscapeForShell(folder) + "/ran_1\n";
	// Room for the header and two and a half lines, so the write breaks off in the middle of the
	// third. The numbers 1 to 3 have one digit each, so the lines are equally long.
	const rlim_t limit = kHeader.size() + 2 * line.size() + line.size() / 2;
	std::string result = InChild([&] {
		// Crossing the limit raises this signal, which by default ends the process. Ignored, it
		// lets the write fail with EFBIG instead.
		signal(SIGXFSZ, SIG_IGN);
		rlimit previous;
		getrlimit(RLIMIT_FSIZE, &previous);
		// Only the soft limit is lowered. The hard one stays as it was, so the child can raise the
		// soft limit again without privileges.
		rlimit low = {limit, previous.rlim_max};
		setrlimit(RLIMIT_FSIZE, &low);
		SaveResult saved
			= Save(fFolder.Ref(), "s.sh", {fFolder.Ref("a"), fFolder.Ref("b"), fFolder.Ref("c")},
				": > %P/ran_%N", true);
		setrlimit(RLIMIT_FSIZE, &previous);
		// A write that crosses the limit is cut short without an error, and only the next one gets
		// EFBIG. Seeing that status shows that the writer went on after the short write.
		std::string out = std::string(OutcomeName(saved.outcome))
			+ (saved.status == status_from_errno(EFBIG) ? " for EFBIG\n" : " for another reason\n");
		for (const std::string& name : Names(folder))
			out += name + "\n";
		return out + "started " + std::to_string(fStarted.size());
	});
	EXPECT_EQ(result, "CannotWrite for EFBIG\ns.sh\nstarted 0");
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
	// The mount tree is made private before /proc is covered, or the new mount could spread to the
	// namespace the child came from. The access check makes sure that /proc/self/fd is really out
	// of reach.
	std::string result = InChild([&]() -> std::string {
		// /proc hidden in a mount namespace of the child's own.
		if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
			|| mount("kaltro-test", "/proc", "tmpfs", 0, "size=4k") != 0 || access("/proc/self/fd", F_OK) == 0)
			return "skip: cannot hide /proc here";
		std::string out;
		signal(SIGXFSZ, SIG_IGN);
		rlimit previous;
		getrlimit(RLIMIT_FSIZE, &previous);
		// Header and first line take 18 bytes and the second line would bring the script to 25, so
		// a limit of 20 cuts it inside the second line.
		rlimit low = {20, previous.rlim_max};
		setrlimit(RLIMIT_FSIZE, &low);
		const std::vector<entry_ref> refs = {fFolder.Ref("a"), fFolder.Ref("b")};
		out += OutcomeName(Save(fFolder.Ref(), "s.sh", refs, "echo %F").outcome) + "\n"s;
		out += ReadFile(folder + "/s.sh") == old ? "old kept\n" : "old changed\n";
		for (const std::string& name : Names(folder))
			out += name + "\n";
		// With the limit lifted the same save must succeed, which shows that the first failure
		// left nothing in its way.
		setrlimit(RLIMIT_FSIZE, &previous);
		out += OutcomeName(Save(fFolder.Ref(), "s.sh", refs, "echo %F").outcome) + "\n"s;
		out += ReadFile(folder + "/s.sh");
		struct stat info;
		stat((folder + "/s.sh").c_str(), &info);
		// Printed in decimal, as is the expected 0750 below, so both read 488.
		out += std::to_string(info.st_mode & 07777) + "\n";
		for (const std::string& name : Names(folder))
			out += name + "\n";
		return out;
	});
	// A skip counts only in the test process, so the child sends its reason as text and the six
	// characters of the prefix are cut off here.
	if (result.starts_with("skip: "))
		GTEST_SKIP() << result.substr(6);
	EXPECT_EQ(result, "CannotWrite\nold kept\ns.sh\nWritten\n" + kHeader + "echo a\necho b\n"
		+ std::to_string(0750) + "\ns.sh\n");
}

TEST_F(WriterTest, ReadOnlyFolderCannotTakeAScriptAndNothingIsStarted)
{
	// Mode bits do not stop root, so the save runs in a child that has given
	// up its privileges.
	const std::string readOnly = fFolder.PathOf("read only");
	std::filesystem::create_directories(readOnly);
	WriteFile(readOnly + "/old.sh", "#!/bin/sh\n\necho old\n");
	// The child may run as another user and needs to pass through the outer folder. Only the inner
	// one, without write permission, is to stand in its way.
	chmod(fFolder.Path().c_str(), 0755);
	chmod(readOnly.c_str(), 0555);

	std::string result = InChild([&]() -> std::string {
		if (geteuid() == 0) {
			if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
				return "skip: cannot give up root's privileges here";
		}
		std::string out;
		// An existing script fares no better than a new one: giving a name to another file changes
		// the folder, and the folder's mode forbids that.
		for (const char* name : {"old.sh", "new.sh"}) {
			SaveResult saved = Save(RefFor(readOnly), name, {RefFor(readOnly + "/old.sh")}, "echo %F", true);
			out += OutcomeName(saved.outcome) + (saved.status == B_PERMISSION_DENIED ? " "s : "(other reason) "s);
		}
		return out + "started " + std::to_string(fStarted.size());
	});
	if (result.starts_with("skip: "))
		GTEST_SKIP() << result.substr(6);
	EXPECT_EQ(result, "CannotCreate CannotCreate started 0");
	EXPECT_EQ(Names(readOnly), std::vector<std::string>{"old.sh"});
	EXPECT_EQ(ReadFile(readOnly + "/old.sh"), "#!/bin/sh\n\necho old\n");
}

// The shell is asked for once, on the whole script under its name, and
// what it answers is the outcome.
TEST_F(WriterTest, RunFlagStartsTheShellOnceOnTheWholeScript)
{
	struct Case {
		ShellStart answer;
		SaveOutcome outcome;
	};
	const Case cases[] = {
		{ShellStart::Started, SaveOutcome::Started},
		{ShellStart::NoShell, SaveOutcome::NoShell},
		{ShellStart::Refused, SaveOutcome::CannotRun},
	};
	const std::vector<entry_ref> refs = {fFolder.Ref("a"), fFolder.Ref("b")};
	const std::string script = kHeader + "echo a\necho b\n";
	for (const Case& row : cases) {
		SCOPED_TRACE(OutcomeName(row.outcome));
		fStarted.clear();
		// Set before the save because the callback returns it from inside SaveScript. The same
		// file name serves all three rows, so the later ones replace a script already there.
		fStartAnswer = row.answer;
		SaveResult saved = Save(fFolder.Ref(), "run me.sh", refs, "echo %F", true);
		EXPECT_EQ(saved.outcome, row.outcome);
		EXPECT_EQ(fStarted, std::vector<std::string>{fFolder.PathOf("run me.sh")});
		EXPECT_EQ(fContentAtStart, script);
		EXPECT_EQ(ReadFile(fFolder.PathOf("run me.sh")), script) << "a failed start keeps the script";
	}
	fStarted.clear();
	// The same refs without the run flag end in Written instead of Started, and the cleared list
	// stays empty.
	EXPECT_EQ(Save(fFolder.Ref(), "quiet.sh", refs, "echo %F", false).outcome, SaveOutcome::Written);
	EXPECT_EQ(fStarted, std::vector<std::string>{});
}

// Bytes kept in memory; fails every write from the given one on.
class MemoryOutput : public ScriptOutput {
public:
	// A negative number means that no write fails. Otherwise it is the index of the first failing
	// write, counted from zero.
	explicit MemoryOutput(int failFrom = -1) : fFailFrom(failFrom) {}

	status_t Write(std::string_view bytes) override
	{
		// The count goes up after the comparison: with failFrom 1 the first write compares 0 and
		// passes, the second compares 1 and fails, and so does any later one.
		if (fFailFrom >= 0 && fWrites++ >= fFailFrom) {
			// The first failure adds nothing because fFailed is still false. Only further calls
			// count, so the total stays 0 if the caller stops at once.
			fCallsAfterFailure += fFailed ? 1 : 0;
			fFailed = true;
			return B_DEVICE_FULL;
		}
		fBytes += bytes;
		return B_OK;
	}

	std::string fBytes;
	int fCallsAfterFailure = 0;

private:
	int fFailFrom;
	int fWrites = 0;
	bool fFailed = false;
};

// The text alone, as a stream gets it, is what a save puts in the file.
TEST_F(WriterTest, ScriptTextGoesToAnyOutputAndStopsAtItsFirstFailure)
{
	WriteFile(fFolder.PathOf("target"), "");
	MakeLink("target", fFolder.PathOf("link"));
	// The third name begins with a dash and must come out as ./-c, or mv would read it as an
	// option.
	BMessage selection = Selection({fFolder.Ref("a b"), fFolder.Ref("link"), fFolder.Ref("-c")});
	const char* tmpl = "mv %F %P/%N.old";
	ASSERT_EQ(Save(fFolder.Ref(), "s.sh", {fFolder.Ref("a b"), fFolder.Ref("link"), fFolder.Ref("-c")}, tmpl).outcome,
		SaveOutcome::Written);

	MemoryOutput memory;
	EXPECT_EQ(WriteScriptText(memory, &selection, tmpl, fFolder.Path()), B_OK);
	EXPECT_EQ(memory.fBytes, ReadFile(fFolder.PathOf("s.sh")));
	const std::string folder = EscapeForShell(fFolder.Path());
	EXPECT_EQ(memory.fBytes, kHeader + "mv a\\ b " + folder + "/1.old\nmv target " + folder
		+ "/2.old\nmv ./-c " + folder + "/3.old\n");

	for (int failFrom : {0, 1}) {
		SCOPED_TRACE(failFrom);
		MemoryOutput failing(failFrom);
		EXPECT_EQ(WriteScriptText(failing, &selection, tmpl, fFolder.Path()), B_DEVICE_FULL);
		EXPECT_EQ(failing.fCallsAfterFailure, 0);
		// What got through must be the beginning of the full text, however it is split into
		// writes. With failFrom 0 that is nothing at all.
		EXPECT_EQ(failing.fBytes, memory.fBytes.substr(0, failing.fBytes.size()));
	}
}

// The window's road: each outcome shows its alert, or nothing.
class WriterAlertTest : public testing::Test {
protected:
	std::string Alerts() const { return Describe(fDisplay.Alerts()); }

	testing_support::RecordingDisplay fDisplay;
	TempFolder fFolder;
};

TEST_F(WriterAlertTest, OneTableMapsEachOutcomeToItsAlert)
{
	struct Case {
		SaveOutcome outcome;
		std::string alert;
	};
	// Four outcomes stay silent, NoShell and NoTarget among them although no script was started or
	// saved. Only the empty template gives an alert of the info kind.
	const Case cases[] = {
		{SaveOutcome::Written, ""},
		{SaveOutcome::Started, ""},
		{SaveOutcome::NoShell, ""},
		{SaveOutcome::NoTarget, ""},
		{SaveOutcome::EmptyTemplate, AlertLine("Output must be something...", "info")},
		{SaveOutcome::CannotCreate, AlertLine("Can't create script file")},
		{SaveOutcome::CannotWrite, AlertLine("Can't write script file")},
		{SaveOutcome::CannotRun, AlertLine("Can't run script")},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(OutcomeName(row.outcome));
		// The display keeps its alerts across rows, so only those added after this point belong to
		// the current outcome.
		size_t before = fDisplay.Alerts().size();
		ShowSaveOutcome(row.outcome);
		std::vector<display::AlertRequest> alerts = fDisplay.Alerts();
		EXPECT_EQ(Describe({alerts.begin() + static_cast<std::ptrdiff_t>(before), alerts.end()}), row.alert);
	}
}

TEST_F(WriterAlertTest, WriteScriptShowsWhatItsSaveCameTo)
{
	WriteFile(fFolder.PathOf("a"), "");
	BMessage selection = Selection({fFolder.Ref("a")});
	BMessage good = SaveRequest(fFolder.Ref(), "s.sh");
	BMessage missingFolder = SaveRequest(fFolder.Ref("missing"), "s.sh");
	// A null name stands for a request without one. Its save comes to NoTarget, so it must add no
	// alert to the two expected below.
	BMessage noName = SaveRequest(fFolder.Ref(), nullptr);

	// The order of the calls is the order of the expected alerts. The good request fails here only
	// because of its empty template and is used again below with a real one.
	WriteScript(&good, &selection, "", false);
	WriteScript(&missingFolder, &selection, "echo %F", false);
	WriteScript(&noName, &selection, "echo %F", false);
	EXPECT_EQ(Alerts(), AlertLine("Output must be something...", "info") + AlertLine("Can't create script file"));
	WriteScript(&good, &selection, "echo %F", false);
	EXPECT_EQ(ReadFile(fFolder.PathOf("s.sh")), kHeader + "echo a\n");
	// Still the two from the failed saves: a script that was written shows nothing.
	EXPECT_EQ(fDisplay.Alerts().size(), 2u);
}

}	// namespace
