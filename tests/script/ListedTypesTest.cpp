#include <gtest/gtest.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "FolderStamp.h"
#include "ListedTypes.h"
#include "TestFiles.h"

using storage::FolderStamp;
using storage::ListedEntries;
using storage::ListedTypes;
using script_test::TempFolder;
using script_test::WriteFile;

namespace {

FolderStamp StampNow(const std::string& folder)
{
	const timespec started = FolderStamp::Now();
	const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	EXPECT_GE(fd, 0);
	const FolderStamp stamp = FolderStamp::Of(fd, started);
	close(fd);
	return stamp;
}

// What is packed comes back; bytes cut short, or with a type no listing
// gives, are nothing at all.
TEST(ListedTypesTest, PackedTypesComeBackAndBrokenBytesAreRefused)
{
	TempFolder folder;
	ListedTypes made;
	const FolderStamp stamp = StampNow(folder.Path());
	made.AddFolder(folder.Path(), stamp);
	for (ListedEntries::Type type :
		{ListedEntries::kPlain, ListedEntries::kLink, ListedEntries::kNotSeen, ListedEntries::kUnknown})
		made.Add(type);
	const std::string bytes = made.Pack();

	ListedTypes read;
	ASSERT_TRUE(read.Unpack(bytes));
	ASSERT_NE(read.StampOf(folder.Path()), nullptr);
	EXPECT_EQ(*read.StampOf(folder.Path()), stamp);
	EXPECT_EQ(read.StampOf(folder.Path() + "/other"), nullptr);
	EXPECT_EQ(read.TypeOf(0), ListedEntries::kPlain);
	EXPECT_EQ(read.TypeOf(1), ListedEntries::kLink);
	EXPECT_EQ(read.TypeOf(2), ListedEntries::kNotSeen);
	EXPECT_EQ(read.TypeOf(3), ListedEntries::kUnknown);
	EXPECT_EQ(read.TypeOf(4), ListedEntries::kNotSeen);

	std::string badType = bytes;
	badType.back() = 9;
	for (const std::string& broken :
		{std::string(), bytes.substr(0, bytes.size() - 1), bytes + "x", "KLT2" + bytes.substr(4), badType}) {
		ListedTypes none;
		EXPECT_FALSE(none.Unpack(broken)) << broken.size();
		EXPECT_EQ(none.StampOf(folder.Path()), nullptr);
		EXPECT_EQ(none.TypeOf(0), ListedEntries::kNotSeen);
	}
}

// A stamp holds while the folder is the same and unchanged, and its last
// change lay far enough before the listing.
TEST(ListedTypesTest, AStampHoldsOnlyForTheSameFolderUnchanged)
{
	TempFolder folder;
	const FolderStamp stamp = StampNow(folder.Path());
	ASSERT_TRUE(stamp.known);
	EXPECT_TRUE(stamp.StillHolds(folder.Path(), std::chrono::nanoseconds(-std::chrono::hours(1))));
	// Changed just before it was listed.
	EXPECT_FALSE(stamp.StillHolds(folder.Path(), std::chrono::hours(1)));
	// Another folder.
	TempFolder other;
	EXPECT_FALSE(stamp.StillHolds(other.Path(), std::chrono::nanoseconds(-std::chrono::hours(1))));
	EXPECT_FALSE(FolderStamp().StillHolds(folder.Path(), std::chrono::nanoseconds(-std::chrono::hours(1))));
	// An entry made once the clock has passed the stamped change.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
	for (timespec now = FolderStamp::Now(); now.tv_sec == stamp.changedSeconds && now.tv_nsec <= stamp.changedNanoseconds;
		 now = FolderStamp::Now()) {
		ASSERT_LT(std::chrono::steady_clock::now(), deadline);
		const timespec pause{0, 1'000'000};
		nanosleep(&pause, nullptr);
	}
	WriteFile(folder.PathOf("new"), "");
	EXPECT_FALSE(stamp.StillHolds(folder.Path(), std::chrono::nanoseconds(-std::chrono::hours(1))));
}

}	// namespace
