// The file of remembered templates: what goes in comes out whole, newest
// first, once each, at most a hundred; it is private and replaced whole;
// damage costs only the damaged lines; two writers at once lose nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "TemplateHistory.h"

namespace {

namespace fs = std::filesystem;

// Each test works on a path under a temporary folder named after the process id, so test processes
// running at once do not share a history. SetUp clears leftovers but creates nothing, which leaves
// the missing parent folders for RememberTemplate to make.
class TemplateHistoryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRoot = fs::temp_directory_path() / ("kaltro-history-" + std::to_string(getpid()));
		fs::remove_all(fRoot);
		fPath = (fRoot / "state" / "kaltro" / "templates").string();
	}
	void TearDown() override { fs::remove_all(fRoot); }

	void Write(const std::string& content) const
	{
		fs::create_directories(fs::path(fPath).parent_path());
		std::ofstream(fPath, std::ios::binary) << content;
	}

	fs::path fRoot;
	std::string fPath;
};

TEST_F(TemplateHistoryTest, KeepsEachTemplateWholeNewestFirstAndOnce)
{
	// The cp template is saved first and again sixth, so eight saves give seven entries, with cp
	// third from the top where its later save puts it. The others hold what a line-based file
	// could confuse: backslashes, a leading # and a line break inside the template.
	const std::vector<std::string> saved = {"cp %F /backup/%N.bak", "echo 'a\\b' \"$x\"", "# not a comment",
		"\\# nor this", "two\nlines", "cp %F /backup/%N.bak", "ünïcode %F", std::string(5000, 'x')};
	for (const std::string& tmpl : saved)
		ASSERT_TRUE(RememberTemplate(fPath, tmpl)) << tmpl;
	const std::vector<std::string> expected = {std::string(5000, 'x'), "ünïcode %F", "cp %F /backup/%N.bak",
		"two\nlines", "\\# nor this", "# not a comment", "echo 'a\\b' \"$x\""};
	EXPECT_EQ(ReadTemplates(fPath), expected);

	struct stat info;
	ASSERT_EQ(stat(fPath.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);
	ASSERT_EQ(stat(fs::path(fPath).parent_path().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0700u) << "a folder made for the file";
	size_t files = 0;
	for ([[maybe_unused]] auto& entry : fs::directory_iterator(fs::path(fPath).parent_path()))
		files++;
	EXPECT_EQ(files, 1u) << "a temporary file was left beside it";
}

TEST_F(TemplateHistoryTest, KeepsAHundredAndDropsTheOldest)
{
	for (int i = 0; i < 130; i++)
		ASSERT_TRUE(RememberTemplate(fPath, "t" + std::to_string(i)));
	std::vector<std::string> read = ReadTemplates(fPath);
	// The loop saves t0 to t129; dropping the 30 oldest, t0 to t29, leaves t30 as the last entry.
	ASSERT_EQ(read.size(), kMostTemplates);
	EXPECT_EQ(read.front(), "t129");
	EXPECT_EQ(read.back(), "t30");
}

TEST_F(TemplateHistoryTest, ADamagedFileGivesWhatCanBeReadAndIsMendedByTheNextSave)
{
	struct Case {
		const char* what;
		std::string content;
		std::vector<std::string> readable;
	};
	// The explicit length of 10 keeps the bytes after the NUL, where a plain C string would end.
	const Case cases[] = {
		{"no header, no last line break", "a\nb", {"a", "b"}},
		{"a NUL in a line", std::string("a\n\0junk\nb\n", 10), {"a", "b"}},
		{"the same template twice", "a\na\nb\n", {"a", "b"}},
		{"bytes that are not text", "\xff\xfe\x01\n", {"\xff\xfe\x01"}},
		{"a lone backslash at the end", "a\\\n", {"a\\"}},
		{"empty", "", {}},
	};
	for (const Case& c : cases) {
		Write(c.content);
		EXPECT_EQ(ReadTemplates(fPath), c.readable) << c.what;
		ASSERT_TRUE(RememberTemplate(fPath, "new")) << c.what;
		std::vector<std::string> mended = {"new"};
		// The readable templates keep their order behind the new one, so a save must not discard
		// what could still be read.
		mended.insert(mended.end(), c.readable.begin(), c.readable.end());
		EXPECT_EQ(ReadTemplates(fPath), mended) << c.what;
	}
}

TEST_F(TemplateHistoryTest, SomethingThatCannotBeReadIsLeftAlone)
{
	// A folder where the file belongs: nothing to read, and it is not replaced.
	fs::create_directories(fPath);
	// This file would be lost if a save cleared the folder away to make room.
	std::ofstream(fs::path(fPath) / "kept") << "x";
	EXPECT_EQ(ReadTemplates(fPath), std::vector<std::string>{});
	EXPECT_FALSE(RememberTemplate(fPath, "a"));
	EXPECT_TRUE(fs::exists(fs::path(fPath) / "kept"));
	// Nowhere to put it at all.
	EXPECT_FALSE(RememberTemplate("/proc/no-such/kaltro/templates", "a"));
	EXPECT_EQ(ReadTemplates(""), std::vector<std::string>{});
}

TEST_F(TemplateHistoryTest, WritersAtOnceKeepEveryTemplate)
{
	// Eight writers with ten templates each make 80, below the limit of a hundred, so a missing
	// entry means a lost update and not a dropped old one.
	const int kWriters = 8, kEach = 10;
	std::vector<pid_t> children;
	for (int w = 0; w < kWriters; w++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			bool all = true;
			// The call stands before "&& all" so that one failed save does not skip those after
			// it.
			for (int i = 0; i < kEach; i++)
				all = RememberTemplate(fPath, "w" + std::to_string(w) + "-" + std::to_string(i)) && all;
			// _exit ends the child here, without the rest of the test or the exit handlers
			// inherited from the parent.
			_exit(all ? 0 : 1);
		}
		children.push_back(child);
	}
	for (pid_t child : children) {
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
	std::vector<std::string> read = ReadTemplates(fPath);
	EXPECT_EQ(read.size(), static_cast<size_t>(kWriters * kEach));
	EXPECT_EQ(std::set<std::string>(read.begin(), read.end()).size(), read.size());
}

TEST(TemplateHistoryPath, FollowsXdgStateHomeElseTheHomeFolder)
{
	const char* state = std::getenv("XDG_STATE_HOME");
	// Copied because setenv may invalidate what getenv returned; from here on, state only tells
	// whether the variable was set.
	std::string kept = state != nullptr ? state : "";
	setenv("XDG_STATE_HOME", "/somewhere/state", 1);
	EXPECT_EQ(TemplateHistoryPath(), "/somewhere/state/kaltro/templates");
	setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
	setenv("HOME", "/home/someone", 1);
	EXPECT_EQ(TemplateHistoryPath(), "/home/someone/.local/state/kaltro/templates");
	if (state != nullptr)
		setenv("XDG_STATE_HOME", kept.c_str(), 1);
	else
		unsetenv("XDG_STATE_HOME");
}

}	// namespace
