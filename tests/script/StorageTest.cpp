#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Entry.h"
#include "File.h"
#include "Path.h"
#include "TestFiles.h"

using script_test::MakeLink;
using script_test::ReadFile;
using script_test::TempFolder;
using script_test::WriteFile;

namespace {

std::string RealPath(const std::string& path)
{
	char* real = realpath(path.c_str(), nullptr);
	std::string result = real != nullptr ? real : "";
	std::free(real);
	return result;
}

struct PathCase {
	const char* path;
	const char* leaf;
	bool normalize;
	status_t status;
	const char* result;		// null when uninitialised
	const char* leafOfResult;
};

const PathCase kPathCases[] = {
	{"/a//b/./c/../d/", nullptr, true, B_OK, "/a/b/d", "d"},
	{"/a//b/", nullptr, false, B_OK, "/a//b", "b"},
	{"/..", nullptr, true, B_OK, "/", ""},
	{"/", nullptr, false, B_OK, "/", ""},
	{"///", nullptr, false, B_OK, "/", ""},
	{"/a", "b", false, B_OK, "/a/b", "b"},
	{"/", "b", false, B_OK, "/b", "b"},
	{"/a/", "b/", false, B_OK, "/a/b", "b"},
	{"/a", "", false, B_OK, "/a", "a"},
	{"/a/b", "../c", true, B_OK, "/a/c", "c"},
	{"/a/b", "../../../..", true, B_OK, "/", ""},
	{"/a b/$c", "d e", true, B_OK, "/a b/$c/d e", "d e"},
	{"/a", "/b", false, B_BAD_VALUE, nullptr, nullptr},
	{"a/b", nullptr, false, B_BAD_VALUE, nullptr, nullptr},
	{"", nullptr, false, B_BAD_VALUE, nullptr, nullptr},
	{nullptr, nullptr, false, B_BAD_VALUE, nullptr, nullptr},
};

TEST(PathTest, SetToAndLeafTable)
{
	for (const PathCase& row : kPathCases) {
		SCOPED_TRACE(std::string(row.path ? row.path : "(null)") + " + " + (row.leaf ? row.leaf : "(null)"));
		BPath path;
		EXPECT_EQ(path.SetTo(row.path, row.leaf, row.normalize), row.status);
		EXPECT_EQ(path.InitCheck(), row.status);
		if (row.result == nullptr) {
			EXPECT_EQ(path.Path(), nullptr);
			EXPECT_EQ(path.Leaf(), nullptr);
		} else {
			EXPECT_STREQ(path.Path(), row.result);
			EXPECT_STREQ(path.Leaf(), row.leafOfResult);
		}
	}
}

TEST(PathTest, FailedAppendLeavesThePath)
{
	BPath path("/a/b");
	EXPECT_EQ(path.Append("/c", true), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/a/b");
	BPath unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
	EXPECT_EQ(unset.Path(), nullptr);
}

class EntryTest : public testing::Test {
protected:
	void SetUp() override
	{
		T = fFolder.Path();
		realT = RealPath(T);
		script_test::MakeLinkFixture(T);
	}

	TempFolder fFolder;
	std::string T;
	std::string realT;
};

TEST_F(EntryTest, SetToTable)
{
	struct Case {
		std::string folder;
		std::string name;
		bool traverse;
		status_t status;
		std::string path;
	};
	const std::string tmpReal = RealPath(std::filesystem::path(T).parent_path().string());
	const Case cases[] = {
		{T + "/d", "l", false, B_OK, T + "/d/l"},
		{T + "/d", "l", true, B_OK, realT + "/e/f"},
		{T + "/d", "none", true, B_OK, T + "/d/none"},
		{T, "f", false, B_OK, T + "/f"},
		{T, "f", true, B_OK, T + "/f"},
		{T, "l", false, B_OK, T + "/l"},
		{T, "l", true, B_OK, realT + "/f"},
		{T, "chain", true, B_OK, realT + "/f"},
		{T, "abs", true, B_OK, realT + "/x/z"},
		{T + "/jump", "back", false, B_OK, T + "/jump/back"},
		{T + "/jump", "back", true, B_OK, realT + "/x/z"},
		{T, "jump", true, B_OK, realT + "/x/y"},
		{T, "slash", true, B_OK, realT + "/x/y"},
		{T, "parent", true, B_OK, tmpReal},
		{T, "dangling", false, B_OK, T + "/dangling"},
		{T, "dangling", true, B_ENTRY_NOT_FOUND, ""},
		{T, "loop1", false, B_OK, T + "/loop1"},
		{T, "loop1", true, B_LINK_LIMIT, ""},
		{T, "c1", true, B_OK, realT + "/c41"},	// 40 links, as many as the system follows
		{T, "c0", true, B_LINK_LIMIT, ""},		// 41
		{T, "none", true, B_OK, T + "/none"},
		{T + "/", "f", false, B_OK, T + "/f"},
		{T + "/missing", "f", true, B_ENTRY_NOT_FOUND, ""},
		{T + "/f", "x", false, B_NOT_A_DIRECTORY, ""},
		{"relative", "f", false, B_BAD_VALUE, ""},
		{"", "f", false, B_BAD_VALUE, ""},
		{T, "", false, B_BAD_VALUE, ""},
		{T, ".", false, B_BAD_VALUE, ""},
		{T, "..", true, B_BAD_VALUE, ""},
		{T, "x/z", false, B_BAD_VALUE, ""},
		{"/", "", true, B_OK, "/"},
		{"/", "tmp", false, B_OK, "/tmp"},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.folder + " | " + row.name + (row.traverse ? " traverse" : ""));
		entry_ref ref(row.folder.c_str(), row.name.c_str());
		BEntry entry(&ref, row.traverse);
		EXPECT_EQ(entry.InitCheck(), row.status);
		BPath path("/kept");
		EXPECT_EQ(entry.GetPath(&path), row.status);
		EXPECT_STREQ(path.Path(), row.status == B_OK ? row.path.c_str() : "/kept");
	}
}

TEST_F(EntryTest, LinkLimitMatchesTheSystem)
{
	struct stat info;
	EXPECT_EQ(stat((T + "/c1").c_str(), &info), 0);
	EXPECT_NE(stat((T + "/c0").c_str(), &info), 0);
	EXPECT_EQ(errno, ELOOP);
}

TEST_F(EntryTest, ExistsAndGetRef)
{
	entry_ref linkRef(T.c_str(), "l");
	BEntry link(&linkRef, true);
	entry_ref ref;
	ASSERT_EQ(link.GetRef(&ref), B_OK);
	EXPECT_EQ(ref, entry_ref(realT.c_str(), "f"));
	EXPECT_TRUE(link.Exists());

	entry_ref danglingRef(T.c_str(), "dangling");
	EXPECT_TRUE(BEntry(&danglingRef, false).Exists());
	entry_ref noneRef(T.c_str(), "none");
	BEntry none(&noneRef, true);
	EXPECT_EQ(none.InitCheck(), B_OK);
	EXPECT_FALSE(none.Exists());

	entry_ref rootRef("/", "");
	BEntry root(&rootRef);
	ASSERT_EQ(root.GetRef(&ref), B_OK);
	EXPECT_EQ(ref, rootRef);

	BEntry unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_FALSE(unset.Exists());
	EXPECT_EQ(unset.GetRef(&ref), B_NO_INIT);
}

TEST_F(EntryTest, GetRefForPath)
{
	struct Case {
		const char* path;
		status_t status;
		std::optional<entry_ref> ref;
	};
	const std::string dangling = T + "/dangling";
	const std::string messy = T + "//x/./y/../z";
	const Case cases[] = {
		{"/bin/sh", B_OK, entry_ref("/bin", "sh")},
		{"/usr//bin/./", B_OK, entry_ref("/usr", "bin")},
		{"/", B_OK, entry_ref("/", "")},
		{dangling.c_str(), B_OK, entry_ref(T.c_str(), "dangling")},
		{messy.c_str(), B_OK, entry_ref((T + "/x").c_str(), "z")},
		{"/nonexistent-kaltro/x", B_ENTRY_NOT_FOUND, std::nullopt},
		{"relative/x", B_BAD_VALUE, std::nullopt},
		{nullptr, B_BAD_VALUE, std::nullopt},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.path != nullptr ? row.path : "(null)");
		entry_ref ref("/untouched", "x");
		EXPECT_EQ(get_ref_for_path(row.path, &ref), row.status);
		EXPECT_EQ(ref, row.ref.value_or(entry_ref("/untouched", "x")));
	}
}

// The descriptor that the process has open on path, or -1.
int DescriptorOn(const std::string& path)
{
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
		std::error_code error;
		if (std::filesystem::read_symlink(entry.path(), error) == path)
			return std::atoi(entry.path().filename().c_str());
	}
	return -1;
}

class FileTest : public testing::Test {
protected:
	TempFolder fFolder;
};

static_assert((B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE) == 0x602);

TEST_F(FileTest, CreatesWithTheUsualModeAndClosesOnExec)
{
	for (mode_t mask : {mode_t(022), mode_t(0), mode_t(077)}) {
		std::string path = fFolder.PathOf("new" + std::to_string(mask));
		mode_t old = umask(mask);
		{
			BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
			umask(old);
			ASSERT_EQ(file.InitCheck(), B_OK);
			int fd = DescriptorOn(path);
			ASSERT_GE(fd, 0);
			EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
			// Written bytes are with the system at once.
			EXPECT_EQ(file.Write("abc", 3), 3);
			EXPECT_EQ(ReadFile(path), "abc");
		}
		EXPECT_EQ(DescriptorOn(path), -1) << "closed with the object";
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
	}
}

TEST_F(FileTest, OpenModes)
{
	struct Case {
		const char* why;
		uint32 mode;
		status_t status;
		std::string after;	// content after writing "ab", when opened
	};
	const Case cases[] = {
		{"erase empties", B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE, B_OK, "ab"},
		{"without erase writes over the start", B_READ_WRITE, B_OK, "abd stuff"},
		{"write only", B_WRITE_ONLY, B_OK, "abd stuff"},
		{"at end appends", B_WRITE_ONLY | B_OPEN_AT_END, B_OK, "old stuffab"},
		{"must be new", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, ""},
		{"unknown flag", B_READ_WRITE | 0x8000, B_BAD_VALUE, ""},
		{"no such access mode", 3, B_BAD_VALUE, ""},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.why);
		std::string path = fFolder.PathOf("old");
		WriteFile(path, "old stuff");
		BFile file(path.c_str(), row.mode);
		ASSERT_EQ(file.InitCheck(), row.status);
		if (row.status != B_OK) {
			EXPECT_LT(file.Write("ab", 2), 0);
			continue;
		}
		EXPECT_EQ(file.Write("ab", 2), 2);
		EXPECT_EQ(ReadFile(path), row.after);
	}
}

TEST_F(FileTest, OpenFailuresAndWriteFailures)
{
	EXPECT_EQ(BFile(fFolder.PathOf("missing").c_str(), B_READ_WRITE).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BFile(fFolder.Path().c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck(), B_IS_A_DIRECTORY);
	EXPECT_EQ(BFile(nullptr, B_READ_ONLY).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BFile().InitCheck(), B_NO_INIT);
	EXPECT_EQ(BFile().Write("a", 1), B_NO_INIT);

	BFile full("/dev/full", B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	ASSERT_EQ(full.InitCheck(), B_OK);
	EXPECT_EQ(full.Write("a", 1), B_DEVICE_FULL);

	// A link at the path is followed.
	WriteFile(fFolder.PathOf("target"), "old");
	MakeLink("target", fFolder.PathOf("link"));
	BFile linked(fFolder.PathOf("link").c_str(), B_READ_WRITE | B_ERASE_FILE);
	ASSERT_EQ(linked.InitCheck(), B_OK);
	EXPECT_EQ(linked.Write("new", 3), 3);
	EXPECT_EQ(ReadFile(fFolder.PathOf("target")), "new");
}

}	// namespace
