// The menu entries that offer "Kaltro..." in six file managers: their quoting,
// their formats, installing and removing them beside the user's own, and
// what each starts when its file manager expands it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "MenuEntryFormats.h"
#include "MenuEntryQuoting.h"
#include "MenuEntries.h"
#include "HostTestSupport.h"
#include "Subprocess.h"
#include "ThunarActions.h"

namespace {

using namespace std::string_literals;

// The command finds the library that edits uca.xml beside the kits; this
// test program lies elsewhere, so it loads it first, by path.
class ThunarActionsLibrary : public testing::Environment {
public:
	// Runs once before the first test. A fatal failure here keeps the tests from running, so a
	// missing library shows up as one clear error and not as a failure in each Thunar test.
	void SetUp() override
	{
		// RTLD_NOW makes unresolved symbols fail here and not at the first call into the library;
		// RTLD_GLOBAL lets code loaded later resolve against it. The handle is dropped on purpose:
		// the library has to stay loaded until the program ends.
		ASSERT_NE(dlopen(THUNAR_ACTIONS_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
	}
};

// Registered while statics are initialised, so before the tests start. GoogleTest takes ownership
// of the object and deletes it, hence the bare new.
const testing::Environment* const kThunarActionsLibrary =
	testing::AddGlobalTestEnvironment(new ThunarActionsLibrary);

// Holds one action with an id other than ours. It must go on ending in the end tag alone on its
// line: FilesOfEveryShape inserts 11 characters before the end, the ten of "</actions>" and the
// line break. Several tests also look for the name "Open Terminal Here".
const char kThunarFile[] =
	"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	"<actions>\n"
	"<action>\n"
	"\t<icon>utilities-terminal</icon>\n"
	"\t<name>Open Terminal Here</name>\n"
	"\t<unique-id>1570195938286463-1</unique-id>\n"
	"\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
	"\t<description>Example for a custom action</description>\n"
	"\t<patterns>*</patterns>\n"
	"\t<startup-notify/>\n"
	"\t<directories/>\n"
	"</action>\n"
	"</actions>\n";

// The file without our action; a failure fails the test.
std::string Without(std::string_view file)
{
	// EXPECT and not ASSERT, since an ASSERT can't return from a function that has a value. After
	// a failure the caller still gets whatever result holds, so its own comparison may fail as
	// well.
	std::string result;
	std::string whyNot;
	EXPECT_TRUE(host::WithoutThunarAction(file, &result, &whyNot)) << whyNot;
	return result;
}

// Finds the tool by name and runs it. A tool that isn't installed gives a default Result without
// starting anything, so a caller that reads only the output must check for the tool itself.
Subprocess::Result RunTool(const std::string& tool, std::vector<std::string> arguments,
	const std::string& workingFolder = "")
{
	Subprocess process;
	process.arguments = {FindProgram(tool)};
	process.arguments.insert(process.arguments.end(), arguments.begin(), arguments.end());
	process.workingFolder = workingFolder;
	return process.arguments[0].empty() ? Subprocess::Result() : process.Run();
}

// A key file as GLib and KDE read one: [group] and key=value lines, values
// with \s \n \t \r \\ unescaped.
typedef std::map<std::string, std::map<std::string, std::string>> KeyFile;

// Goes through the text line by line and files each value under its group and key. Bad lines add a
// failure and are skipped, so one run reports them all. Nothing is trimmed, and a key that occurs
// twice in a group keeps its last value.
KeyFile ParseKeyFile(const std::string& text)
{
	KeyFile file;
	std::string group;
	size_t at = 0;
	while (at < text.size()) {
		// A last line without a line break ends at the end of the text: find gives npos there and
		// min cuts it back. at then moves one past the size, which ends the loop.
		size_t end = std::min(text.find('\n', at), text.size());
		std::string line = text.substr(at, end - at);
		at = end + 1;
		if (line.empty() || line[0] == '#')
			continue;
		// front and back need a line that isn't empty, which the test for empty lines above makes
		// sure of.
		if (line.front() == '[' && line.back() == ']') {
			group = line.substr(1, line.size() - 2);
			continue;
		}
		// The first equals sign splits the line, so a value may hold others.
		size_t equals = line.find('=');
		if (equals == std::string::npos || group.empty()) {
			ADD_FAILURE() << "not a key file line: " << line;
			continue;
		}
		std::string value;
		for (size_t i = equals + 1; i < line.size(); i++) {
			// A backslash at the very end of a line has nothing to escape and is kept as it is.
			if (line[i] != '\\' || i + 1 == line.size()) {
				value += line[i];
				continue;
			}
			// Takes the character after the backslash in the same step, so pairs are read from the
			// left: two backslashes and an s give a backslash and an s, not a backslash and a
			// space. A character without a meaning of its own stands for itself, which also covers
			// the doubled backslash.
			char next = line[++i];
			value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
		}
		file[group][line.substr(0, equals)] = value;
	}
	return file;
}

// The one Exec key of the file, in whichever group it is.
std::string ExecOf(const KeyFile& file)
{
	// Collects from every group, so that a second Exec is noticed as well as a missing one. Either
	// fails the test, yet a string still comes back, so that the caller can go on.
	std::vector<std::string> execs;
	for (const auto& [group, keys] : file) {
		if (auto exec = keys.find("Exec"); exec != keys.end())
			execs.push_back(exec->second);
	}
	EXPECT_EQ(execs.size(), 1u);
	return execs.empty() ? "" : execs[0];
}

// An Exec value split into arguments as the desktop entry specification
// says (double quotes, with \" \` \$ \\ inside), %F giving one argument per
// file and %% a percent sign. A reserved character outside quotes fails.
std::vector<std::string> ExpandExec(const std::string& exec, const std::vector<std::string>& files)
{
	// Works in two passes: first words are split and unquoted, then field codes are replaced. File
	// names come in during the second pass and so are never split or unquoted again. With the one
	// file "/a b", the value "/opt/my apps/k" %F (its first word in double quotes) gives two
	// arguments, /opt/my apps/k and /a b.
	std::vector<std::string> words;
	std::string word;
	bool inWord = false, quoted = false;
	for (size_t i = 0; i < exec.size(); i++) {
		char c = exec[i];
		if (quoted) {
			// A closing quote ends the quoting but not the word: "a b"c is the one word a bc. Only
			// the four characters that the specification names lose their backslash; before
			// another one the backslash stays.
			if (c == '"')
				quoted = false;
			else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1]))
				word += exec[++i];
			else
				word += c;
			continue;
		}
		// inWord is false after a space, so several spaces in a row make no empty words.
		if (c == ' ') {
			if (inWord)
				words.push_back(word);
			word.clear();
			inWord = false;
			continue;
		}
		// Set before the quote is looked at, so that a pair of quotes with nothing between them
		// still counts as an argument.
		inWord = true;
		if (c == '"')
			quoted = true;
		else if (std::strchr("\t\n'\\><~|&;$*?#()`", c))
			ADD_FAILURE() << "reserved character " << c << " outside quotes in " << exec;
		else
			word += c;
	}
	// A quote left open would have swallowed the rest of the value, %F included.
	EXPECT_FALSE(quoted) << exec;
	if (inWord)
		words.push_back(word);

	std::vector<std::string> arguments;
	for (const std::string& each : words) {
		// Only a word that is %F and nothing else stands for the files. With no files it adds no
		// argument at all, not an empty one.
		if (each == "%F") {
			arguments.insert(arguments.end(), files.begin(), files.end());
			continue;
		}
		std::string argument;
		for (size_t i = 0; i < each.size(); i++) {
			// Of a doubled percent sign the first is skipped and the second added below, so 100%%
			// becomes 100%. Any other percent sign is a field code within a word, which fails the
			// test.
			if (each[i] == '%' && i + 1 < each.size() && each[i + 1] == '%')
				i++;
			else if (each[i] == '%')
				ADD_FAILURE() << "field code inside an argument: " << each;
			argument += each[i];
		}
		arguments.push_back(argument);
	}
	return arguments;
}

// Quotes as GLib's g_shell_quote does: all in single quotes, where the shell leaves everything
// alone. A single quote can't stand inside them, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string GlibShellQuote(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? "'\\''"s : std::string(1, c);
	return quoted + "'";
}

// Thunar's expansion: each path shell-quoted in place of %F, %% a percent
// sign; the result goes to /bin/sh -c.
std::string ExpandThunarCommand(const std::string& command, const std::vector<std::string>& files)
{
	// The loop runs over the command and not over the result, so a percent sign in a file name is
	// never taken for a field code. A single one at the end of the command is copied as it is.
	std::string expanded;
	for (size_t i = 0; i < command.size(); i++) {
		if (command[i] != '%' || i + 1 == command.size()) {
			expanded += command[i];
			continue;
		}
		char code = command[++i];
		if (code == '%') {
			expanded += '%';
		} else if (code == 'F') {
			// The spaces between files stand outside their quotes, so the shell sees one word per
			// file. No files leave nothing in place of the code.
			for (size_t index = 0; index < files.size(); index++)
				expanded += (index > 0 ? " " : "") + GlibShellQuote(files[index]);
		} else {
			ADD_FAILURE() << "unexpected field code %" << code;
		}
	}
	return expanded;
}

// Reads our action's command with an XML parser, as Thunar would, so that escapes such as &quot;
// are undone before the command is expanded. If no action has our id, XPath's string() gives an
// empty text and not an error, and the caller's launch fails instead.
std::string ThunarCommand(const std::string& file)
{
	Subprocess::Result command = RunTool("xmllint", {"--xpath",
		"string(//action[unique-id='"s + host::kThunarActionId + "']/command)", file});
	EXPECT_EQ(command.exitStatus, 0) << command.errors;
	return command.output;
}

// What a test compares to see whether a file was touched. The time of the last change is part of
// it, so a file written again with the same bytes counts as changed; tests that allow a rewrite
// compare text and mode one by one.
struct FileState {
	std::string text;
	mode_t mode;
	std::filesystem::file_time_type modified;

	// Compares all three members, and is what lets whole maps from FilesUnder be compared with ==.
	bool operator==(const FileState&) const = default;
};

// Gives the full paths of all folders below the given one, which isn't listed itself and has to
// exist, as the iterator throws otherwise. is_directory follows links, so links to folders are
// left out by a check of their own.
std::set<std::string> FoldersUnder(const std::string& folder)
{
	std::set<std::string> folders;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (entry.is_directory() && !entry.is_symlink())
			folders.insert(entry.path().string());
	}
	return folders;
}

// Maps full paths to their state, in sorted order. Folders, FIFOs and devices are passed over
// before anything is opened, so reading can't block on them. The folder has to exist, or the
// iterator throws.
std::map<std::string, FileState> FilesUnder(const std::string& folder)
{
	std::map<std::string, FileState> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (!entry.is_regular_file())
			continue;
		struct stat info;
		stat(entry.path().c_str(), &info);
		// Keeps the permission bits along with set-user-id, set-group-id and sticky, and drops the
		// file type that st_mode also holds.
		files[entry.path().string()] = {ReadWholeFile(entry.path()), info.st_mode & 07777,
			entry.last_write_time()};
	}
	return files;
}

// The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process: no other thread may create files in between.
mode_t Umask()
{
	mode_t mask = umask(0);
	umask(mask);
	return mask;
}

// Gives each test a home of its own, with all folders that install and remove work on beneath it,
// so that neither the user's real entries nor the system's are touched. Install and Remove call
// the code under test in this process and leave its messages in fProblems and fNotes.
class MenuEntries : public testing::Test {
protected:
	// Only names the folders and makes none: a test creates those it wants to find. There are two
	// system configuration folders so that a test can leave the first missing and put a file in
	// the second. As the library folder starts without any binding, Install writes the plain
	// entries unless InstallBinding was called.
	void SetUp() override
	{
		fFolders.dataHome = fHome / ".local/share";
		fFolders.configHome = fHome / ".config";
		fFolders.systemConfigFolders = {fHome / "system-a", fHome / "system-b"};
		fFolders.systemDataFolders = {fHome / "system-data"};
		fFolders.libraryFolder = fHome / "lib";
	}

	// Installs a stand-in for the Python binding's library.
	void InstallBinding(const std::string& library)
	{
		// library may have folders in it, such as "nemo/extensions-3.0/libnemo-python.so", so
		// those are made first. The file is empty because install goes by its presence alone.
		std::string path = fFolders.libraryFolder + "/" + library;
		MakeFolders(std::filesystem::path(path).parent_path());
		WriteWholeFile(path, "");
	}

	std::string Data(const std::string& path) const { return fFolders.dataHome + "/" + path; }
	std::string Config(const std::string& path) const { return fFolders.configHome + "/" + path; }

	// Empties both lists first, so that afterwards they speak of this call alone and tests can
	// rely on counts and positions.
	bool Install(const std::string& command = "/usr/bin/kaltro")
	{
		fProblems.clear();
		fNotes.clear();
		return host::InstallMenuEntries(fFolders, command, &fNotes, &fProblems);
	}

	// Removing gives no notes, so fNotes keeps those of the last Install.
	bool Remove()
	{
		fProblems.clear();
		return host::RemoveMenuEntries(fFolders, &fProblems);
	}

	TemporaryFolder fHome;
	host::MenuEntryFolders fFolders;
	std::vector<std::string> fProblems;
	std::vector<std::string> fNotes;
};

}	// namespace

// Each row gives one text in four notations. The shell form is quoted even where it needn't be,
// the Exec form only where a character calls for it. In an Exec key two of them lie on top of each
// other: the readers above undo the key file's escapes first and the Exec quoting after that.
TEST(MenuEntryQuoting, EachNotationQuotesWhatItMust)
{
	struct Case {
		std::string text, shell, exec, keyFile, xml;
	} cases[] = {
		{"/usr/bin/kaltro", "'/usr/bin/kaltro'", "/usr/bin/kaltro", "/usr/bin/kaltro", "/usr/bin/kaltro"},
		{"/opt/my apps/k", "'/opt/my apps/k'", "\"/opt/my apps/k\"", "/opt/my apps/k", "/opt/my apps/k"},
		{"it's", "'it'\\''s'", "\"it's\"", "it's", "it&apos;s"},
		{"a\"b", "'a\"b'", "\"a\\\"b\"", "a\"b", "a&quot;b"},
		{"$x`y`\\", "'$x`y`\\'", "\"\\$x\\`y\\`\\\\\"", "$x`y`\\\\", "$x`y`\\"},
		{"{a,b}~", "'{a,b}~'", "\"{a,b}~\"", "{a,b}~", "{a,b}~"},
		{"100%", "'100%'", "\"100%%\"", "100%", "100%"},
		{"<&>", "'<&>'", "\"<&>\"", "<&>", "&lt;&amp;&gt;"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		EXPECT_EQ(host::ShellQuoted(test.text), test.shell);
		EXPECT_EQ(host::ExecQuoted(test.text), test.exec);
		EXPECT_EQ(host::KeyFileEscaped(test.text), test.keyFile);
		EXPECT_EQ(host::XmlEscaped(test.text), test.xml);
	}
}

// Refused are control characters, which could end a line or a value early, and bytes that aren't
// valid UTF-8: a byte that can't occur, a sequence cut short, two overlong forms of the slash, a
// surrogate, and a code point past U+10FFFF. Other scripts and emoji pass.
TEST(MenuEntryQuoting, OnlyPlainUtf8TextGoesIntoEntries)
{
	struct Case {
		std::string text;
		bool plain;
	} cases[] = {
		{"/usr/bin/kaltro", true},
		{"/home/jörg/ケ/😀", true},
		{"", true},
		{"a\nb", false},
		{"a\tb", false},
		{"a\x7f", false},
		{"\xff", false},
		{"\xc3", false},
		{"\xc0\xaf", false},
		{"\xe0\x80\xaf", false},
		{"\xed\xa0\x80", false},
		{"\xf4\x90\x80\x80", false},
	};
	for (const Case& test : cases)
		EXPECT_EQ(host::IsPlainText(test.text), test.plain) << testing::PrintToString(test.text);
}

// Follows our action in, out and in again, comparing whole texts, so that a change of even one
// space in the user's part shows.
TEST(ThunarActions, OurActionGoesInBesideTheOthersAndComesOutAlone)
{
	std::string ours = host::ThunarMenuEntry("/usr/bin/kaltro");
	std::string withOurs;
	std::string whyNot;
	ASSERT_TRUE(host::WithThunarAction(kThunarFile, ours, &withOurs, &whyNot)) << whyNot;
	std::string theirs = kThunarFile;
	// The last end tag is the real one in this file. Ours is expected right before it, on a line
	// of its own.
	size_t close = theirs.rfind("</actions>");
	EXPECT_EQ(withOurs, theirs.substr(0, close) + ours + "\n</actions>\n");
	EXPECT_EQ(Without(withOurs), kThunarFile);
	// A file without our action isn't an error: it comes back unchanged.
	EXPECT_EQ(Without(kThunarFile), kThunarFile);

	// Again, or from elsewhere: ours is replaced where it stands.
	std::string again, moved;
	ASSERT_TRUE(host::WithThunarAction(withOurs, ours, &again, &whyNot));
	EXPECT_EQ(again, withOurs);
	std::string elsewhere = host::ThunarMenuEntry("/opt/kaltro");
	ASSERT_TRUE(host::WithThunarAction(withOurs, elsewhere, &moved, &whyNot));
	// The new command takes the place of the old one, with no second action beside it.
	EXPECT_EQ(moved, theirs.substr(0, close) + elsewhere + "\n</actions>\n");
}

// Each row is merged and then has our action taken out again. Where the end tag doesn't start a
// line, a line break goes in before ours and stays behind when ours goes, hence the loose round
// trip for other layouts. An end tag written as <actions/> is opened into a pair.
TEST(ThunarActions, FilesOfEveryShape)
{
	std::string ours = host::ThunarMenuEntry("/usr/bin/kaltro");
	std::string created = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + ours + "\n</actions>\n";
	// Taking ours out gives back the file, in Thunar's own layout exactly,
	// in any other up to line breaks.
	struct Case {
		std::string file;
		// What the file becomes with our action in it.
		std::string with;		// empty: refused
		std::string without;
	} cases[] = {
		{"", created, host::EmptyThunarActions()},
		{" \n\t\n", created, host::EmptyThunarActions()},
		{"<?xml version=\"1.0\"?>\n<actions/>\n", "<?xml version=\"1.0\"?>\n<actions>\n" + ours + "\n</actions>\n",
			"<?xml version=\"1.0\"?>\n<actions>\n</actions>\n"},
		{"<actions><action><name>x</name></action></actions>",
			"<actions><action><name>x</name></action>\n" + ours + "\n</actions>",
			"<actions><action><name>x</name></action>\n</actions>"},
		{"<actions>\n  <action>\n  </action>\n  </actions>\n",
			"<actions>\n  <action>\n  </action>\n" + ours + "\n  </actions>\n",
			"<actions>\n  <action>\n  </action>\n  </actions>\n"},
		{kThunarFile, std::string(kThunarFile).insert(std::strlen(kThunarFile) - 11, ours + "\n"), kThunarFile},
		{"<?xml version=\"1.0\"?>\n<notactions/>\n", "", ""},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.file);
		std::string with;
		std::string whyNot;
		// Merging must succeed exactly for the rows that expect a text. A refused row ends here,
		// and its last column isn't used.
		bool merged = host::WithThunarAction(test.file, ours, &with, &whyNot);
		EXPECT_EQ(merged, !test.with.empty()) << whyNot;
		if (!merged)
			continue;
		EXPECT_EQ(with, test.with);
		EXPECT_EQ(Without(with), test.without);
	}
	// A file that holds nothing but our action becomes the empty list of actions, not an empty
	// file.
	EXPECT_EQ(Without(created), host::EmptyThunarActions());
}

// Comments and CDATA may hold what looks like elements; only the parser
// tells them apart.
TEST(ThunarActions, TextThatOnlyLooksLikeElementsIsLeftAlone)
{
	std::string ours = host::ThunarMenuEntry("/usr/bin/kaltro");
	// The same id as our real action, put where it is mere text. Code that searched the file for
	// the id would take those places for our action.
	const std::string id = host::kThunarActionId;
	const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n";
	const std::string tail = "</actions>\n";
	struct Case {
		const char* what;
		std::string body;
		// The text after the real end tag is there to mislead a search from the end of the file,
		// which would find the tag in the comment first.
		std::string after = "";		// after the end tag
	} cases[] = {
		{"the end tag in a comment", "<!-- an old end: </actions> -->\n<action><name>x</name></action>\n"},
		{"the end tag in a comment after the end", "<action><name>x</name></action>\n",
			"<!-- was </actions> -->\n"},
		{"a copy of ours in a comment", "<!-- <action><unique-id>" + id + "</unique-id></action> -->\n"},
		{"both in CDATA", "<action><command><![CDATA[echo </actions> <unique-id>" + id
			+ "</unique-id>]]></command></action>\n"},
		{"a > in an attribute", "<action kind=\"a>b\"><name>x</name></action>\n"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		const std::string file = head + test.body + tail + test.after;
		std::string with;
		std::string whyNot;
		ASSERT_TRUE(host::WithThunarAction(file, ours, &with, &whyNot)) << whyNot;
		// Ours must go before the end tag that the parser sees, with all that stands before and
		// after it unchanged byte for byte.
		EXPECT_EQ(with, head + test.body + ours + "\n" + tail + test.after);
		EXPECT_EQ(Without(with), file);
		// The file without our action comes back as it was, though some rows hold its id in a
		// comment or in CDATA.
		EXPECT_EQ(Without(file), file);
	}

	// Ours is known by its unique id however it is written; copies go.
	const std::string theirs = "<action><name>x</name></action>\n";
	// Here CDATA is the content of a real unique-id element, so this is our action, unlike the
	// CDATA within a command above.
	const std::string cdata = "<action>\n  <unique-id><![CDATA[" + id + "]]></unique-id>\n</action>\n";
	// Two copies of ours with the user's action between them, the second one indented.
	const std::string twice = head + cdata + theirs + "  " + ours + "\n" + tail;
	std::string with;
	std::string whyNot;
	ASSERT_TRUE(host::WithThunarAction(twice, ours, &with, &whyNot)) << whyNot;
	// Ours takes the place of the first copy, and the second goes along with its indent and line
	// break, so that no blank line is left.
	EXPECT_EQ(with, head + ours + "\n" + theirs + tail);
	EXPECT_EQ(Without(twice), head + theirs + tail);
}

// A file may declare entities of its own: they stay as written. An
// external one is never read (its file here is not even XML).
TEST(ThunarActions, EntitiesAreKeptAsWrittenAndExternalOnesNeverRead)
{
	TemporaryFolder folder;
	// Were this file ever read as an entity or as a DTD, parsing would fail and the merge with it,
	// so a read can't go unnoticed.
	WriteWholeFile(folder / "secret", "<broken");
	std::string ours = host::ThunarMenuEntry("/usr/bin/kaltro");
	// Uses the entity in two places. If the parser's expanded text were written back, the
	// comparison below would find the replacement in place of &terminal;.
	const std::string theirs = "<action><name>&terminal; here</name><command>&terminal;</command></action>\n";
	struct Case {
		const char* what;
		std::string head;
		std::string body;
	} cases[] = {
		{"an internal entity", "<!DOCTYPE actions [\n<!ENTITY terminal \"exo-open --launch TerminalEmulator\">\n]>\n",
			theirs},
		{"an entity that holds markup", "<!DOCTYPE actions [<!ENTITY terminal \"<b>x</b>\">]>\n", theirs},
		{"an external entity", "<!DOCTYPE actions [<!ENTITY terminal SYSTEM \"file://" + folder / "secret" + "\">]>\n",
			theirs},
		{"an external subset", "<!DOCTYPE actions SYSTEM \"file://" + folder / "secret" + "\">\n",
			"<action><name>x</name></action>\n"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + test.head + "<actions>\n" + test.body;
		const std::string file = start + "</actions>\n";
		std::string with;
		std::string whyNot;
		ASSERT_TRUE(host::WithThunarAction(file, ours, &with, &whyNot)) << whyNot;
		// The declaration in the head and the references in the body are both part of start, so
		// both must survive unchanged.
		EXPECT_EQ(with, start + ours + "\n</actions>\n");
		EXPECT_EQ(Without(with), file);
	}
}

// Adding and removing must refuse the same files for the same reason, and leave the output alone.
TEST(ThunarActions, AFileThatCannotBeReadIsRefusedBothWays)
{
	struct Case {
		std::string file;
		std::string why;
	} cases[] = {
		{"not xml at all", "not well-formed XML at line 1: Start tag expected"},
		{"<actions>\n<action>\n", "not well-formed XML at line 3: "},
		{"<actions>\n</action>\n</actions>\n", "not well-formed XML at line 2: Opening and ending tag mismatch"},
		{"<actions>&undeclared;</actions>", "not well-formed XML at line 1: Entity 'undeclared' not defined"},
		{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions>\n</actions>\n", "not in UTF-8"},
		{"<?xml version=\"1.0\"?>\n<notactions/>\n", "no <actions> element"},
	};
	std::string ours = host::ThunarMenuEntry("/usr/bin/kaltro");
	for (const Case& test : cases) {
		SCOPED_TRACE(test.file);
		// A value that neither call could give, to show at the end that a refusal doesn't write to
		// the result.
		std::string result = "untouched";
		std::string whyNot;
		EXPECT_FALSE(host::WithThunarAction(test.file, ours, &result, &whyNot));
		// rfind from position 0 can match only at the start, so this checks that the message
		// begins with the expected text.
		EXPECT_EQ(whyNot.rfind(test.why, 0), 0u) << whyNot;
		// Emptied so that the second call has to give its reason itself.
		whyNot.clear();
		EXPECT_FALSE(host::WithoutThunarAction(test.file, &result, &whyNot));
		EXPECT_EQ(whyNot.rfind(test.why, 0), 0u) << whyNot;
		EXPECT_EQ(result, "untouched");
	}
}

// Paths that aren't absolute are ignored, whether they are the whole value or one part of a list:
// "/x:relative::/y" gives /x and /y, and "/s/:/t" loses the slash at the end of /s. A variable
// that is empty or relative counts as unset, and the default applies.
TEST(UserMenuEntryFolders, FollowTheXdgVariablesWhenAbsolute)
{
	struct Case {
		std::vector<std::pair<const char*, const char*>> environment;
		// The library folder is left empty in the rows, as it isn't compared with them.
		host::MenuEntryFolders folders;
	} cases[] = {
		{{{"HOME", "/home/u"}},
			{"/home/u/.local/share", "/home/u/.config", {"/etc/xdg"}, {"/usr/local/share", "/usr/share"}, ""}},
		{{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"},
			{"XDG_CONFIG_DIRS", "/x:relative::/y"}, {"XDG_DATA_DIRS", "/s/:/t"}},
			{"/d", "/c", {"/x", "/y"}, {"/s", "/t"}, ""}},
		{{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}, {"XDG_CONFIG_HOME", ""}},
			{"/home/u/.local/share", "/home/u/.config", {"/etc/xdg"}, {"/usr/local/share", "/usr/share"}, ""}},
	};
	const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};
	// An optional, so that a variable that was unset can be told from one that was set to nothing,
	// and each is put back as it was.
	std::map<std::string, std::optional<std::string>> saved;
	for (const char* name : names)
		saved[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
	for (const Case& test : cases) {
		// All five go first, so that neither the tester's own environment nor the row before shows
		// through.
		for (const char* name : names)
			unsetenv(name);
		for (const auto& [name, value] : test.environment)
			setenv(name, value, 1);
		host::MenuEntryFolders folders;
		std::string whyNot;
		EXPECT_TRUE(host::UserMenuEntryFolders(&folders, &whyNot)) << whyNot;
		EXPECT_EQ(folders.dataHome, test.folders.dataHome);
		EXPECT_EQ(folders.configHome, test.folders.configHome);
		EXPECT_EQ(folders.systemConfigFolders, test.folders.systemConfigFolders);
		EXPECT_EQ(folders.systemDataFolders, test.folders.systemDataFolders);
		// The rest of the path may differ between machines, so only its beginning is checked.
		EXPECT_EQ(folders.libraryFolder.rfind("/usr/lib", 0), 0u) << folders.libraryFolder;
	}
	// The loop above uses EXPECT alone, so a failed row doesn't return early and the environment
	// is put back for the tests that follow.
	for (const auto& [name, value] : saved) {
		if (value)
			setenv(name.c_str(), value->c_str(), 1);
		else
			unsetenv(name.c_str());
	}
}

// Installs for a command with spaces and double quotes in its path, so that each format's quoting
// is put to work, and then has each file checked by a tool or a reader for its format.
TEST_F(MenuEntries, EachEntryIsWellFormedForItsFileManager)
{
	ASSERT_TRUE(Install("/opt/my \"apps\"/kaltro")) << testing::PrintToString(fProblems);
	for (const char* script : {"nautilus/scripts/Kaltro...", "caja/scripts/Kaltro..."}) {
		// Caja keeps its scripts below the configuration folder, Nautilus below the data folder.
		std::string path = std::string(script).rfind("caja", 0) == 0 ? Config(script) : Data(script);
		SCOPED_TRACE(path);
		// With -n the shell only parses the script and runs nothing.
		Subprocess::Result syntax = RunTool("sh", {"-n", path});
		EXPECT_EQ(syntax.exitStatus, 0) << syntax.errors;
		EXPECT_EQ(ReadWholeFile(path).rfind("#!/bin/sh\n", 0), 0u);
	}

	// Nemo's action isn't among the files given to desktop-file-validate below, so its keys are
	// checked by hand.
	KeyFile nemo = ParseKeyFile(ReadWholeFile(Data("nemo/actions/kaltro.nemo_action")));
	for (const char* key : {"Name", "Exec", "Selection", "Extensions"})
		EXPECT_EQ(nemo["Nemo Action"].count(key), 1u) << key;
	EXPECT_EQ(nemo["Nemo Action"]["Name"], "Kaltro...");

	// desktop-file-validate knows applications only; what it says of each
	// format's own keys and types is expected, anything else is a fault.
	struct Desktop {
		std::string path;
		// Parts of messages: a line of output is accepted if it contains one of them.
		std::vector<std::string> expected;
	} desktops[] = {
		{Data("kio/servicemenus/kaltro.desktop"), {
			"value \"all/all;\" for key \"MimeType\" in group \"Desktop Entry\" contains value \"all/all\" which is an invalid MIME type",
			"key \"MimeType\" is present in group \"Desktop Entry\", but the type is \"Service\"",
			"key \"Actions\" is present in group \"Desktop Entry\", but the type is \"Service\""}},
		{Data("file-manager/actions/kaltro.desktop"), {
			"value \"Action\" for key \"Type\" in group \"Desktop Entry\" is not a registered type value",
			"file contains key \"Tooltip\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\"",
			"file contains key \"Profiles\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\""}},
	};
	for (const Desktop& desktop : desktops) {
		SCOPED_TRACE(desktop.path);
		Subprocess::Result validation = RunTool("desktop-file-validate", {desktop.path});
		std::string output = validation.output + validation.errors;
		// Without this a missing validator would leave no lines to check, and the test would pass
		// without having looked at anything.
		ASSERT_NE(FindProgram("desktop-file-validate"), "");
		size_t at = 0;
		while (at < output.size()) {
			size_t end = std::min(output.find('\n', at), output.size());
			std::string line = output.substr(at, end - at);
			at = end + 1;
			bool expected = false;
			for (const std::string& message : desktop.expected)
				expected = expected || line.find(message) != std::string::npos;
			EXPECT_TRUE(expected) << line;
		}
		// The main group and one more for what the entry does. A line that is no key file line
		// would also fail here, within ParseKeyFile.
		EXPECT_EQ(ParseKeyFile(ReadWholeFile(desktop.path)).size(), 2u);
	}

	Subprocess::Result xml = RunTool("xmllint", {"--noout", Config("Thunar/uca.xml")});
	EXPECT_EQ(xml.exitStatus, 0) << xml.errors;
	// Checked besides the exit status, since xmllint can print warnings and still end with 0.
	EXPECT_EQ(xml.errors, "");

	mode_t mask = Umask();
	struct stat info;
	for (const std::string& path : {Data("nautilus/scripts/Kaltro..."), Config("caja/scripts/Kaltro..."),
			Data("kio/servicemenus/kaltro.desktop")}) {
		ASSERT_EQ(stat(path.c_str(), &info), 0);
		// The mode follows the user's mask: with 022 it is 0755, with 077 it is 0700. The service
		// menu is expected to be executable like the scripts; the file-manager action below isn't.
		EXPECT_EQ(info.st_mode & 07777, 0755 & ~mask) << path;
	}
	ASSERT_EQ(stat(Data("file-manager/actions/kaltro.desktop").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0644 & ~mask);
}

// Starts with two files of the user's: a script beside which ours is put, and Thunar's file, which
// ours is merged into.
TEST_F(MenuEntries, InstallingTwiceChangesNothingAndRemovingLeavesNothingOfOurs)
{
	MakeFolders(Data("nautilus/scripts"));
	WriteWholeFile(Data("nautilus/scripts/Their script"), "#!/bin/sh\necho mine\n", 0755);
	MakeFolders(Config("Thunar"));
	// 0600 is stricter than a new file would usually get, so a merge that replaced the file
	// without keeping its mode would show.
	WriteWholeFile(Config("Thunar/uca.xml"), kThunarFile, 0600);
	std::map<std::string, FileState> before = FilesUnder(fHome.Path());
	std::set<std::string> foldersBefore = FoldersUnder(fHome.Path());

	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	// Thunar's file was there before and is only edited, so it adds nothing to the count: from 2
	// files to 9.
	std::map<std::string, FileState> installed = FilesUnder(fHome.Path());
	// Five entries, Nemo's extension and the record of the folders made.
	EXPECT_EQ(installed.size(), before.size() + 7);
	EXPECT_EQ(installed[Data("nautilus/scripts/Their script")], before[Data("nautilus/scripts/Their script")]);
	std::string uca = ReadWholeFile(Config("Thunar/uca.xml"));
	EXPECT_NE(uca.find("Open Terminal Here"), std::string::npos);
	EXPECT_NE(uca.find(host::kThunarActionId), std::string::npos);
	EXPECT_EQ(installed[Config("Thunar/uca.xml")].mode, 0600u);

	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	// The states include the time of the last change, so the second install must leave the files
	// alone and not just write the same text again.
	EXPECT_EQ(FilesUnder(fHome.Path()), installed);

	ASSERT_TRUE(Remove()) << testing::PrintToString(fProblems);
	std::map<std::string, FileState> removed = FilesUnder(fHome.Path());
	// The folders install made go again; the user's, and those that still
	// hold the user's files, stay.
	EXPECT_EQ(FoldersUnder(fHome.Path()), foldersBefore);
	// Has to come before the loop, where removed[path] would add an entry for a missing file. With
	// equal counts and each old file found again, nothing else can be left.
	ASSERT_EQ(removed.size(), before.size());
	for (const auto& [path, state] : before) {
		// Text and mode only: Thunar's file was edited twice, so its time has changed.
		EXPECT_EQ(removed[path].text, state.text) << path;
		EXPECT_EQ(removed[path].mode, state.mode) << path;
	}
	// With nothing of ours left, removing succeeds and writes nothing.
	ASSERT_TRUE(Remove()) << testing::PrintToString(fProblems);
	EXPECT_EQ(FilesUnder(fHome.Path()), removed);
}

// A uca.xml of the user's own takes the place of the system's, so one with our action alone would
// hide the actions the user had. Install starts from the system's file instead.
TEST_F(MenuEntries, AUserWithoutActionsKeepsTheSystemOnes)
{
	// The second system folder in the list; the first doesn't exist and has to be passed over.
	MakeFolders(fHome / "system-b/Thunar");
	WriteWholeFile(fHome / "system-b/Thunar/uca.xml", kThunarFile);
	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	std::string uca = ReadWholeFile(Config("Thunar/uca.xml"));
	EXPECT_NE(uca.find("Open Terminal Here"), std::string::npos);
	EXPECT_NE(uca.find(host::kThunarActionId), std::string::npos);
	ASSERT_TRUE(Remove());
	// The user had no such file before, so it doesn't stay behind as a copy of the system's, which
	// would hide later changes there.
	EXPECT_FALSE(Exists(Config("Thunar/uca.xml")));
	EXPECT_FALSE(Exists(Config("Thunar")));
	// Thunar's folder goes, but the configuration folder itself stays, though install found it
	// missing.
	EXPECT_TRUE(Exists(fFolders.configHome));

	// With no system file either, a new file holds ours alone.
	std::filesystem::remove_all(fHome / "system-b");
	ASSERT_TRUE(Install());
	EXPECT_EQ(Without(ReadWholeFile(Config("Thunar/uca.xml"))),
		host::EmptyThunarActions());
	ASSERT_TRUE(Remove());
	EXPECT_FALSE(Exists(Config("Thunar/uca.xml")));
}

// Puts a foreign file where our Nemo action would go and a broken one where Thunar's actions are.
// Both calls must report these two, leave them alone and still do the rest of their work.
TEST_F(MenuEntries, WhatIsNotOursIsLeftAsItIs)
{
	MakeFolders(Data("nemo/actions"));
	WriteWholeFile(Data("nemo/actions/kaltro.nemo_action"), "[Nemo Action]\nName=Theirs\n");
	MakeFolders(Config("Thunar"));
	WriteWholeFile(Config("Thunar/uca.xml"), "not xml at all");

	EXPECT_FALSE(Install());
	// ASSERT, as the next lines index into the list. The order is that of the file managers: Nemo
	// before Thunar.
	ASSERT_EQ(fProblems.size(), 2u);
	EXPECT_NE(fProblems[0].find("kaltro.nemo_action' was not written by kaltro"), std::string::npos);
	EXPECT_NE(fProblems[1].find("uca.xml': not well-formed XML at line 1: "), std::string::npos) << fProblems[1];
	EXPECT_NE(fProblems[1].find("; left as it is"), std::string::npos);
	EXPECT_EQ(ReadWholeFile(Data("nemo/actions/kaltro.nemo_action")), "[Nemo Action]\nName=Theirs\n");
	EXPECT_EQ(ReadWholeFile(Config("Thunar/uca.xml")), "not xml at all");
	// Two refusals don't stop the others: Dolphin's entry is written all the same, and removed
	// below.
	EXPECT_TRUE(Exists(Data("kio/servicemenus/kaltro.desktop")));

	EXPECT_FALSE(Remove());
	EXPECT_EQ(fProblems.size(), 2u);
	EXPECT_EQ(ReadWholeFile(Config("Thunar/uca.xml")), "not xml at all");
	EXPECT_TRUE(Exists(Data("nemo/actions/kaltro.nemo_action")));
	EXPECT_FALSE(Exists(Data("kio/servicemenus/kaltro.desktop")));

	// A line break in the command's path would end a line early in the entries, so such a command
	// is refused.
	EXPECT_FALSE(Install("/opt/line\nbreak/kaltro"));
	EXPECT_NE(fProblems.back().find("is not plain UTF-8 text"), std::string::npos);
}

// A FIFO in place of a file would wait for a writer forever, a device might
// never end: only regular files (and links to them) are read.
TEST_F(MenuEntries, WhatIsNotARegularFileIsLeftAlone)
{
	MakeFolders(Config("Thunar"));
	ASSERT_EQ(mkfifo(Config("Thunar/uca.xml").c_str(), 0600), 0);
	MakeFolders(Data("nemo/actions"));
	// A link is judged by what it leads to, here a device that gives zeros without end.
	ASSERT_EQ(symlink("/dev/zero", Data("nemo/actions/kaltro.nemo_action").c_str()), 0);
	for (bool installing : {true, false}) {
		SCOPED_TRACE(installing ? "install" : "remove");
		EXPECT_FALSE(installing ? Install() : Remove());
		ASSERT_EQ(fProblems.size(), 2u) << testing::PrintToString(fProblems);
		EXPECT_EQ(fProblems[0], "'" + Data("nemo/actions/kaltro.nemo_action")
			+ "' is not a regular file; left as it is");
		EXPECT_EQ(fProblems[1], "'" + Config("Thunar/uca.xml") + "' is not a regular file; left as it is");
		// lstat looks at the path itself. stat would follow the link, and couldn't tell whether it
		// is still there or was replaced.
		struct stat info;
		ASSERT_EQ(lstat(Config("Thunar/uca.xml").c_str(), &info), 0);
		EXPECT_TRUE(S_ISFIFO(info.st_mode));
		ASSERT_EQ(lstat(Data("nemo/actions/kaltro.nemo_action").c_str(), &info), 0);
		EXPECT_TRUE(S_ISLNK(info.st_mode));
	}
}

// Install records the folders it made; removing takes away those alone,
// never one that was there before, even empty.
TEST_F(MenuEntries, RemovingTakesAwayOnlyTheFoldersInstallMade)
{
	// Some folders exist in full, as nemo/actions does, others only in part: kio is there but not
	// kio/servicemenus. Only the part that install adds may go again.
	for (const std::string& folder : {Data("nemo/actions"), Data("kio"), Config("caja"), Config("Thunar")})
		MakeFolders(folder);
	std::set<std::string> before = FoldersUnder(fHome.Path());
	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	// The second install finds all folders in place. It must not take them for the user's and lose
	// the record made by the first.
	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	EXPECT_TRUE(Exists(Data("kio/servicemenus")));
	EXPECT_TRUE(Exists(Config("caja/scripts")));
	ASSERT_TRUE(Remove()) << testing::PrintToString(fProblems);
	EXPECT_EQ(FoldersUnder(fHome.Path()), before);
	// The record of the folders goes too, once it has been used.
	EXPECT_TRUE(FilesUnder(fHome.Path()).empty());

	// A folder made then that now holds the user's files stays.
	ASSERT_TRUE(Install());
	WriteWholeFile(Data("nautilus/scripts/Theirs"), "");
	ASSERT_TRUE(Remove()) << testing::PrintToString(fProblems);
	EXPECT_TRUE(Exists(Data("nautilus/scripts/Theirs")));
	// One folder that has to stay doesn't keep the others from going.
	EXPECT_FALSE(Exists(Data("kio/servicemenus")));
}

// Where a file manager's Python binding is installed, it gets the extension
// in place of its own entry (Nemo keeps its action, which hides itself);
// where the package's entry runs the same command, the user gets none.
TEST_F(MenuEntries, EachFileManagerGetsOneKaltroEntry)
{
	// The tests below use positions in this list: 0 Nautilus, 1 Nemo, 2 Caja, 3 Dolphin, 4 the
	// file-manager action.
	const std::vector<std::string> plain = {Data("nautilus/scripts/Kaltro..."),
		Data("nemo/actions/kaltro.nemo_action"), Config("caja/scripts/Kaltro..."),
		Data("kio/servicemenus/kaltro.desktop"), Data("file-manager/actions/kaltro.desktop")};
	// In the same way: 0 Nautilus, 1 Nemo, 2 Caja, 3 Thunar.
	const std::vector<std::string> extensions = {Data("nautilus-python/extensions/kaltro.py"),
		Data("nemo-python/extensions/kaltro.py"), Data("caja-python/extensions/kaltro.py"),
		Data("thunarx-python/extensions/kaltro.py")};
	// Thunar's action lies in a file shared with the user's own, so the file's presence alone says
	// nothing.
	auto ourThunarAction = [&] {
		return Exists(Config("Thunar/uca.xml"))
			&& ReadWholeFile(Config("Thunar/uca.xml")).find(host::kThunarActionId) != std::string::npos;
	};

	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	for (const std::string& path : plain)
		EXPECT_TRUE(Exists(path)) << path;
	EXPECT_TRUE(ourThunarAction());
	EXPECT_FALSE(Exists(extensions[0]));
	// Nemo gets both even without the binding: its action hides itself once the binding's library
	// is there, so the extension can take over without another install.
	EXPECT_TRUE(Exists(extensions[1]));
	// One note for each file manager, in a fixed order that the positions below rely on.
	ASSERT_EQ(fNotes.size(), 6u);
	EXPECT_EQ(fNotes[0], "GNOME Files: an entry that is handed the files as arguments, which a large"
		" selection overflows; install python3-nautilus and run this again");

	// Thunar's binding without the typelib loads nothing: its action stays.
	for (const char* library : {"nautilus/extensions-4/libnautilus-python.so",
			"girepository-1.0/Nautilus-4.0.typelib", "nemo/extensions-3.0/libnemo-python.so",
			"girepository-1.0/Nemo-3.0.typelib", "caja/extensions-2.0/libcaja-python.so",
			"girepository-1.0/Caja-2.0.typelib", "thunarx-3/thunarx-python.so"})
		InstallBinding(library);
	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	// The library is there but the typelib isn't yet, so Thunar would be left with no entry if its
	// action went now.
	EXPECT_TRUE(ourThunarAction());
	EXPECT_FALSE(Exists(extensions[3]));
	InstallBinding("girepository-1.0/Thunarx-3.0.typelib");
	ASSERT_TRUE(Install()) << testing::PrintToString(fProblems);
	for (const std::string& path : extensions)
		EXPECT_TRUE(Exists(path)) << path;
	// Install also takes away what it wrote before: the script goes when the extension comes, or
	// the menu would show Kaltro twice.
	EXPECT_FALSE(Exists(plain[0]));
	EXPECT_TRUE(Exists(plain[1]));
	EXPECT_FALSE(Exists(plain[2]));
	EXPECT_FALSE(ourThunarAction());
	EXPECT_EQ(fNotes[2], "Caja: a Python extension, which takes any number of files");
	std::string nemo = ParseKeyFile(ReadWholeFile(plain[1]))["Nemo Action"]["Dependencies"];
	// The exclamation mark turns the condition round: the action shows only while this library is
	// missing.
	EXPECT_EQ(nemo, "!" + fFolders.libraryFolder + "/nemo/extensions-3.0/libnemo-python.so;");

	// The package's entries, for /usr/bin/kaltro.
	for (const host::MenuEntryFile& file : host::PackageMenuEntryFiles("/usr/bin/kaltro", fFolders.libraryFolder)) {
		// Puts the package's files where a system-wide data folder would hold them, in the layout
		// that their paths give.
		MakeFolders(std::filesystem::path(fHome / "system-data/" + file.path).parent_path());
		WriteWholeFile(fHome / "system-data/" + file.path, file.text);
	}
	ASSERT_TRUE(Install("/opt/kaltro/bin/kaltro")) << testing::PrintToString(fProblems);
	// The package's entry runs another kaltro than this one, so the user's own entry is still
	// needed.
	EXPECT_TRUE(Exists(plain[3]));
	ASSERT_TRUE(Install("/usr/bin/kaltro")) << testing::PrintToString(fProblems);
	// Now the commands are the same, so the entries written by the installs before are taken away
	// as well.
	EXPECT_EQ(FilesUnder(fFolders.dataHome).size(), 1u) << "only the record of the folders made";
	EXPECT_FALSE(Exists(Config("Thunar/uca.xml")));
	EXPECT_EQ(fNotes[1], "Nemo: the installed package's entry runs /usr/bin/kaltro already; none written");
	EXPECT_EQ(fNotes[4], "Dolphin: the installed package's entry runs /usr/bin/kaltro already; none written");

	// Without the binding the package's extension does nothing: Caja's
	// script comes back.
	std::filesystem::remove_all(fFolders.libraryFolder + "/caja");
	ASSERT_TRUE(Install("/usr/bin/kaltro")) << testing::PrintToString(fProblems);
	EXPECT_TRUE(Exists(plain[2]));
	// GNOME Files still has its binding, so the package's extension serves it and no script is
	// needed.
	EXPECT_FALSE(Exists(plain[0]));
	ASSERT_TRUE(Remove()) << testing::PrintToString(fProblems);
	EXPECT_TRUE(FilesUnder(fFolders.dataHome).empty());
	EXPECT_TRUE(FilesUnder(fFolders.configHome).empty());
}

// Checks the files that the build put into SYSTEM_MENU_ENTRIES, not ones written by the test.
TEST(SystemMenuEntries, TheBuildWritesThoseThatFileManagersReadSystemWide)
{
	std::map<std::string, FileState> files = FilesUnder(SYSTEM_MENU_ENTRIES);
	std::vector<std::string> names;
	for (const auto& [path, state] : files)
		names.push_back(path.substr(std::strlen(SYSTEM_MENU_ENTRIES) + 1));
	// The map is sorted by path, so this list has to be in sorted order too. An unexpected extra
	// file fails just like a missing one.
	EXPECT_EQ(names, (std::vector<std::string>{"caja-python/extensions/kaltro.py",
		"file-manager/actions/kaltro.desktop", "kio/servicemenus/kaltro.desktop",
		"nautilus-python/extensions/kaltro.py", "nemo-python/extensions/kaltro.py",
		"nemo/actions/kaltro.nemo_action", "thunarx-python/extensions/kaltro.py"}));
	for (const auto& [path, state] : files) {
		SCOPED_TRACE(path);
		// dpkg owns them: nothing says that a command wrote them, and none
		// need be executable.
		EXPECT_EQ(state.text.find(host::kMenuEntryMarker), std::string::npos);
		// The marker must be the first line of the file.
		EXPECT_EQ(state.text.rfind(std::string(host::kPackageEntryMarker) + "\n", 0), 0u);
		EXPECT_EQ(state.mode, 0644u);
		if (path.ends_with(".py")) {
			// Finds the line that sets the command and then takes the 12 characters before its
			// end: the 11 of /bin/kaltro and the closing quote. The slash in the searched text
			// makes sure that the path is absolute.
			size_t line = state.text.find("\nKALTRO = '/");
			ASSERT_NE(line, std::string::npos);
			EXPECT_EQ(state.text.substr(state.text.find('\n', line + 1) - 12, 12), "/bin/kaltro'");
			continue;
		}
		std::string exec = ExecOf(ParseKeyFile(state.text));
		std::vector<std::string> arguments = ExpandExec(exec, {"/f"});
		// The command, one argument of its own, and the one file given in place of %F.
		ASSERT_EQ(arguments.size(), 3u) << path;
		EXPECT_EQ(arguments[0].substr(arguments[0].size() - 11), "/bin/kaltro");
		EXPECT_EQ(arguments[0][0], '/');
	}
	// Nemo's action gives way to the extension while nemo-python is there.
	std::string nemo = ParseKeyFile(files[SYSTEM_MENU_ENTRIES "/nemo/actions/kaltro.nemo_action"].text)
		["Nemo Action"]["Dependencies"];
	// What lies between is left open, as the library folder depends on the machine.
	EXPECT_EQ(nemo.rfind("!/usr/lib", 0), 0u) << nemo;
	EXPECT_TRUE(nemo.ends_with("/nemo/extensions-3.0/libnemo-python.so;")) << nemo;
}

// Each entry, expanded the way its file manager expands it, starts the
// kaltro that wrote it with the selection as separate arguments; the
// stand-in image installed with that kaltro records what arrives.
TEST(FileManagerHookUps, EachEntryHandsTheSelectionToKaltroWhole)
{
	TemporaryFolder root;
	// The command's own path has spaces, both kinds of quotes, braces, a dollar sign and a percent
	// sign, so each notation has to protect it in its own way.
	std::string bin = root / "bin 'q' \"dq\" {a,b} $x 100%";
	std::string files = root / "files";
	InstallCommandWithTestImage(bin);
	MakeFolders(files + "/folder with space");
	// Names that a shell would split, expand or end a quote at, one that could be taken for an
	// option, and a folder among the files.
	std::vector<std::string> names = {"plain.txt", "with space.txt", "it's \"quoted\".txt",
		"{a,b}.txt", "$HOME and `x`.txt", "-dash.txt", "folder with space"};
	for (const std::string& name : names) {
		if (name != "folder with space")
			WriteWholeFile(files + "/" + name, name);
	}
	std::vector<std::string> paths, expected;
	for (const std::string& name : names) {
		paths.push_back(files + "/" + name);
		// The record gives each entry as its folder, a bar and its name.
		expected.push_back(files + "|" + name);
	}

	std::string home = root / "home";
	std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
		{"HOME", home}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
		{"XDG_CONFIG_DIRS", root / "no-system"}, {"QT_QPA_PLATFORM", "offscreen"},
		{"KALTRO_TEST_RECORD", root / "record"},
	};
	// The entries that a machine without the Python bindings gets.
	host::MenuEntryFolders folders = {home + "/.local/share", home + "/.config", {root / "no-system"},
		{root / "no-system"}, root / "no-bindings"};
	std::vector<std::string> notes, problems;
	ASSERT_TRUE(host::InstallMenuEntries(folders, bin + "/kaltro", &notes, &problems))
		<< testing::PrintToString(problems);

	// One command line per file manager, as it would start it for the whole selection.
	struct Launch {
		const char* fileManager;
		std::vector<std::string> arguments;
	};
	std::vector<Launch> launches;
	// GNOME Files and Caja run a script in the shown folder with the names.
	for (const char* script : {"/.local/share/nautilus/scripts/Kaltro...", "/.config/caja/scripts/Kaltro..."}) {
		// The names are relative, so they mean something only in the working folder set below. The
		// other entries get full paths; all must lead to the same record.
		std::vector<std::string> arguments = {home + script};
		arguments.insert(arguments.end(), names.begin(), names.end());
		launches.push_back({script, arguments});
	}
	for (const char* desktop : {"/.local/share/nemo/actions/kaltro.nemo_action",
			"/.local/share/kio/servicemenus/kaltro.desktop", "/.local/share/file-manager/actions/kaltro.desktop"}) {
		std::string exec = ExecOf(ParseKeyFile(ReadWholeFile(home + desktop)));
		launches.push_back({desktop, ExpandExec(exec, paths)});
	}
	std::string thunar = ExpandThunarCommand(ThunarCommand(home + "/.config/Thunar/uca.xml"), paths);
	// Thunar's command is one string, so it passes through a shell, and the quoting of both the
	// command and the files is undone there.
	launches.push_back({"Thunar", {"/bin/sh", "-c", thunar}});

	for (const Launch& launch : launches) {
		SCOPED_TRACE(launch.fileManager);
		// Removed first, so that an entry that starts nothing can't pass with the record of the
		// one before.
		unlink((root / "record").c_str());
		Subprocess run;
		run.arguments = launch.arguments;
		run.workingFolder = files;
		run.environment = environment;
		Subprocess::Result result = run.Run();
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		AddOnRecord record = ReadAddOnRecord(root / "record");
		EXPECT_EQ(record.refs, expected);
		EXPECT_EQ(record.fields["working-folder"], files);
	}

	// From the background menu, with nothing selected, GNOME Files and
	// Caja give the folder shown as a URI: it becomes the one entry, as with
	// Thunar's background action.
	std::string shown = "100% \xc3\xbc 'q'\nx";
	MakeFolders(files + "/" + shown);
	std::string uri = "file://";
	// Unsigned, so that bytes above 0x7F are defined input for isalnum and print as two digits: a
	// space becomes %20, the byte C3 becomes %C3.
	for (unsigned char c : files + "/" + shown) {
		// Room for the percent sign, two digits and the ending null.
		char escaped[4];
		std::snprintf(escaped, sizeof escaped, "%%%02X", c);
		uri += std::isalnum(c) || c == '/' ? std::string(1, static_cast<char>(c)) : escaped;
	}
	for (const char* variable : {"NAUTILUS_SCRIPT_CURRENT_URI", "CAJA_SCRIPT_CURRENT_URI"}) {
		SCOPED_TRACE(variable);
		unlink((root / "record").c_str());
		Subprocess run;
		run.arguments = {home + (variable[0] == 'N' ? "/.local/share/nautilus/scripts/Kaltro..."
			: "/.config/caja/scripts/Kaltro...")};
		run.workingFolder = files + "/" + shown;
		run.environment = environment;
		// Added to this run's copy only, so that the second round doesn't see the first one's
		// variable.
		run.environment.push_back({variable, uri});
		Subprocess::Result result = run.Run();
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		// No names are given as arguments, so the entry can only come from the URI: the shown
		// folder, recorded under its parent.
		EXPECT_EQ(ReadAddOnRecord(root / "record").refs, std::vector<std::string>{files + "|" + shown});
	}

	Subprocess remove;
	// The command finds the folders from HOME, with the XDG variables for data and configuration
	// unset. They are the ones given to the install above, so it meets the same entries.
	remove.arguments = {bin + "/kaltro", "--remove-file-manager-entries"};
	remove.environment = environment;
	Subprocess::Result removed = remove.Run();
	EXPECT_EQ(removed.exitStatus, 0) << removed.errors;
	// FilesUnder throws if the folder is missing, so this also shows that home itself was left in
	// place.
	EXPECT_TRUE(FilesUnder(home).empty());
}

// The Python extension, loaded with a stand-in for each binding's module,
// hands a selection of 100,000 files to kaltro through the pipe, whole and
// in the file manager's order, and the folder shown from the background
// menu, while GLib's loop runs with Python's lock held, as in the file
// managers; and it waits for kaltro.
TEST(PythonExtension, EachBindingHandsKaltroTheWholeSelectionInOrder)
{
	TemporaryFolder root;
	std::string bin = root / "bin";
	InstallCommandWithTestImage(bin);
	std::string files = root / "files";
	MakeFolders(files);
	// The file manager's order, not the folder's; names of every kind.
	std::vector<std::string> names;
	// Counts down, so that the selection's order differs from a sorted one and any sorting on the
	// way shows.
	for (int index = 99'999; index >= 0; index--)
		names.push_back("photo-" + std::to_string(index) + ".jpg");
	// Six more names, 100,006 in all, put in at position 500 each time and so ending up in
	// reverse. The last isn't valid UTF-8, which file names needn't be.
	for (const char* name : {"with space", "new\nline", "it's \"q\"", "$(x) `y` \\z", "-dash", "ü\xff"})
		names.insert(names.begin() + 500, name);
	std::string list;
	std::vector<std::string> expected;
	for (const std::string& name : names) {
		int fd = open((files + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		ASSERT_GE(fd, 0) << name;
		// Closed at once, as so many open files would exceed the limit for a process.
		close(fd);
		// Each path ends with a null byte, the one separator that can't occur in a path; a line
		// break can, as one of the names shows.
		list += files + "/" + name + '\0';
		expected.push_back(files + "|" + name);
	}
	WriteWholeFile(root / "list", list);

	// The extension that install writes where each binding is.
	std::string home = root / "home";
	host::MenuEntryFolders folders = {home + "/data", home + "/config", {}, {}, root / "lib"};
	struct Binding {
		const char* module;
		const char* library;
		const char* extension;
	} bindings[] = {
		{"Nautilus", "nautilus/extensions-4/libnautilus-python.so", "nautilus-python/extensions/kaltro.py"},
		{"Nemo", "nemo/extensions-3.0/libnemo-python.so", "nemo-python/extensions/kaltro.py"},
		{"Caja", "caja/extensions-2.0/libcaja-python.so", "caja-python/extensions/kaltro.py"},
		{"Thunarx", "thunarx-3/thunarx-python.so", "thunarx-python/extensions/kaltro.py"},
	};
	MakeFolders(folders.libraryFolder + "/girepository-1.0");
	for (const Binding& binding : bindings) {
		MakeFolders(std::filesystem::path(folders.libraryFolder + "/" + binding.library).parent_path());
		WriteWholeFile(folders.libraryFolder + "/" + binding.library, "");
	}
	// The libraries alone aren't enough for install to choose the extension, as
	// EachFileManagerGetsOneKaltroEntry shows for Thunar.
	for (const char* typelib : {"Nautilus-4.0", "Nemo-3.0", "Caja-2.0", "Thunarx-3.0"})
		WriteWholeFile(folders.libraryFolder + "/girepository-1.0/" + typelib + ".typelib", "");
	std::vector<std::string> notes, problems;
	ASSERT_TRUE(host::InstallMenuEntries(folders, bin + "/kaltro", &notes, &problems))
		<< testing::PrintToString(problems);

	const std::string python = STAND_IN_PYTHON;
	// Fails with a hint before the loop, and not eight times within it.
	ASSERT_TRUE(python.ends_with("/python3")) << "no python3 in /usr/bin (scripts/install-deps)";
	for (const Binding& binding : bindings) {
		SCOPED_TRACE(binding.module);
		for (bool background : {false, true}) {
			unlink((root / "record").c_str());
			Subprocess run;
			run.arguments = {python, STAND_IN, folders.dataHome + "/" + binding.extension, binding.module};
			if (background)
				run.arguments.insert(run.arguments.end(), {"--background", files});
			else
				run.arguments.push_back(root / "list");
			run.environment = {{"KALTRO_TEST_RECORD", root / "record"}, {"QT_QPA_PLATFORM", "offscreen"}};
			Subprocess::Result result = run.Run();
			ASSERT_EQ(result.exitStatus, 0) << result.errors;
			AddOnRecord record = ReadAddOnRecord(root / "record");
			if (background) {
				// With nothing selected the folder shown is the one entry, recorded under its
				// parent.
				EXPECT_EQ(record.refs, std::vector<std::string>{root.Path() + "|files"});
				continue;
			}
			// The counts are compared first: a selection cut short then gives two numbers as its
			// message.
			ASSERT_EQ(record.refs.size(), expected.size());
			// Compared inside EXPECT_TRUE, so that a mismatch doesn't try to print both long
			// lists.
			EXPECT_TRUE(record.refs == expected);
			EXPECT_EQ(record.fields["working-folder"], files);
		}
	}
}
