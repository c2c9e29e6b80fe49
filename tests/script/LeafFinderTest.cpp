#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Entry.h"
#include "LeafFinder.h"
#include "Path.h"
#include "TestFiles.h"

using script_test::MakeLink;
using script_test::TempFolder;
using script_test::WriteFile;

namespace {

// The root folder has no name: an entry that leads there keeps its own;
// so does one whose end lies in another folder than the entry, where the
// script does not run.
std::string FullLookup(const entry_ref& ref)
{
	BEntry entry(&ref, true);
	BPath path;
	if (entry.GetPath(&path) != B_OK || path.Leaf()[0] == '\0')
		return ref.name;
	std::error_code error;
	const std::filesystem::path end(path.Path());
	return std::filesystem::equivalent(end.parent_path(), ref.directory, error) ? path.Leaf() : ref.name;
}

TEST(LeafFinderTest, SameAsFullLookupForEveryKindOfEntry)
{
	TempFolder folder;
	const std::string T = folder.Path();
	script_test::MakeLinkFixture(T);
	WriteFile(T + "/x/y/plain", "p");
	MakeLink("/", T + "/root");

	std::vector<entry_ref> refs;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(T))
		refs.push_back(script_test::RefFor(entry.path().string()));
	for (const char* name : {"gone", "", ".", "..", "x/z", "jump/back", "l/"})
		refs.emplace_back(T.c_str(), name);
	refs.emplace_back((T + "/missing").c_str(), "f");
	refs.emplace_back((T + "/f").c_str(), "x");
	refs.emplace_back("relative", "f");
	refs.emplace_back("x", "l");	// relative, though a folder x is in the working folder
	refs.emplace_back("/", "");
	refs.emplace_back("/", "tmp");
	refs.emplace_back((T + "/jump").c_str(), "back");
	refs.emplace_back((T + "/jump").c_str(), "plain");

	ASSERT_EQ(chdir(T.c_str()), 0);
	LeafFinder finder;
	// Twice over, so that each folder is left and come back to.
	for (int round = 0; round < 2; round++) {
		for (const entry_ref& ref : refs) {
			SCOPED_TRACE(ref.directory + " | " + ref.name);
			EXPECT_EQ(finder.LeafOf(ref), FullLookup(ref));
		}
	}
	ASSERT_EQ(chdir("/"), 0);
}

TEST(LeafFinderTest, HeaderExamplesAndChangesSeenAtOnce)
{
	TempFolder folder;
	const std::string d = folder.PathOf("d");
	std::filesystem::create_directories(d);
	std::filesystem::create_directories(folder.PathOf("e"));
	WriteFile(d + "/file", "");
	WriteFile(d + "/thesis.odt", "");
	WriteFile(folder.PathOf("e/target"), "");
	MakeLink("../e/target", d + "/link");
	MakeLink("thesis.odt", d + "/cat.jpg");
	MakeLink("../d/thesis.odt", d + "/round trip");
	MakeLink("nowhere", d + "/dangling");
	MakeLink("/", d + "/root");
	MakeLink("/..", d + "/up from root");

	LeafFinder finder;
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "file")), "file");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "link")), "link");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "cat.jpg")), "thesis.odt");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "round trip")), "thesis.odt");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "dangling")), "dangling");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "root")), "root");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "up from root")), "up from root");

	// The same finder, with the folder it has open changed under it.
	std::filesystem::remove(d + "/file");
	MakeLink("thesis.odt", d + "/file");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "file")), "thesis.odt");
	std::filesystem::remove(d + "/thesis.odt");
	EXPECT_EQ(finder.LeafOf(entry_ref(d.c_str(), "cat.jpg")), "cat.jpg");
}

}	// namespace
