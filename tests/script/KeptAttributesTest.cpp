// What a replaced script passes on to the new one (owner, group, mode,
// ACLs, attributes), and when a saved script may be started: never when
// anyone but its user could change it, or put another file under its name,
// before the shell reads it.
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptWriter.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using namespace script_test;
using namespace std::string_literals;

namespace {

constexpr uid_t kOther = 65534;	// nobody
constexpr gid_t kOtherGroup = 65534;	// nogroup
const std::string kScript = "#!/bin/sh\n\necho x\n";

// Saves echo %F for entry x as name in folder, with the shell a recorder.
struct Saved {
	SaveResult result;
	int started = 0;
};
Saved SaveIn(const std::string& folder, const char* name, bool run)
{
	Saved saved;
	BMessage request = SaveRequest(RefFor(folder), name);
	BMessage selection = Selection({RefFor(folder + "/x")});
	saved.result = SaveScript(&request, &selection, "echo %F", run, [&](const char*) {
		saved.started++;
		return ShellStart::Started;
	});
	return saved;
}

struct Identity {
	uid_t uid;
	gid_t gid;
	std::vector<gid_t> groups;
};
const Identity kRoot{0, 0, {0}};
const Identity kNobody{kOther, kOtherGroup, {kOtherGroup}};

// Becomes who, in a child: only root can, so only root runs these.
bool Become(const Identity& who)
{
	return setgroups(who.groups.size(), who.groups.data()) == 0 && setgid(who.gid) == 0 && setuid(who.uid) == 0;
}

// From here on, this process's file system refuses any change of owner,
// as one that stores none does.
bool RefuseOwnerChanges()
{
	sock_filter program[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchown, 2, 0),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchownat, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
	};
	sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
	return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

struct stat StatOf(const std::string& path)
{
	struct stat info{};
	EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
	return info;
}

// A file's ACL in the kernel's form: the version, then for each entry its
// tag, its permission bits and its id, little-endian.
struct AclEntry {
	uint16_t tag;
	uint16_t perm;
	uint32_t id;
};
enum : uint16_t { kUserObj = 1, kUser = 2, kGroupObj = 4, kGroup = 8, kMask = 16, kOtherEntry = 32 };
constexpr uint32_t kNoId = 0xFFFFFFFF;

std::string AclBytes(const std::vector<AclEntry>& entries)
{
	std::string bytes;
	auto put = [&](uint32_t value, int count) {
		for (int i = 0; i < count; i++, value >>= 8)
			bytes += static_cast<char>(value & 0xFF);
	};
	put(2, 4);
	for (const AclEntry& entry : entries) {
		put(entry.tag, 2);
		put(entry.perm, 2);
		put(entry.id, 4);
	}
	return bytes;
}

std::string Attribute(const std::string& path, const char* name)
{
	char value[4096];
	ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
	return size < 0 ? "(none)" : std::string(value, static_cast<size_t>(size));
}

class KeptAttributes : public testing::Test {
protected:
	void SetUp() override
	{
		// Every saver may reach the folders below.
		chmod(fFolder.Path().c_str(), 0755);
	}

	// A folder of its own for each case, with owner and mode given.
	std::string Folder(const std::string& name, uid_t owner, mode_t mode)
	{
		const std::string path = fFolder.PathOf(name);
		std::filesystem::create_directory(path);
		EXPECT_EQ(chown(path.c_str(), owner, 0), 0);
		EXPECT_EQ(chmod(path.c_str(), mode), 0);
		return path;
	}

	TempFolder fFolder;
};

// The new file is the saver's unless the old owner is the saver, and in the
// old group only where the saver is in it: a file handed to another user
// could be changed by them before the shell reads it.
TEST_F(KeptAttributes, OwnerAndGroupAreKeptOnlyWhereTheyAreTheSavers)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "giving files to another user and saving as them needs root";
	struct Case {
		const char* why;
		Identity saver;
		uid_t oldUid;
		gid_t oldGid;
		uid_t uid;
		gid_t gid;
	};
	const Case cases[] = {
		{"root over its own", kRoot, 0, 0, 0, 0},
		{"root over another user's", kRoot, kOther, kOtherGroup, 0, 0},
		{"root over its own in a group it is not in", kRoot, 0, kOtherGroup, 0, 0},
		{"root over another user's in root's group", kRoot, kOther, 0, 0, 0},
		{"root in the old group", {0, 0, {0, kOtherGroup}}, kOther, kOtherGroup, 0, kOtherGroup},
		{"a user over their own", kNobody, kOther, kOtherGroup, kOther, kOtherGroup},
		{"a user over root's", kNobody, 0, 0, kOther, kOtherGroup},
		{"a user over root's in a group of theirs", {kOther, kOtherGroup, {kOtherGroup, 100}}, 0, 100, kOther, 100},
	};
	int row = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.why);
		// Not sticky: a user may replace root's file there.
		const std::string folder = Folder("case" + std::to_string(row++), 0, 0777);
		const std::string path = folder + "/s.sh";
		WriteFile(path, "old", 0666);
		ASSERT_EQ(chown(path.c_str(), test.oldUid, test.oldGid), 0);
		ASSERT_EQ(chmod(path.c_str(), 0666), 0);
		std::string outcome = InChild([&]() -> std::string {
			if (!Become(test.saver))
				return "cannot become the saver";
			return OutcomeName(SaveIn(folder, "s.sh", false).result.outcome);
		});
		EXPECT_EQ(outcome, "Written");
		struct stat after = StatOf(path);
		EXPECT_EQ(after.st_uid, test.uid);
		EXPECT_EQ(after.st_gid, test.gid);
		EXPECT_EQ(after.st_mode & 07777, 0666u);
		EXPECT_EQ(ReadFile(path), kScript);
	}
}

// Where the file system will not change the group, the new file keeps the
// group a set-group-ID folder gave it, which the saver need not be in:
// that group loses write access, in the mode and in the ACL.
TEST_F(KeptAttributes, AGroupTheSaverIsNotInCannotWriteWhereTheGroupCannotBeChanged)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "saving as another user needs root";
	constexpr gid_t kFolderGroup = 100;
	struct Case {
		const char* why;
		std::vector<AclEntry> acl;	// none when empty
		mode_t mode;	// with an ACL, its group bits are the mask
		std::string aclAfter;
	};
	const Case cases[] = {
		{"mode alone", {}, 0644, "(none)"},
		{"with an ACL",
			{{kUserObj, 6, kNoId}, {kUser, 4, 0}, {kGroupObj, 6, kNoId}, {kMask, 6, kNoId}, {kOtherEntry, 4, kNoId}},
			0664,
			AclBytes({{kUserObj, 6, kNoId}, {kUser, 4, 0}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId},
				{kOtherEntry, 4, kNoId}})},
	};
	int row = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.why);
		const std::string folder = Folder("setgid" + std::to_string(row++), 0, 0777);
		ASSERT_EQ(chown(folder.c_str(), 0, kFolderGroup), 0);
		ASSERT_EQ(chmod(folder.c_str(), 02777), 0);
		const std::string path = folder + "/s.sh";
		WriteFile(path, "old", 0664);
		ASSERT_EQ(chown(path.c_str(), kOther, kOtherGroup), 0);
		ASSERT_EQ(chmod(path.c_str(), 0664), 0);
		if (!test.acl.empty()) {
			const std::string acl = AclBytes(test.acl);
			ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
				<< "no ACLs here";
		}
		std::string outcome = InChild([&]() -> std::string {
			if (!Become(kNobody))
				return "cannot become the saver";
			if (!RefuseOwnerChanges())
				return "cannot refuse owner changes";
			return OutcomeName(SaveIn(folder, "s.sh", false).result.outcome);
		});
		EXPECT_EQ(outcome, "Written");
		struct stat after = StatOf(path);
		EXPECT_EQ(after.st_uid, kOther);
		EXPECT_EQ(after.st_gid, kFolderGroup);
		EXPECT_EQ(after.st_mode & 07777, test.mode);
		EXPECT_EQ(Attribute(path, "system.posix_acl_access"), test.aclAfter);
		EXPECT_EQ(ReadFile(path), kScript);
	}
}

// Started only when the name holds the script just written and nobody but
// the saver (and groups it is in) can change it or the folder it is in.
TEST_F(KeptAttributes, AScriptOthersCouldChangeIsNotStarted)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "files of another user need root";
	struct Case {
		const char* why;
		uid_t folderOwner;
		mode_t folderMode;
		uid_t oldOwner;
		mode_t oldMode;
		std::vector<AclEntry> acl;	// none when empty
		const char* outcome;
	};
	const std::vector<AclEntry> none;
	const Case cases[] = {
		{"own file in own folder", 0, 0755, 0, 0644, none, "Started"},
		{"own file, group root may write", 0, 0755, 0, 0664, none, "Started"},
		{"another user's file", 0, 0755, kOther, 0644, none, "Started"},
		{"anyone may write the file", 0, 0755, kOther, 0666, none, "CannotRun"},
		{"a named user may write it", 0, 0755, 0, 0640,
			{{kUserObj, 6, kNoId}, {kUser, 6, kOther}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOtherEntry, 0, kNoId}},
			"CannotRun"},
		{"a named user may only read it", 0, 0755, 0, 0640,
			{{kUserObj, 6, kNoId}, {kUser, 4, kOther}, {kGroupObj, 4, kNoId}, {kMask, 4, kNoId}, {kOtherEntry, 0, kNoId}},
			"Started"},
		{"another user's folder", kOther, 0755, 0, 0644, none, "CannotRun"},
		{"anyone may write the folder", 0, 0777, 0, 0644, none, "CannotRun"},
		{"a sticky folder anyone may write", 0, 01777, 0, 0644, none, "Started"},
	};
	int row = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.why);
		const std::string folder = Folder("run" + std::to_string(row++), test.folderOwner, test.folderMode);
		const std::string path = folder + "/s.sh";
		WriteFile(path, "old", test.oldMode);
		ASSERT_EQ(chown(path.c_str(), test.oldOwner, test.oldOwner == 0 ? 0 : kOtherGroup), 0);
		ASSERT_EQ(chmod(path.c_str(), test.oldMode), 0);
		if (!test.acl.empty()) {
			const std::string acl = AclBytes(test.acl);
			ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
				<< "no ACLs here";
		}
		Saved saved = SaveIn(folder, "s.sh", true);
		EXPECT_STREQ(OutcomeName(saved.result.outcome), test.outcome);
		EXPECT_EQ(saved.started, saved.result.outcome == SaveOutcome::Started ? 1 : 0);
		if (saved.result.outcome == SaveOutcome::CannotRun) {
			EXPECT_EQ(saved.result.status, B_NOT_ALLOWED);
		}
		EXPECT_EQ(ReadFile(path), kScript) << "the script is written either way";
		EXPECT_EQ(StatOf(path).st_uid, 0u);
	}
}

// ACLs and other attributes go with the script; no class of users gains
// access, and the owner can always read it.
TEST_F(KeptAttributes, AclsAndAttributesAreKeptAndTheOwnerReads)
{
	struct Case {
		const char* why;
		mode_t mode;
		std::vector<AclEntry> acl;	// none when empty
		std::vector<AclEntry> kept;
		mode_t keptMode;
	};
	const Case cases[] = {
		// Without its ACL the group bits would be the mask, rw-: the group
		// could write.
		{"a named user may write, the group only read", 0660,
			{{kUserObj, 6, kNoId}, {kUser, 6, kOther}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOtherEntry, 0, kNoId}},
			{{kUserObj, 6, kNoId}, {kUser, 6, kOther}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOtherEntry, 0, kNoId}},
			0660},
		{"a named group, an owner who could only write", 0240,
			{{kUserObj, 2, kNoId}, {kGroupObj, 0, kNoId}, {kGroup, 4, kOtherGroup}, {kMask, 4, kNoId},
				{kOtherEntry, 0, kNoId}},
			{{kUserObj, 6, kNoId}, {kGroupObj, 0, kNoId}, {kGroup, 4, kOtherGroup}, {kMask, 4, kNoId},
				{kOtherEntry, 0, kNoId}},
			0640},
		{"no ACL, an owner who could only write", 0200, {}, {}, 0600},
		{"no ACL, set-id bits", 06751, {}, {}, 0751},
	};
	int row = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.why);
		const std::string folder = fFolder.PathOf("acl" + std::to_string(row++));
		std::filesystem::create_directory(folder);
		const std::string path = folder + "/s.sh";
		WriteFile(path, "old", test.mode);
		ASSERT_EQ(chmod(path.c_str(), test.mode), 0);
		if (!test.acl.empty()) {
			const std::string acl = AclBytes(test.acl);
			ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
				<< "no ACLs here";
		}
		ASSERT_EQ(setxattr(path.c_str(), "user.origin", "kept\0bytes", 10, 0), 0) << "no user attributes here";

		Saved saved = SaveIn(folder, "s.sh", false);
		EXPECT_EQ(saved.result.outcome, SaveOutcome::Written);
		EXPECT_EQ(ReadFile(path), kScript);
		EXPECT_EQ(StatOf(path).st_mode & 07777, test.keptMode);
		EXPECT_EQ(Attribute(path, "user.origin"), "kept\0bytes"s);
		EXPECT_EQ(Attribute(path, "system.posix_acl_access"), test.kept.empty() ? "(none)" : AclBytes(test.kept));
	}
}

// A new name gets what the system gives new files, and its owner can
// always read it.
TEST_F(KeptAttributes, ANewScriptReadsForItsOwnerWhateverTheUmask)
{
	for (mode_t mask : {0222, 0477}) {
		SCOPED_TRACE(mask);
		const std::string name = "new" + std::to_string(mask) + ".sh";
		mode_t old = umask(mask);
		Saved saved = SaveIn(fFolder.Path(), name.c_str(), false);
		umask(old);
		EXPECT_EQ(saved.result.outcome, SaveOutcome::Written);
		EXPECT_EQ(StatOf(fFolder.PathOf(name)).st_mode & 07777, (0666 & ~mask) | S_IRUSR);
	}
}

// A link to a folder stands for the folder: it is refused as the folder
// is, and both stay as they were.
TEST_F(KeptAttributes, ALinkToAFolderUnderTheNameIsRefusedAsTheFolderIs)
{
	std::filesystem::create_directories(fFolder.PathOf("real"));
	WriteFile(fFolder.PathOf("real/inside"), "kept");
	MakeLink("real", fFolder.PathOf("bin"));
	MakeLink(fFolder.PathOf("real"), fFolder.PathOf("absolute"));
	MakeLink("bin", fFolder.PathOf("chain"));
	for (const char* name : {"real", "bin", "absolute", "chain"}) {
		SCOPED_TRACE(name);
		Saved saved = SaveIn(fFolder.Path(), name, true);
		EXPECT_EQ(saved.result.outcome, SaveOutcome::CannotCreate);
		EXPECT_EQ(saved.result.status, B_IS_A_DIRECTORY);
		EXPECT_EQ(saved.started, 0);
	}
	for (const char* name : {"bin", "absolute", "chain"})
		EXPECT_TRUE(S_ISLNK(StatOf(fFolder.PathOf(name)).st_mode)) << name;
	EXPECT_EQ(ReadFile(fFolder.PathOf("real/inside")), "kept");
}

}	// namespace
