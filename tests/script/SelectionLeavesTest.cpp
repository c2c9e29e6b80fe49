#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LeafFinder.h"
#include "Message.h"
#include "SelectionLeaves.h"
#include "TestFiles.h"
#include "WriterSupport.h"

using script_test::MakeLink;
using script_test::TempFolder;
using script_test::WriteFile;

namespace {

// ---- the leaves of a selection

// The way every entry was looked at before: alone.
std::vector<std::string> EachAlone(const std::vector<entry_ref>& refs)
{
	LeafFinder finder;
	std::vector<std::string> leaves;
	for (const entry_ref& ref : refs)
		leaves.emplace_back(finder.LeafOf(ref));
	return leaves;
}

std::vector<std::string> Walk(const BMessage& selection, const SelectionLeaves::Tuning& tuning)
{
	SelectionLeaves walker(selection, tuning);
	std::vector<std::string> leaves;
	for (std::string_view leaf; walker.Next(&leaf);)
		leaves.emplace_back(leaf);
	return leaves;
}

// The names of a folder in the order its listing gives them.
std::vector<std::string> ListingOrder(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
		if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
			names.emplace_back(entry->d_name);
	}
	if (dir != nullptr)
		closedir(dir);
	return names;
}

// getdents64, counting the records it gives, and telling every other one
// as DT_UNKNOWN when asked.
struct CountingRead {
	size_t* reads;
	size_t* records;
	bool unknown = false;

	ssize_t operator()(int fd, void* buffer, size_t size) const
	{
		const ssize_t got = getdents64(fd, buffer, size);
		(*reads)++;
		char* bytes = static_cast<char*>(buffer);
		for (ssize_t at = 0; at < got;) {
			unsigned short length;
			std::memcpy(&length, bytes + at + offsetof(struct dirent64, d_reclen), sizeof length);
			if (unknown && *records % 2 == 0)
				bytes[at + offsetof(struct dirent64, d_type)] = DT_UNKNOWN;
			(*records)++;
			at += length;
		}
		return got;
	}
};

class SelectionLeavesTest : public ::testing::Test {
protected:
	SelectionLeaves::Tuning Counted(SelectionLeaves::Tuning tuning = SelectionLeaves::DefaultTuning(),
		bool unknown = false)
	{
		tuning.read = CountingRead{&fReads, &fRecords, unknown};
		return tuning;
	}

	size_t fReads = 0;
	size_t fRecords = 0;
};

// A folder of every kind of entry: plain files (enough to be listed),
// links to each of them and chains, links that lead nowhere, loop or lead
// to a folder or the root, folders, a FIFO.
void MakeMixedFolder(const std::string& T)
{
	script_test::MakeLinkFixture(T);
	MakeLink("/", T + "/root");
	ASSERT_EQ(mkfifo((T + "/fifo").c_str(), 0600), 0);
	for (int i = 0; i < 120; i++) {
		const std::string name = "f" + std::to_string(i) + (i % 7 == 0 ? " $x{a,b}" : ".txt");
		WriteFile(T + "/" + name, "");
		if (i % 10 == 0)
			MakeLink(name, T + "/to " + name);
	}
}

TEST_F(SelectionLeavesTest, TheListingAndEachEntryAloneAgreeOnEveryKindOfEntryInAnyOrder)
{
	TempFolder folder;
	const std::string T = folder.Path();
	MakeMixedFolder(T);
	TempFolder other;
	WriteFile(other.PathOf("o"), "");

	std::vector<std::string> names = ListingOrder(T);
	ASSERT_GT(names.size(), 150u);
	// Entries that have gone, names no listing holds, a name given twice.
	const std::vector<std::string> odd = {"gone", "", ".", "..", "x/z", "jump/back", "l/", "chain", "f3.txt",
		std::string(300, 'n'), std::string("f1.txt\0", 7)};

	struct Order {
		const char* what;
		std::vector<std::string> names;
	};
	std::vector<std::string> shuffled = names;
	std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
	std::vector<std::string> sorted = names;
	std::sort(sorted.begin(), sorted.end());
	// The listing's order with a few gone from it and others put in.
	std::vector<std::string> gapped = names;
	gapped.insert(gapped.begin() + 40, {"gone 1", "gone 2"});
	gapped.insert(gapped.begin() + 90, "gone 3");
	gapped.erase(gapped.begin() + 100);
	const std::vector<Order> orders = {
		{"the listing's", names},
		{"the reverse", std::vector<std::string>(names.rbegin(), names.rend())},
		{"shuffled", shuffled},
		{"sorted", sorted},
		{"the listing's with gaps", gapped},
	};

	struct Tuned {
		const char* what;
		SelectionLeaves::Tuning tuning;
		bool unknown;
	};
	SelectionLeaves::Tuning always = SelectionLeaves::DefaultTuning();
	always.minimumToList = 1;
	SelectionLeaves::Tuning windows = always;
	windows.windowEntries = 7;
	SelectionLeaves::Tuning stingy = always;
	stingy.missesPerEntry = 0;
	SelectionLeaves::Tuning never = always;
	never.minimumToList = 100000;
	const std::vector<Tuned> tunings = {
		{"as shipped", SelectionLeaves::DefaultTuning(), false},
		{"every folder listed", always, false},
		{"windows of 7", windows, false},
		{"stop at the first miss", stingy, false},
		{"never listed", never, false},
		{"half of the types unknown", always, true},
	};

	for (const Order& order : orders) {
		std::vector<entry_ref> refs;
		for (size_t i = 0; i < order.names.size(); i++) {
			refs.emplace_back(T.c_str(), order.names[i].c_str());
			refs.back().name = order.names[i];	// a zero byte included
			// Now and then another folder's entry, named as the next one
			// here but a link there, and one named by a relative path.
			if (i % 50 == 25 && i + 1 < order.names.size()) {
				const std::string& next = order.names[i + 1];
				if (!script_test::Exists(other.PathOf(next)))
					MakeLink("o", other.PathOf(next));
				refs.emplace_back(other.Path().c_str(), next.c_str());
				refs.emplace_back("relative", next.c_str());
			}
		}
		for (const std::string& name : odd) {
			refs.emplace_back(T.c_str(), "");
			refs.back().name = name;
		}
		const BMessage selection = script_test::Selection(refs);
		const std::vector<std::string> alone = EachAlone(refs);
		ASSERT_EQ(alone.size(), refs.size());
		for (const Tuned& tuned : tunings) {
			SCOPED_TRACE(std::string(order.what) + " order, " + tuned.what);
			fRecords = 0;
			EXPECT_EQ(Walk(selection, Counted(tuned.tuning, tuned.unknown)), alone);
			// Which way each entry went shows only in what was read.
			if (tuned.tuning.minimumToList == 1) {
				EXPECT_GT(fRecords, 0u);
			} else if (tuned.tuning.minimumToList == 100000) {
				EXPECT_EQ(fRecords, 0u);
			}
		}
	}
}

TEST_F(SelectionLeavesTest, WhatTheListingSaysDecides)
{
	TempFolder folder;
	const std::string T = folder.Path();
	std::vector<entry_ref> refs;
	for (int i = 0; i < 40; i++) {
		WriteFile(T + "/f" + std::to_string(i), "");
		MakeLink("f" + std::to_string(i), T + "/l" + std::to_string(i));
		refs.emplace_back(T.c_str(), ("l" + std::to_string(i)).c_str());
	}
	const BMessage selection = script_test::Selection(refs);

	// A listing that calls every link a plain file gives the links' own
	// names; one that knows no types leaves each entry to be looked at.
	const auto lying = [](int fd, void* buffer, size_t size) {
		const ssize_t got = getdents64(fd, buffer, size);
		char* bytes = static_cast<char*>(buffer);
		for (ssize_t at = 0; at < got;) {
			unsigned short length;
			std::memcpy(&length, bytes + at + offsetof(struct dirent64, d_reclen), sizeof length);
			if (bytes[at + offsetof(struct dirent64, d_type)] == DT_LNK)
				bytes[at + offsetof(struct dirent64, d_type)] = DT_REG;
			at += length;
		}
		return got;
	};
	SelectionLeaves::Tuning tuning = SelectionLeaves::DefaultTuning();
	tuning.read = lying;
	std::vector<std::string> own;
	for (const entry_ref& ref : refs)
		own.push_back(ref.name);
	EXPECT_EQ(Walk(selection, tuning), own);

	std::vector<std::string> targets;
	for (int i = 0; i < 40; i++)
		targets.push_back("f" + std::to_string(i));
	EXPECT_EQ(Walk(selection, Counted(SelectionLeaves::DefaultTuning())), targets);
	EXPECT_EQ(EachAlone(refs), targets);
}

TEST_F(SelectionLeavesTest, AFewEntriesOfABigFolderCostLittleOfItsListing)
{
	TempFolder folder;
	const std::string T = folder.Path();
	for (int i = 0; i < 3000; i++)
		WriteFile(T + "/file " + std::to_string(i), "");
	const std::vector<std::string> names = ListingOrder(T);
	ASSERT_EQ(names.size(), 3000u);

	// The last names the listing gives: it would have to be read whole.
	const auto selectLast = [&](size_t count) {
		std::vector<entry_ref> refs;
		for (size_t i = names.size() - count; i < names.size(); i++)
			refs.emplace_back(T.c_str(), names[i].c_str());
		return refs;
	};
	const SelectionLeaves::Tuning tuning = SelectionLeaves::DefaultTuning();

	// Fewer than the least worth a listing: none is read.
	const std::vector<entry_ref> few = selectLast(tuning.minimumToList - 1);
	EXPECT_EQ(Walk(script_test::Selection(few), Counted()), EachAlone(few));
	EXPECT_EQ(fReads, 0u);

	// More: the listing stops soon, and the rest is looked at alone.
	const std::vector<entry_ref> some = selectLast(40);
	EXPECT_EQ(Walk(script_test::Selection(some), Counted()), EachAlone(some));
	EXPECT_GT(fRecords, 0u);
	EXPECT_LT(fRecords, 500u);
}

TEST_F(SelectionLeavesTest, AWholeFolderCostsOnePassOverItsListing)
{
	TempFolder folder;
	const std::string T = folder.Path();
	for (int i = 0; i < 3000; i++) {
		WriteFile(T + "/file " + std::to_string(i), "");
		if (i % 100 == 0)
			MakeLink("file " + std::to_string(i), T + "/link " + std::to_string(i));
	}
	const std::vector<std::string> names = ListingOrder(T);
	std::vector<std::string> shuffled = names;
	std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
	const auto refsOf = [&](const std::vector<std::string>& order) {
		std::vector<entry_ref> refs;
		for (const std::string& name : order)
			refs.emplace_back(T.c_str(), name.c_str());
		return refs;
	};
	// The listing holds "." and "..", and a read may end past them.
	const size_t onePass = names.size() + 2;

	// In any order, in one window.
	const std::vector<entry_ref> any = refsOf(shuffled);
	EXPECT_EQ(Walk(script_test::Selection(any), Counted()), EachAlone(any));
	EXPECT_LE(fRecords, onePass);
	EXPECT_GT(fRecords, names.size() / 2);

	// In the listing's order, in windows: each goes on where the last one
	// stopped.
	fRecords = 0;
	SelectionLeaves::Tuning windows = SelectionLeaves::DefaultTuning();
	windows.windowEntries = 700;
	const std::vector<entry_ref> inOrder = refsOf(names);
	EXPECT_EQ(Walk(script_test::Selection(inOrder), Counted(windows)), EachAlone(inOrder));
	EXPECT_LE(fRecords, onePass);
}

TEST_F(SelectionLeavesTest, LongNamesAndWindowsOfManyChunks)
{
	// Names long enough that a window spans chunks, walked both ways.
	TempFolder folder;
	const std::string T = folder.Path();
	for (int i = 0; i < 12000; i++)
		WriteFile(T + "/" + std::to_string(i) + std::string(200, 'n'), "");
	MakeLink("0" + std::string(200, 'n'), T + "/link");
	const std::vector<std::string> names = ListingOrder(T);
	for (const bool reverse : {false, true}) {
		SCOPED_TRACE(reverse ? "reverse" : "the listing's order");
		std::vector<entry_ref> refs;
		for (size_t i = 0; i < names.size(); i++) {
			const std::string& name = reverse ? names[names.size() - 1 - i] : names[i];
			refs.emplace_back(T.c_str(), name.c_str());
			// One name past any chunk's size, in the middle.
			if (i == names.size() / 2) {
				refs.emplace_back(T.c_str(), "");
				refs.back().name.assign(3 << 20, 'z');
			}
		}
		EXPECT_EQ(Walk(script_test::Selection(refs), Counted()), EachAlone(refs));
		EXPECT_LE(fRecords, names.size() + 2);
		fRecords = 0;
	}
}

}	// namespace
