// The kaltro command's arguments, lists of paths, and its documentation.
#include <gtest/gtest.h>

#include <set>

#include "CommandLine.h"
#include "HostTestSupport.h"
#include "PathList.h"
#include "Placeholder.h"
#include "Subprocess.h"

using host::HostAction;
using host::PathSource;

namespace {

PathSource File(const char* path) { return {PathSource::Path, path}; }
PathSource List(const char* path) { return {PathSource::List, path}; }

// Puts the command's name first, as in a real argv. The vector is taken by value, so the caller's
// row stays as it was and can still be printed.
bool Parse(std::vector<const char*> arguments, host::CommandLine* line, std::string* error)
{
	arguments.insert(arguments.begin(), "kaltro");
	return host::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), line, error);
}

}	// namespace

TEST(CommandLine, OptionsFilesAndListsKeepTheirOrder)
{
	// An empty optional means that no folder was given. When --folder is repeated the last one
	// counts, and its value is the next argument even if that looks like an option, as "--help"
	// does here. A lone "-" is a file's name among the arguments but is kept as a list after
	// --from-file. After the first "--" all arguments are files, a second "--" included.
	struct Case {
		std::vector<const char*> arguments;
		HostAction action;
		std::optional<std::string> folder;
		std::vector<PathSource> sources;
	} cases[] = {
		{{}, HostAction::OpenWindow, {}, {}},
		{{"b", "a"}, HostAction::OpenWindow, {}, {File("b"), File("a")}},
		{{"a", "--folder", "/d", "b"}, HostAction::OpenWindow, "/d", {File("a"), File("b")}},
		{{"--folder=/d", "--folder", "/e"}, HostAction::OpenWindow, "/e", {}},
		{{"--folder", "--help"}, HostAction::OpenWindow, "--help", {}},
		{{"a", "--from-file", "l", "b", "--from-file=-"}, HostAction::OpenWindow, {},
			{File("a"), List("l"), File("b"), List("-")}},
		{{"--", "--help", "-x", "--"}, HostAction::OpenWindow, {},
			{File("--help"), File("-x"), File("--")}},
		{{"-", "a=b"}, HostAction::OpenWindow, {}, {File("-"), File("a=b")}},
		{{"--help"}, HostAction::ShowHelp, {}, {}},
		{{"--version"}, HostAction::ShowVersion, {}, {}},
		{{"--install-file-manager-entries"}, HostAction::InstallMenuEntries, {}, {}},
		{{"--remove-file-manager-entries"}, HostAction::RemoveMenuEntries, {}, {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		host::CommandLine line;
		std::string error;
		ASSERT_TRUE(Parse(test.arguments, &line, &error)) << error;
		EXPECT_EQ(line.action, test.action);
		EXPECT_EQ(line.folder, test.folder);
		EXPECT_EQ(line.sources, test.sources);
	}
}

TEST(CommandLine, UsageErrorsSayWhat)
{
	// The text is a part of the message, not all of it. "--fold" is refused because options are
	// not completed from a prefix, and "--help=yes" because a value is an error where none is
	// taken.
	struct Case {
		std::vector<const char*> arguments;
		std::string error;
	} cases[] = {
		{{"--frobnicate"}, "unknown option '--frobnicate'"},
		{{"a", "-x"}, "unknown option '-x'"},
		{{"--fold", "d"}, "unknown option '--fold'"},
		{{"--folder"}, "option '--folder' needs a value"},
		{{"--from-file"}, "option '--from-file' needs a value"},
		{{"--help=yes"}, "option '--help' takes no value"},
		{{"--version", "a"}, "take no files or folder"},
		{{"--install-file-manager-entries", "--folder", "/"}, "take no files or folder"},
		{{"--help", "--remove-file-manager-entries"}, "only one of"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		host::CommandLine line;
		std::string error;
		EXPECT_FALSE(Parse(test.arguments, &line, &error));
		EXPECT_NE(error.find(test.error), std::string::npos) << error;
	}
}

// Whether a script was asked for is known even when the line is refused,
// since its problems are then never shown in an alert.
TEST(CommandLine, ScriptOptionsGoTogether)
{
	// --template and --output need each other, and --run needs both, with a real file as the
	// output. An empty template, as in "--template=", still counts as given.
	struct Case {
		std::vector<const char*> arguments;
		std::string error;		// "": accepted
	} cases[] = {
		{{"--template", "rm %F", "--output", "-", "a"}, ""},
		{{"a", "--output=s.sh", "--run", "--template="}, ""},
		{{"--output", "-", "--folder", "/d", "--template", "t"}, ""},
		{{"--template", "t"}, "option '--template' needs '--output' too"},
		{{"--output", "-"}, "option '--output' needs '--template' too"},
		{{"--run", "a"}, "option '--run' needs '--template' and '--output'"},
		{{"--run", "--template", "t", "--output", "-"}, "'--output -' writes none"},
		{{"--folder", "/d", "--template", "t", "--output", "s.sh", "--run"}, ""},
		{{"--help", "--output", "-", "--template", "t"}, "do not go with --help"},
		{{"--run=yes", "--template", "t", "--output", "s.sh"}, "option '--run' takes no value"},
		{{"-x", "--template", "t", "--output", "s.sh"}, "unknown option '-x'"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		host::CommandLine line;
		std::string error;
		// The same check serves both kinds of row: a line is accepted exactly when the row has no
		// error text.
		EXPECT_EQ(Parse(test.arguments, &line, &error), test.error.empty()) << error;
		// For accepted rows this holds whatever error contains, since an empty string is found at
		// the start of any string.
		EXPECT_NE(error.find(test.error), std::string::npos) << error;
		// In the "-x" and "--run=yes" rows the fault comes before --template and --output, or in
		// --run itself. Parsing therefore has to notice the script options even where the line is
		// refused for something else.
		EXPECT_TRUE(line.AsksForScript());
		if (test.error.empty()) {
			EXPECT_EQ(line.action, HostAction::SaveScriptToOutput);
		}
	}
	host::CommandLine line;
	std::string error;
	// Script options may stand between the files without disturbing their order, and "--run" after
	// "--" is a file again.
	ASSERT_TRUE(Parse({"b", "--run", "--template", "cp %F x", "--output", "s.sh", "--", "--run"}, &line, &error));
	EXPECT_EQ(line.scriptTemplate, "cp %F x");
	EXPECT_EQ(line.output, "s.sh");
	EXPECT_TRUE(line.run);
	EXPECT_EQ(line.sources, (std::vector<PathSource>{File("b"), File("--run")}));
}

TEST(PathList, NulSeparatedNamesComeBackWholeHoweverTheBlocksAreCut)
{
	using namespace std::string_literals;
	// Empty names are dropped, so two NULs in a row give no path, and a last name without its NUL
	// still counts. Newlines, quotes and braces are ordinary characters of a name.
	struct Case {
		std::string list;
		std::vector<std::string> paths;
	} cases[] = {
		{"", {}},
		{"a\0b c\0"s, {"a", "b c"}},
		{"a\0\0b"s, {"a", "b"}},
		{"\0\0"s, {}},
		{"line\nbreak\0'quote\"\0{x,y}"s, {"line\nbreak", "'quote\"", "{x,y}"}},
	};
	for (const Case& test : cases) {
		// Cut into two blocks at every place, and into blocks of one byte.
		for (size_t cut = 0; cut <= test.list.size() + 1; cut++) {
			SCOPED_TRACE(testing::PrintToString(test.list) + " cut at " + std::to_string(cut));
			std::vector<std::string> paths;
			host::PathListSplitter splitter([&](std::string_view path) { paths.emplace_back(path); });
			// The loop runs one past the last cut to reach the round of single bytes. For "a\0b
			// c\0", which is 6 bytes, cuts 0 to 6 make two blocks, either of which may be empty,
			// and 7 goes byte by byte.
			if (cut <= test.list.size()) {
				splitter.Add(std::string_view(test.list).substr(0, cut));
				splitter.Add(std::string_view(test.list).substr(cut));
			} else {
				// Each view points to the loop's own copy of one character, which is gone in the
				// next round, so the splitter has to keep the start of an unfinished name itself.
				for (char c : test.list)
					splitter.Add(std::string_view(&c, 1));
			}
			// Delivers a name that no NUL ended, such as the "b" of "a\0\0b"; without this call it
			// would be lost.
			splitter.Finish();
			EXPECT_EQ(paths, test.paths);
		}
	}
}

TEST(PathList, AListFileIsReadWholeInBlocks)
{
	TemporaryFolder folder;
	// Enough paths that some lie across the reader's blocks.
	std::string list;
	std::vector<std::string> expected;
	// Up to 199 added characters make the lengths vary, so the names do not line up with blocks of
	// any fixed size. The running number keeps each path distinct, so that a lost, doubled or
	// swapped one shows.
	for (int i = 0; list.size() < 3 * 1024 * 1024; i++) {
		expected.push_back("/some/folder/" + std::string(static_cast<size_t>(i % 200), 'x') + std::to_string(i));
		list += expected.back() + '\0';
	}
	// ReadPathList has to finish the splitting itself at the end of the file, or this name would
	// be missing.
	list += "last without a NUL";
	expected.push_back("last without a NUL");
	WriteWholeFile(folder / "list", list);
	std::vector<std::string> paths;
	std::string error;
	ASSERT_TRUE(host::ReadPathList(folder / "list", [&](std::string_view path) { paths.emplace_back(path); },
		&error)) << error;
	EXPECT_EQ(paths, expected);
}

TEST(PathList, AListThatCannotBeReadIsAnError)
{
	TemporaryFolder folder;
	std::vector<std::string> paths;
	auto keep = [&](std::string_view path) { paths.emplace_back(path); };
	std::string error;
	EXPECT_FALSE(host::ReadPathList(folder / "absent", keep, &error));
	EXPECT_EQ(error, "'" + (folder / "absent") + "': No such file or directory");
	// On Linux a folder can be opened for reading, and it is read() that fails, with EISDIR. A
	// failure after a successful open must be reported too, not taken for an empty list.
	EXPECT_FALSE(host::ReadPathList(folder.Path(), keep, &error));
	EXPECT_EQ(error, "'" + folder.Path() + "': Is a directory");
	EXPECT_TRUE(paths.empty());
}

// Every option that --help names is documented in the man page, and the
// page formats without warnings.
TEST(Documentation, TheManPageCoversEveryOptionOfTheHelp)
{
	std::string page = ReadWholeFile(MAN_PAGE);
	ASSERT_FALSE(page.empty());
	std::string help = host::UsageText();
	std::set<std::string> options;
	// Collects each option once, however often the help names it. The search goes on from the end
	// of the last match, so hyphens within an option's name do not start another.
	for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 1)) {
		// The name ends at the first character that is neither a lowercase letter nor a hyphen, so
		// "--folder=DIR" would give "--folder". A bare "--" ends right after itself and is not
		// counted.
		size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
		if (end == std::string::npos)
			break;
		if (end > at + 2)
			options.insert(help.substr(at, end - at));
		at = end;
	}
	// Guards the search above: if it found nothing, the loop over the options would pass without
	// checking any. Adding an option means changing this number.
	EXPECT_EQ(options.size(), 9u);
	// Every placeholder of the table, in the help and in the page.
	for (const PlaceholderRow& row : kPlaceholders) {
		const std::string placeholder = std::string("%") + row.letter;
		EXPECT_NE(help.find(placeholder), std::string::npos) << placeholder;
		EXPECT_NE(page.find(".BR " + placeholder), std::string::npos) << placeholder;
	}
	for (const std::string& option : options) {
		std::string escaped;
		// The page's source writes each hyphen as "\-", so "--run" is looked for as "\-\-run".
		for (char c : option)
			escaped += c == '-' ? "\\-" : std::string(1, c);
		EXPECT_NE(page.find(escaped), std::string::npos) << option;
	}

	std::string man = FindProgram("man");
	// Skipping returns from the test, so the checks that need no man program come before it.
	if (man.empty())
		GTEST_SKIP() << "man is not installed";
	Subprocess format;
	format.arguments = {man, "--warnings", "-E", "UTF-8", "-l", MAN_PAGE};
	// A fixed width makes the formatting the same on every terminal, and cat as the pager keeps
	// man from waiting for a key.
	format.environment = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
	Subprocess::Result result = format.Run();
	EXPECT_EQ(result.exitStatus, 0);
	// --warnings sends the formatter's complaints to standard error, so an empty one means that
	// the page has none.
	EXPECT_EQ(result.errors, "");
	EXPECT_NE(result.output.find("--install-file-manager-entries"), std::string::npos);
}
