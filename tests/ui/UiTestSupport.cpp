/*
 * Prepares the process for display tests and gives them temporary folders and file checks. Static
 * initialisers select Qt's offscreen platform and register a gtest environment, which brings up
 * the display session before the first test and ends it after the last. The file helpers look at
 * the disk afresh on each call, so a test can poll for output written by another thread.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "WaitUntil.h"

namespace {

// Before anything in the tests can start the display.
[[maybe_unused]] const bool kOffscreen = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;

// The display's thread ends before exit tears down the libraries it uses.
class DisplayEnvironment : public testing::Environment {
public:
	void SetUp() override { DisplaySession(); }
	void TearDown() override { DisplaySession().End(); }
};
// gtest takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const kEnvironment =
	testing::AddGlobalTestEnvironment(new DisplayEnvironment);

}	// namespace

display::Session& DisplaySession()
{
	static display::Session session;
	return session;
}

display::DisplayDriver& Driver()
{
	// Never deleted, so no destructor runs at exit, after the session has ended.
	static auto* driver = new display::DisplayDriver(std::chrono::seconds(10));
	return *driver;
}

TempFolder::TempFolder(const std::vector<std::string>& files)
{
	// mkdtemp replaces the six X's in place, so it needs a writable buffer.
	std::string pattern = (std::filesystem::temp_directory_path() / "kaltro-ui-XXXXXX").string();
	fPath = mkdtemp(pattern.data());
	for (const std::string& file : files)
		std::ofstream(*this / file).flush();
}

TempFolder::~TempFolder()
{
	// With an error code remove_all reports failure without throwing, which a destructor must not
	// do.
	std::error_code ignored;
	std::filesystem::remove_all(fPath, ignored);
}

entry_ref TempFolder::Ref() const
{
	std::filesystem::path path(fPath);
	return entry_ref(path.parent_path().c_str(), path.filename().c_str());
}

BMessage TempFolder::Selection(const std::vector<std::string>& files) const
{
	BMessage selection;
	for (const std::string& file : files) {
		entry_ref ref(fPath.c_str(), file.c_str());
		selection.AddRef("refs", &ref);
	}
	return selection;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream content;
	content << in.rdbuf();
	return content.str();
}

bool Exists(const std::string& path)
{
	struct stat info;
	// lstat does not follow links, so a dangling link counts as existing.
	return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

bool WaitForContent(const std::string& path, const std::string& expected,
	std::chrono::milliseconds timeout)
{
	// A missing file reads as empty, so an empty expected string matches at once.
	return testing_support::WaitUntil(timeout, [&] { return ReadFile(path) == expected; });
}
