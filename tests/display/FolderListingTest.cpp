// The save panel's folder listing and its places, without Qt: what is
// listed, in which order, narrowed and capped how, and which places a
// user's configuration gives.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "FolderListing.h"
#include "UserPlaces.h"

namespace {

namespace fs = std::filesystem;
using display::FolderListing;
using display::ListedEntry;
using display::ListingQuery;
using display::ListingView;

// A folder for one test, removed with the object. The name depends on the process id alone, so two
// of these alive in one process would share the folder, and the second would empty the first.
class Scratch {
public:
	Scratch() : fRoot(fs::temp_directory_path() / ("kaltro-listing-" + std::to_string(getpid())))
	{
		// An earlier process with the same id may have left files here, which would upset the
		// exact counts the tests expect.
		fs::remove_all(fRoot);
		fs::create_directories(fRoot);
	}
	~Scratch() { fs::remove_all(fRoot); }
	const fs::path& Root() const { return fRoot; }
	// The temporary stream is closed at the end of the statement, so the file is complete when
	// this returns. The name may lead into a subfolder, which must exist already.
	void File(const fs::path& name) const { std::ofstream(fRoot / name) << "x"; }

private:
	fs::path fRoot;
};

// Collects what the listing delivers; waits for the complete answer to a
// given request.
class Answers {
public:
	FolderListing::Deliver Deliver()
	{
		// The function keeps a pointer to this object, so the listing must not outlive it. The
		// tests declare Answers before the FolderListing, which is therefore destroyed first.
		return [this](ListingView view) {
			std::lock_guard guard(fLock);
			fViews.push_back(std::move(view));
			fChanged.notify_all();
		};
	}
	ListingView For(uint64_t generation)
	{
		std::unique_lock guard(fLock);
		ListingView found;
		// The condition is tested before the first wait and views are kept for good, so an answer
		// delivered before For() was called is found as well. Partial views and those of other
		// requests are passed over.
		bool there = fChanged.wait_for(guard, std::chrono::seconds(10), [&] {
			for (const ListingView& view : fViews) {
				if (view.generation == generation && view.complete) {
					found = view;
					return true;
				}
			}
			return false;
		});
		// After ten seconds without an answer the test is marked as failed but goes on with a
		// default view, so further expectations may fail as a consequence.
		EXPECT_TRUE(there) << "no answer to request " << generation;
		return found;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<ListingView> fViews;
};

std::vector<std::string> Names(const ListingView& view)
{
	std::vector<std::string> names;
	// The slash lets one comparison of strings check both the order and which entries count as
	// folders.
	for (const ListedEntry& entry : view.shown)
		names.push_back(entry.name + (entry.folder ? "/" : ""));
	return names;
}

TEST(FolderListing, FoldersFirstThenNamesWithoutCaseAndHiddenOnlyWhenAsked)
{
	Scratch scratch;
	// The last literal is split because b is a hexadecimal digit and would otherwise be read as
	// part of the escape. Its first byte is not valid UTF-8, so the name has to pass through as
	// plain bytes.
	for (const char* name : {"b.txt", "A.txt", "a.txt", ".hidden", "Zeta", "-dash", "\xff" "byte"})
		scratch.File(name);
	fs::create_directory(scratch.Root() / "sub");
	fs::create_directory(scratch.Root() / ".config");
	// A link to a folder is listed among the folders, while one that leads nowhere stays among the
	// files and is not dropped.
	fs::create_symlink("sub", scratch.Root() / "link to sub");
	fs::create_symlink("nowhere", scratch.Root() / "dangling");
	Answers answers;
	FolderListing listing(answers.Deliver());

	ListingView plain = answers.For(listing.List(scratch.Root().string(), ListingQuery{}));
	EXPECT_EQ(plain.error, 0);
	// Seven files, two folders and two links make 11. The two names with a leading dot are not
	// shown, which leaves nine.
	EXPECT_EQ(plain.listed, 11u) << "every entry is read, hidden ones too";
	const std::vector<std::string> visible = {"link to sub/", "sub/", "-dash", "A.txt", "a.txt", "b.txt", "dangling",
		"Zeta", "\xff" "byte"};
	EXPECT_EQ(Names(plain), visible);
	EXPECT_EQ(plain.matching, visible.size());

	// Filter() gives a request number of its own, and its answer comes from the folder listed
	// before. The flag asks for hidden names, and the cap of 1000 is far above the 11 entries.
	ListingView all = answers.For(listing.Filter(ListingQuery{"", true, 1000}));
	EXPECT_EQ(Names(all), (std::vector<std::string>{".config/", "link to sub/", "sub/", "-dash", ".hidden", "A.txt",
		"a.txt", "b.txt", "dangling", "Zeta", "\xff" "byte"}));
}

TEST(FolderListing, OrdersNamesAsAPersonReadsThem)
{
	struct Case {
		std::string a;
		std::string b;
	};
	// a comes before b, each time.
	const Case cases[] = {
		{"file-2", "file-10"},
		{"file-9.txt", "file-10.txt"},
		{"file-007", "file-8"},
		{"a", "B"},
		{"B", "c"},
		{"x1y2", "x1y10"},
		{"file", "file-1"},
		{"File-1", "file-1"},	// equal but for case: byte order, once and for all
		{"01", "1"},	// the same number: byte order
		{"99999999999999999999", "100000000000000000000"},
	};
	// Runs of digits compare by value: "file-9.txt" precedes "file-10.txt" although the byte 9 is
	// greater than 1. The longest pair does not fit 64 bits, so an order that converted digits to
	// such an integer would fail there.
	for (const Case& c : cases) {
		EXPECT_TRUE(display::ListedBefore(c.a, false, c.b, false)) << c.a << " before " << c.b;
		// Both directions are checked because sorting needs a strict order: if a precedes b, b
		// must not precede a, and a name must not precede itself.
		EXPECT_FALSE(display::ListedBefore(c.b, false, c.a, false)) << c.b << " after " << c.a;
	}
	EXPECT_TRUE(display::ListedBefore("z", true, "a", false)) << "folders first";
	EXPECT_FALSE(display::ListedBefore("same", false, "same", false));
}

TEST(FolderListing, NarrowsToWhatIsTypedAndCapsWithTheCountOfTheRest)
{
	Scratch scratch;
	for (int i = 0; i < 250; i++) {
		char name[32];
		std::snprintf(name, sizeof name, "File-%03d.dat", i);
		scratch.File(name);
	}
	Answers answers;
	FolderListing listing(answers.Deliver());
	struct Case {
		std::string typed;
		size_t cap;
		size_t matching;
		std::vector<std::string> first;
	};
	// The typed text may stand anywhere in the name, in any case. "file-24" finds File-240 to
	// File-249, ten names, and "E-1" finds File-100 to File-199, a hundred, of which the cap lets
	// two through.
	const Case cases[] = {
		{"", 3, 250, {"File-000.dat", "File-001.dat", "File-002.dat"}},
		{"file-24", 100, 10, {"File-240.dat", "File-241.dat"}},
		{"E-1", 2, 100, {"File-100.dat", "File-101.dat"}},
		{"nothing", 10, 0, {}},
	};
	uint64_t generation = listing.List(scratch.Root().string(), ListingQuery{});
	// The folder is read to its end first, so that each filter below works on all 250 names and
	// its count is final.
	answers.For(generation);
	for (const Case& c : cases) {
		ListingView view = answers.For(listing.Filter(ListingQuery{c.typed, false, c.cap}));
		EXPECT_EQ(view.matching, c.matching) << c.typed;
		EXPECT_EQ(view.shown.size(), std::min(c.cap, c.matching)) << c.typed;
		std::vector<std::string> names = Names(view);
		// Only the leading names are compared. If fewer came than expected, the list stays shorter
		// and the comparison fails.
		names.resize(std::min(names.size(), c.first.size()));
		EXPECT_EQ(names, c.first) << c.typed;
	}
}

TEST(FolderListing, AFolderThatCannotBeReadIsAnAnswerWithItsError)
{
	Scratch scratch;
	scratch.File("plain");
	Answers answers;
	FolderListing listing(answers.Deliver());
	const std::pair<fs::path, int> cases[] = {
		{"/no/such/folder/here", ENOENT},
		{scratch.Root() / "plain", ENOTDIR},
	};
	for (const auto& [folder, error] : cases) {
		SCOPED_TRACE(folder);
		// For() accepts complete views only, so a failed reading must also be delivered as
		// complete, with its error number set.
		ListingView view = answers.For(listing.List(folder.string(), ListingQuery{}));
		EXPECT_EQ(view.error, error);
		EXPECT_TRUE(view.shown.empty());
		EXPECT_EQ(view.listed, 0u);
	}
}

TEST(FolderListing, ANewerFolderSupersedesTheOneBeingRead)
{
	Scratch scratch;
	fs::create_directory(scratch.Root() / "big");
	fs::create_directory(scratch.Root() / "small");
	// So many entries make it likely that the first folder is still being read when the second is
	// asked for.
	for (int i = 0; i < 20000; i++)
		std::ofstream(scratch.Root() / "big" / std::to_string(i));
	scratch.File("small/only");
	Answers answers;
	FolderListing listing(answers.Deliver());
	// The request number is dropped on purpose: whether this request is ever answered does not
	// matter, only that nothing of it shows up in the next one.
	listing.List((scratch.Root() / "big").string(), ListingQuery{});
	uint64_t last = listing.List((scratch.Root() / "small").string(), ListingQuery{});
	ListingView view = answers.For(last);
	EXPECT_EQ(Names(view), std::vector<std::string>{"only"}) << "entries of the folder given up on are mixed in";
	EXPECT_EQ(view.listed, 1u);
}

TEST(UserPlaces, HomeUserFoldersBookmarksAndTheRootEachOnce)
{
	Scratch scratch;
	fs::path home = scratch.Root() / "home";
	fs::path config = home / ".config";
	for (const char* folder : {"Desktop", "Dokumente", "Projects", "with space", "Mus%ic"})
		fs::create_directories(home / folder);
	fs::create_directories(config / "gtk-3.0");
	std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
		"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
		"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
		"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"	// not there: left out
		"XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"			// the home folder itself: once
		"XDG_MUSIC_DIR=\"" + (home / "Mus%ic").string() + "\"\n";
	// A bookmark is a file URL with an optional label after a space. Here %20 is decoded, while
	// the percent sign in user-dirs.dirs stays as it is. Desktop is already listed, so its second
	// label is ignored, and the remote and the missing folder are left out.
	std::ofstream(config / "gtk-3.0" / "bookmarks") << "file://" << (home / "Projects").string() << " Work\n"
		<< "file://" << (home / "with%20space").string() << "\n"
		<< "sftp://server/folder Remote\n"
		<< "file://" << (home / "Desktop").string() << " Again\n"
		<< "file://" << (home / "gone").string() << "\n";
	const std::vector<display::UserPlace> expected = {
		{"Home", home.string()},
		{"Desktop", (home / "Desktop").string()},
		{"Dokumente", (home / "Dokumente").string()},
		{"Mus%ic", (home / "Mus%ic").string()},
		{"Work", (home / "Projects").string()},
		{"with space", (home / "with space").string()},
		{"File System", "/"},
	};
	// The comparison covers the order too: home, the user folders, the bookmarks, and the root at
	// the end.
	EXPECT_EQ(display::UserPlaces(home.string(), config.string()), expected);
}

TEST(UserPlaces, NoConfigurationStillGivesHomeAndTheRoot)
{
	Scratch scratch;
	const std::vector<display::UserPlace> expected = {{"Home", scratch.Root().string()}, {"File System", "/"}};
	EXPECT_EQ(display::UserPlaces(scratch.Root().string(), (scratch.Root() / "none").string()), expected);
}

}	// namespace
