// The selection built from many paths at once agrees with each path looked
// up on its own, whether its folder is listed, listed in part, or cannot
// be listed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <time.h>

#include <chrono>
#include <cstdio>

#include "FolderStamp.h"
#include "HostTestSupport.h"
#include "LeafFinder.h"
#include "SelectionBuilder.h"
#include "SelectionLeaves.h"

namespace {

using Builder = host::SelectionBuilder;

// Just enough paths in one folder for it to be listed.
const size_t kFewPaths = storage::ListedEntries::DefaultTuning().minimumToList;

// Refs as "folder|leaf" and problems as "! problem", in the order made.
struct Outcome {
	std::vector<std::string> refs;
	std::vector<std::string> problems;
	bool complete = true;

	bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out)
{
	*out << testing::PrintToString(outcome.refs) << " " << testing::PrintToString(outcome.problems)
		 << (outcome.complete ? " complete" : " incomplete");
}

Outcome Built(const std::string& working, const std::vector<std::string>& paths)
{
	host::RefMaker refs(working);
	Builder builder(&refs);
	for (const std::string& path : paths)
		builder.AddPath(path);
	BMessage selection;
	Outcome outcome;
	outcome.complete
		= builder.Finish(&selection, [&](const std::string& problem) { outcome.problems.push_back(problem); });
	entry_ref ref;
	for (int32 index = 0; selection.FindRef("refs", index, &ref) == B_OK; index++)
		outcome.refs.push_back(ref.directory + "|" + ref.name);
	return outcome;
}

// The same paths the plain way: RefFor on each, then the one-folder rule.
Outcome OneAtATime(const std::string& working, const std::vector<std::string>& paths)
{
	host::RefMaker refs(working);
	Outcome outcome;
	std::string first;
	bool spanReported = false;
	for (const std::string& path : paths) {
		entry_ref ref;
		std::string error;
		if (refs.RefFor(path, &ref, &error) != B_OK) {
			outcome.problems.push_back(error);
			outcome.complete = false;
			continue;
		}
		if (first.empty())
			first = ref.directory;
		if (ref.directory != first) {
			if (!spanReported) {
				outcome.problems.push_back("the selection spans more than one folder ('" + first + "' and '"
					+ ref.directory + "'); select entries of one folder at a time");
			}
			spanReported = true;
			outcome.complete = false;
			continue;
		}
		outcome.refs.push_back(ref.directory + "|" + ref.name);
	}
	return outcome;
}

// root/files: many files with awkward names, a sub-folder, links of every
// kind; root/file.txt: a file, so root/file.txt/x names nothing.
class SelectionBuilderTest : public testing::Test {
protected:
	void SetUp() override
	{
		MakeFolders(Files() + "/sub");
		WriteWholeFile(Files() + "/sub/inner", "");
		WriteWholeFile(fRoot / "file.txt", "");
		for (size_t i = 0; i < kFiles; i++)
			WriteWholeFile(Files() + "/" + Name(i), "");
		for (auto [name, target] : {std::pair{"link", "f 1"}, {"to-sub", "sub"}, {"dangling", "nowhere"},
				 {"loop", "loop"}, {"to-root", "/"}})
			ASSERT_EQ(symlink(target, (Files() + "/" + name).c_str()), 0);
	}

	static std::string Name(size_t i)
	{
		static const char* const kOdd[] = {"", " ", "\n", "'", "$x", "{a,b}", "-", "日本"};
		return (i % 9 == 0 ? "-" : "f ") + std::to_string(i) + kOdd[i % 8];
	}

	std::string Files() const { return fRoot / "files"; }

	void ExpectAgreement(const std::string& working, const std::vector<std::string>& paths)
	{
		Outcome built = Built(working, paths);
		EXPECT_EQ(built, OneAtATime(working, paths));
	}

	static constexpr size_t kFiles = 300;
	TemporaryFolder fRoot;
};

TEST_F(SelectionBuilderTest, AListedFolderGivesWhatEachLookupGives)
{
	std::vector<std::string> paths;
	for (size_t i = 0; i < kFiles; i += 2)
		paths.push_back(Name(i));
	// Names the listing does not hold, among those it does.
	paths.insert(paths.begin() + 10, "absent");
	paths.insert(paths.begin() + 20, "f 2x");
	// Every way of writing a path that RefFor reads its own way.
	std::vector<std::string> odd = {"./f 1", "sub/../f 1", Files() + "/f 1", "../files/f 1", "to-sub/../f 1",
		"link", "to-sub", "to-sub/", "dangling", "loop", "to-root", "sub/", ".", "", "f 1/", "f 1/x",
		"dangling/x", std::string(300, 'n'), "f 1", "f 1", "/", "absent/"};
	for (size_t i = 0; i < odd.size(); i++)
		paths.insert(paths.begin() + static_cast<std::ptrdiff_t>(3 * i), odd[i]);
	ASSERT_GE(paths.size(), kFewPaths);
	ExpectAgreement(Files(), paths);

	// From another working folder, with a second folder's entries left out.
	std::vector<std::string> fromRoot;
	for (const std::string& path : paths)
		fromRoot.push_back(path.empty() || path[0] == '/' ? path : "files/" + path);
	fromRoot.insert(fromRoot.begin() + 40, "files/sub/inner");
	fromRoot.insert(fromRoot.begin() + 41, "file.txt");
	Outcome built = Built(fRoot.Path(), fromRoot);
	EXPECT_EQ(built, OneAtATime(fRoot.Path(), fromRoot));
	EXPECT_FALSE(built.complete);
	EXPECT_GT(built.refs.size(), kFiles / 2);
}

TEST_F(SelectionBuilderTest, AFewPathsInAHugeFolderGetWhatEachLookupGives)
{
	// Just enough paths to be listed, in a folder too big to be read whole
	// for them, so some are only found by their own lookup.
	const size_t paths = kFewPaths;
	const size_t files = paths * (storage::ListedEntries::DefaultTuning().missesPerEntry + 1) + 2000;
	for (size_t i = kFiles; i < files; i++)
		WriteWholeFile(Files() + "/" + Name(i), "");
	std::vector<std::string> selected;
	for (size_t i = 0; selected.size() < paths; i += files / paths)
		selected.push_back(Name(i));
	selected.push_back("absent");
	Outcome built = Built(Files(), selected);
	EXPECT_EQ(built, OneAtATime(Files(), selected));
	EXPECT_EQ(built.refs.size(), paths);
}

// More leaves than one block of the builder's store holds, so that some
// lie across from where their paths are.
TEST_F(SelectionBuilderTest, ManyLongNamesKeepTheirOrder)
{
	std::vector<std::string> paths;
	for (size_t i = 0; paths.size() < 6000; i++) {
		std::string name = std::to_string(i) + std::string(240, i % 2 == 0 ? 'e' : 'o');
		if (i % 7 != 0)
			WriteWholeFile(Files() + "/" + name, "");
		paths.push_back(name);
	}
	Outcome built = Built(Files(), paths);
	EXPECT_EQ(built, OneAtATime(Files(), paths));
	EXPECT_EQ(built.problems.size(), 6000u / 7 + 1);
}

TEST_F(SelectionBuilderTest, FoldersThatCannotBeListedGetALookupPerPath)
{
	std::vector<std::string> underFile;
	for (size_t i = 0; i < kFewPaths * 2; i++)
		underFile.push_back("file.txt/" + Name(i));
	ExpectAgreement(fRoot.Path(), underFile);
	EXPECT_EQ(Built(fRoot.Path(), underFile).problems[0], "'file.txt/" + Name(0) + "': Not a directory");

	std::vector<std::string> missingFolder;
	for (size_t i = 0; i < kFewPaths * 2; i++)
		missingFolder.push_back("gone/" + Name(i));
	ExpectAgreement(Files(), missingFolder);
}

// Read but not searched, a folder shows names that lstat may not reach;
// searched but not read, it cannot be listed. Mode bits do not stop root,
// so the builder runs in a child that has given up its privileges.
TEST_F(SelectionBuilderTest, FoldersWithoutSearchOrReadPermission)
{
	std::vector<std::string> paths;
	for (size_t i = 0; i < kFewPaths * 2; i++)
		paths.push_back("files/" + Name(i));
	chmod(fRoot.Path().c_str(), 0777);
	for (mode_t mode : {0444, 0111}) {
		SCOPED_TRACE(mode);
		chmod(Files().c_str(), mode);
		pid_t child = fork();
		if (child == 0) {
			if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
				_exit(3);
			Outcome built = Built(fRoot.Path(), paths);
			Outcome each = OneAtATime(fRoot.Path(), paths);
			bool modeHeld = each.refs.empty() == (mode == 0444);
			_exit(built == each ? (modeHeld ? 0 : 2) : 1);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		chmod(Files().c_str(), 0755);
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(WEXITSTATUS(status), 0) << "1: they disagree; 2: the mode did not hold; 3: no privileges to drop";
	}
}

TEST_F(SelectionBuilderTest, ProblemsKeepTheirPlaceAmongThePaths)
{
	host::RefMaker refs(Files());
	Builder builder(&refs);
	builder.AddPath("absent 1");
	builder.AddProblem("'list': cannot be read");
	for (size_t i = 0; i < kFewPaths; i++)
		builder.AddPath(Name(i));
	builder.AddPath("absent 2");
	BMessage selection;
	std::vector<std::string> problems;
	EXPECT_FALSE(builder.Finish(&selection, [&](const std::string& problem) { problems.push_back(problem); }));
	EXPECT_EQ(problems, (std::vector<std::string>{"'absent 1': No such file or directory", "'list': cannot be read",
		"'absent 2': No such file or directory"}));
	entry_ref ref;
	EXPECT_EQ(selection.FindRef("refs", static_cast<int32>(kFewPaths - 1), &ref), B_OK);
	EXPECT_EQ(ref, entry_ref(Files().c_str(), Name(kFewPaths - 1).c_str()));
}

// The writer's leaves for the selection the builder made, and how many
// reads of a listing it took.
std::vector<std::string> WriterLeaves(const BMessage& selection, std::chrono::nanoseconds settled, size_t* reads)
{
	SelectionLeaves::Tuning tuning = SelectionLeaves::DefaultTuning();
	tuning.settled = settled;
	tuning.read = [reads](int fd, void* buffer, size_t size) {
		(*reads)++;
		return getdents64(fd, buffer, size);
	};
	SelectionLeaves leaves(selection, tuning);
	std::vector<std::string> all;
	for (std::string_view leaf; leaves.Next(&leaf);)
		all.emplace_back(leaf);
	return all;
}

std::vector<std::string> EachAlone(const BMessage& selection)
{
	LeafFinder finder;
	std::vector<std::string> all;
	entry_ref ref;
	for (int32 index = 0; selection.FindRef("refs", index, &ref) == B_OK; index++)
		all.emplace_back(finder.LeafOf(ref));
	return all;
}

// The command lists the folder while it builds the selection, and the
// types it learns travel in the message: the writer lists the folder
// again only where it has changed since, or changed so shortly before
// that a later change could carry the same time.
TEST_F(SelectionBuilderTest, TheFolderIsListedOncePerSelection)
{
	ASSERT_EQ(symlink(Name(2).c_str(), (Files() + "/to 2").c_str()), 0);
	std::vector<std::string> paths = {"to 2", "to-sub", "dangling", "loop", "to-root", "sub"};
	for (size_t i = 0; i < kFiles; i++)
		paths.push_back(Name(i));
	// What the file system stamps the folder's last change with lies in
	// the past before the selection is built.
	struct stat folder;
	ASSERT_EQ(stat(Files().c_str(), &folder), 0);
	const auto changed = std::chrono::seconds(folder.st_ctim.tv_sec) + std::chrono::nanoseconds(folder.st_ctim.tv_nsec);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
	for (;;) {
		const timespec now = storage::FolderStamp::Now();
		if (std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) > changed)
			break;
		ASSERT_LT(std::chrono::steady_clock::now(), deadline);
		const timespec pause{0, 1'000'000};
		nanosleep(&pause, nullptr);
	}

	const auto build = [&] {
		host::RefMaker refs(Files());
		Builder builder(&refs);
		for (const std::string& path : paths)
			builder.AddPath(path);
		BMessage selection;
		EXPECT_TRUE(builder.Finish(&selection, [](const std::string& problem) { ADD_FAILURE() << problem; }));
		return selection;
	};
	const BMessage selection = build();
	std::vector<std::string> alone = EachAlone(selection);
	ASSERT_EQ(alone.size(), paths.size());
	EXPECT_EQ(alone[0], Name(2));

	size_t reads = 0;
	EXPECT_EQ(WriterLeaves(selection, std::chrono::nanoseconds(0), &reads), alone);
	EXPECT_EQ(reads, 0u);
	// Types learned too soon after the folder's last change do not count.
	EXPECT_EQ(WriterLeaves(selection, std::chrono::hours(1), &reads), alone);
	EXPECT_GT(reads, 0u);

	// A file replaced by a link after the selection was made: the listing
	// is read again, and the link followed.
	ASSERT_EQ(std::remove((Files() + "/" + Name(1)).c_str()), 0);
	ASSERT_EQ(symlink(Name(2).c_str(), (Files() + "/" + Name(1)).c_str()), 0);
	alone = EachAlone(selection);
	EXPECT_EQ(alone[6 + 1], Name(2));
	reads = 0;
	EXPECT_EQ(WriterLeaves(selection, std::chrono::nanoseconds(0), &reads), alone);
	EXPECT_GT(reads, 0u);
}

}	// namespace
