/*
 * Checks the host's file helpers against real files in a temporary folder: splitting paths, making
 * folders, reading whole files and finding the current folder. The helpers report failure by their
 * result and leave the reason in errno, so each test reads errno before another call can change
 * it. The last test changes the folder of the whole process and must go back before it ends.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "FileHelpers.h"
#include "HostTestSupport.h"

namespace {

TEST(FileHelpers, PathsSplitIntoFolderAndLeaf)
{
	struct Case {
		const char* path;
		const char* folder;
		const char* leaf;
	};
	// The split is at the last slash: a trailing one leaves an empty leaf, and the root stays "/"
	// instead of becoming empty.
	const Case cases[] = {
		{"/a/b/c", "/a/b", "c"},
		{"/a", "/", "a"},
		{"/", "/", ""},
		{"/a/", "/a", ""},
		{"leaf", "", "leaf"},
	};
	for (const Case& row : cases) {
		SCOPED_TRACE(row.path);
		EXPECT_EQ(host::FolderOfPath(row.path), row.folder);
		EXPECT_EQ(host::LeafOfPath(row.path), row.leaf);
	}
}

TEST(FileHelpers, MakeFoldersMakesWhatIsMissingAndNamesWhereItFailed)
{
	TemporaryFolder folder;
	std::string failed;
	ASSERT_TRUE(host::MakeFolders(folder / "a/b/c", &failed)) << failed;
	EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
	EXPECT_TRUE(host::MakeFolders(folder / "a/b", &failed)) << "folders that are there are fine";

	WriteWholeFile(folder / "file", "");
	// "file" exists but is no folder, so "file/x" is the first that cannot be made, and that is
	// the path reported, not the whole one asked for.
	EXPECT_FALSE(host::MakeFolders(folder / "file/x/y", &failed));
	EXPECT_EQ(errno, ENOTDIR);
	EXPECT_EQ(failed, folder / "file/x");
}

TEST(FileHelpers, WholeFilesAreReadOrTheFailureIsInErrno)
{
	TemporaryFolder folder;
	std::string big(200000, 'x');
	// A NUL inside shows that the contents are taken by length.
	big[100] = '\0';
	WriteWholeFile(folder / "big", big);
	EXPECT_EQ(host::ReadWholeFile(folder / "big"), big);
	EXPECT_EQ(host::ReadWholeFile(folder / "missing"), std::nullopt);
	EXPECT_EQ(errno, ENOENT);
	EXPECT_EQ(host::ReadWholeFile(folder.Path()), std::nullopt);
	EXPECT_EQ(errno, EISDIR);
}

TEST(FileHelpers, TheCurrentFolderOfAnyLength)
{
	TemporaryFolder folder;
	std::string deep = folder.Path();
	// Twenty names of 200 characters, each with its slash, add 4020 bytes to the temporary
	// folder's path. The total has to stay below Linux's limit of 4096, or the chdir below would
	// refuse it.
	for (int i = 0; i < 20; i++)
		deep += "/" + std::string(200, static_cast<char>('a' + i));
	MakeFolders(deep);
	int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(previous, 0);
	ASSERT_EQ(chdir(deep.c_str()), 0);
	std::optional<std::string> current = host::CurrentFolder();
	// A folder removed under us has no path left.
	ASSERT_EQ(chdir(folder.Path().c_str()), 0);
	std::filesystem::create_directory(folder / "gone");
	ASSERT_EQ(chdir((folder / "gone").c_str()), 0);
	std::filesystem::remove(folder / "gone");
	std::optional<std::string> gone = host::CurrentFolder();
	// Kept at once, since fchdir and close may change errno.
	int failure = errno;
	ASSERT_EQ(fchdir(previous), 0);
	close(previous);

	EXPECT_EQ(current, deep);
	EXPECT_EQ(gone, std::nullopt);
	EXPECT_EQ(failure, ENOENT);
}

}	// namespace
