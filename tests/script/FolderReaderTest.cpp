#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FolderReader.h"
#include "TestFiles.h"

using storage::FolderReader;
using script_test::MakeLink;
using script_test::TempFolder;
using script_test::WriteFile;

namespace {

// Every name the rest of the sweep gives, in order, a few at a time.
std::vector<std::string> RestOfSweep(FolderReader& listing, size_t room = 7)
{
	std::vector<std::string> names;
	std::vector<FolderReader::Entry> entries(room);
	while (size_t count = listing.Next(entries.data(), room)) {
		for (size_t i = 0; i < count; i++)
			names.emplace_back(entries[i].name);
	}
	return names;
}

// Enough names that a listing of the smallest buffer takes several reads.
void FillWithFiles(const std::string& folder, int count)
{
	for (int i = 0; i < count; i++)
		WriteFile(folder + "/file " + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x'), "");
}

TEST(FolderReaderTest, EachEntryOnceWithItsTypeAndNeitherDotNorDotDot)
{
	TempFolder folder;
	const std::string T = folder.Path();
	FillWithFiles(T, 300);
	std::filesystem::create_directories(T + "/sub");
	MakeLink("file 1x", T + "/link");
	MakeLink("nowhere", T + "/dangling");
	ASSERT_EQ(mkfifo((T + "/fifo").c_str(), 0600), 0);

	FolderReader listing;
	ASSERT_TRUE(listing.Open(T, 0));
	std::map<std::string, unsigned char> seen;
	std::vector<FolderReader::Entry> entries(16);
	while (size_t count = listing.Next(entries.data(), entries.size())) {
		for (size_t i = 0; i < count; i++)
			EXPECT_TRUE(seen.emplace(entries[i].name, entries[i].type).second) << entries[i].name;
	}
	EXPECT_EQ(seen.size(), 304u);
	EXPECT_EQ(seen.count("."), 0u);
	EXPECT_EQ(seen.count(".."), 0u);
	// The file systems tests run on report types; DT_UNKNOWN would be allowed.
	EXPECT_EQ(seen["file 0"], DT_REG);
	EXPECT_EQ(seen["sub"], DT_DIR);
	EXPECT_EQ(seen["link"], DT_LNK);
	EXPECT_EQ(seen["dangling"], DT_LNK);
	EXPECT_EQ(seen["fifo"], DT_FIFO);
	// The sweep has come round: it gives nothing more.
	EXPECT_EQ(listing.Next(entries.data(), entries.size()), 0u);
}

TEST(FolderReaderTest, ASweepGoesOnWhereTheLastStoppedAndEndsWhereItBegan)
{
	TempFolder folder;
	FillWithFiles(folder.Path(), 300);
	FolderReader listing;
	ASSERT_TRUE(listing.Open(folder.Path(), 0));

	// The first sweep stops after a batch of 10, of which 4 are given back.
	std::vector<FolderReader::Entry> entries(10);
	ASSERT_EQ(listing.Next(entries.data(), 10), 10u);
	std::vector<std::string> first;
	for (const FolderReader::Entry& entry : entries)
		first.emplace_back(entry.name);
	listing.Unread(4);

	listing.BeginSweep();
	const std::vector<std::string> second = RestOfSweep(listing);
	ASSERT_EQ(second.size(), 300u);
	EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4),
		std::vector<std::string>(first.begin() + 6, first.end()));
	// Round to the start: the six kept come last.
	EXPECT_EQ(std::vector<std::string>(second.end() - 6, second.end()),
		std::vector<std::string>(first.begin(), first.begin() + 6));
	EXPECT_EQ(std::set<std::string>(second.begin(), second.end()).size(), 300u);

	// And once more from where that one ended, which is where it began.
	listing.BeginSweep();
	EXPECT_EQ(RestOfSweep(listing, 64), second);
}

TEST(FolderReaderTest, AFolderThatCannotBeListedOrAFailedReadGivesNothingMore)
{
	TempFolder folder;
	FillWithFiles(folder.Path(), 50);
	WriteFile(folder.PathOf("plain"), "");
	const std::pair<std::string, int> unlistable[] = {
		{folder.PathOf("missing"), ENOENT},
		{folder.PathOf("plain"), ENOTDIR},
		{"", ENOENT},
	};
	for (const auto& [path, error] : unlistable) {
		FolderReader listing;
		EXPECT_FALSE(listing.Open(path, 0)) << path;
		EXPECT_EQ(listing.Error(), error) << path;
		EXPECT_EQ(listing.Descriptor(), -1) << path;
		FolderReader::Entry entry;
		EXPECT_EQ(listing.Next(&entry, 1), 0u);
	}

	// What getdents64 might give: the first read as it is, then each way of
	// failing.
	struct Case {
		const char* what;
		// Changes the second read's result in place; gives what it returns.
		ssize_t (*second)(char* buffer, ssize_t got);
		int error;	// what Error() then says
	} const cases[] = {
		{"an error", [](char*, ssize_t) -> ssize_t {
			errno = ENOTCONN;
			return -1;
		}, ENOTCONN},
		{"an error that sets no errno", [](char*, ssize_t) -> ssize_t { return -1; }, EIO},
		{"a record of length 0",
			[](char* buffer, ssize_t got) {
				std::memset(buffer + offsetof(struct dirent64, d_reclen), 0, sizeof(unsigned short));
				return got;
			}, EIO},
		{"a record longer than the read",
			[](char* buffer, ssize_t got) {
				const unsigned short length = 0xFFF0;
				std::memcpy(buffer + offsetof(struct dirent64, d_reclen), &length, sizeof length);
				return got;
			}, EIO},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		int reads = 0;
		FolderReader listing([&](int fd, void* buffer, size_t size) {
			// Small reads, so that the folder takes several.
			const ssize_t got = getdents64(fd, buffer, std::min<size_t>(size, 512));
			return ++reads == 1 || got <= 0 ? got : c.second(static_cast<char*>(buffer), got);
		});
		ASSERT_TRUE(listing.Open(folder.Path(), 0));
		EXPECT_EQ(listing.Error(), 0);
		EXPECT_GE(listing.Descriptor(), 0);
		const size_t given = RestOfSweep(listing).size();
		EXPECT_GT(given, 0u);
		EXPECT_LT(given, 51u);
		EXPECT_EQ(listing.Error(), c.error);
		listing.BeginSweep();
		EXPECT_TRUE(RestOfSweep(listing).empty());
	}
}

}	// namespace
