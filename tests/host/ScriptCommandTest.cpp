// kaltro --template T --output FILE, run as a user or a script runs it: no
// display, standard error a pipe, and a platform that could show an alert
// (offscreen) so that one would hold the command. The dynamic loader's log
// of every run shows that Qt was never loaded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "FileHelpers.h"
#include "AppDefs.h"
#include "HostTestSupport.h"
#include "Message.h"
#include "ScriptCommand.h"
#include "Subprocess.h"
#include "TestFiles.h"

namespace {

using namespace std::string_literals;

const char* const kTemplate = R"(cp -- %F "%P/%F.%N" '%F' $(echo %F) `echo "%F"` \%F # %F %N)";
const std::string kHeader = "#!/bin/sh\n\n";

std::vector<std::string> Listing(const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (dirent* entry = readdir(dir)) {
			std::string name = entry->d_name;
			if (name != "." && name != "..")
				names.push_back(name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The script that the window's writer saves for these entries of folder,
// saved in saveFolder.
std::string WritersScript(const std::string& folder, const std::vector<std::string>& names,
	const std::string& saveFolder)
{
	BMessage selection;
	for (const std::string& name : names) {
		entry_ref ref(folder.c_str(), name.c_str());
		selection.AddRef("refs", &ref);
	}
	entry_ref saveRef = script_test::RefFor(saveFolder);
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &saveRef);
	request.AddString("name", "by the writer.sh");
	SaveResult saved = SaveScript(&request, &selection, kTemplate, false);
	EXPECT_EQ(saved.outcome, SaveOutcome::Written);
	std::string script = ReadWholeFile(saved.scriptPath);
	unlink(saved.scriptPath.c_str());
	return script;
}

// fFolder/files: a.txt  b c.txt  keep.sh ("old")  dir/  sub/d.txt
//                 to-null -> /dev/null  fifo  to-fifo -> fifo  to-dir -> dir
//           other/  to-other -> other
class ScriptCommand : public testing::Test {
protected:
	void SetUp() override
	{
		MakeFolders(Files() + "/dir");
		MakeFolders(Files() + "/sub");
		MakeFolders(fFolder / "other");
		for (const char* name : {"a.txt", "b c.txt", "sub/d.txt"})
			WriteWholeFile(Files() + "/" + name, name);
		WriteWholeFile(Files() + "/keep.sh", "old");
		ASSERT_EQ(symlink("other", (fFolder / "to-other").c_str()), 0);
		ASSERT_EQ(symlink("/dev/null", (Files() + "/to-null").c_str()), 0);
		ASSERT_EQ(mkfifo((Files() + "/fifo").c_str(), 0600), 0);
		ASSERT_EQ(symlink("fifo", (Files() + "/to-fifo").c_str()), 0);
		ASSERT_EQ(symlink("dir", (Files() + "/to-dir").c_str()), 0);
	}

	std::string Files() const { return fFolder / "files"; }

	struct Invocation {
		std::vector<std::string> arguments;
		std::string input = "";
		std::string workingFolder = "";		// empty: Files()
		std::string wrapper = "";			// a sh -c command that execs "$0" "$@"
	};

	Subprocess::Result Kaltro(const Invocation& run)
	{
		Subprocess kaltro;
		if (!run.wrapper.empty())
			kaltro.arguments = {"/bin/sh", "-c", run.wrapper};
		kaltro.arguments.push_back(KALTRO_COMMAND);
		kaltro.arguments.insert(kaltro.arguments.end(), run.arguments.begin(), run.arguments.end());
		kaltro.workingFolder = run.workingFolder.empty() ? Files() : run.workingFolder;
		kaltro.input = run.input;
		kaltro.timeLimitSeconds = 30;
		kaltro.environment = {
			{"DISPLAY", std::nullopt},
			{"WAYLAND_DISPLAY", std::nullopt},
			{"QT_QPA_PLATFORM", "offscreen"},
		};
		// A wrapper's file size limit would stop the loader's log too.
		bool logged = run.wrapper.empty();
		if (logged) {
			kaltro.environment.push_back({"LD_DEBUG", "libs"});
			kaltro.environment.push_back({"LD_DEBUG_OUTPUT", fLogs.Path() + "/ld"});
		}
		Subprocess::Result result = kaltro.Run();
		EXPECT_FALSE(result.timedOut) << "an alert held the command?";
		if (logged)
			ExpectNoQtLoaded();
		return result;
	}

	// The loader names each library it loads; the command's own log names
	// the kits, and no log names Qt, xcb, libxml2 or ICU. A shell that --run
	// started may add one.
	void ExpectNoQtLoaded()
	{
		bool kitsSeen = false;
		for (const std::string& name : Listing(fLogs.Path())) {
			std::string log = ReadWholeFile(fLogs / name);
			kitsSeen = kitsSeen || log.find("libkaltro_kits") != std::string::npos;
			EXPECT_EQ(log.find("libQt6"), std::string::npos) << log;
			EXPECT_EQ(log.find("kaltro_qt_display"), std::string::npos) << log;
			EXPECT_EQ(log.find("libxcb"), std::string::npos) << log;
			EXPECT_EQ(log.find("libxml2"), std::string::npos) << log;
			EXPECT_EQ(log.find("libicu"), std::string::npos) << log;
			unlink((fLogs / name).c_str());
		}
		EXPECT_TRUE(kitsSeen) << "no log of the loader";
	}

	TemporaryFolder fFolder;
	TemporaryFolder fLogs;
};

}	// namespace

// The command gives the script that the writer gives in-process for the
// same selection and save folder, whether the FILEs come as arguments, as
// a list or on standard input and whether the script goes to a file or to
// standard output.
TEST_F(ScriptCommand, WritesWhatTheWriterWritesForHostileNamesAndLinks)
{
	const std::string hostile = fFolder / "files $x 'q' \"d\" `b` \\ {a,b} -\n";
	MakeFolders(hostile);
	const std::vector<std::string> names = script_test::HostileNames();
	std::string list;
	for (const std::string& name : names) {
		WriteWholeFile(hostile + "/" + name, "");
		list += name + '\0';
	}
	WriteWholeFile(fFolder / "list", list);
	const std::string links = fFolder / "links";
	MakeFolders(links);
	script_test::MakeLinkFixture(links);
	const std::vector<std::string> linkNames = Listing(links);

	const std::string here = WritersScript(hostile, names, hostile);
	const std::string inOther = WritersScript(hostile, names, fFolder / "other");
	std::vector<std::string> asArguments = {"--template", kTemplate, "--output", "s.sh", "--"};
	asArguments.insert(asArguments.end(), names.begin(), names.end());
	std::vector<std::string> linkArguments = {"--template", kTemplate, "--output", "-"};
	linkArguments.insert(linkArguments.end(), linkNames.begin(), linkNames.end());
	struct Case {
		const char* label;
		Invocation run;
		std::string written;		// "": standard output
		std::string expected;
	} cases[] = {
		{"arguments, to a file", {asArguments, "", hostile}, hostile + "/s.sh", here},
		{"standard input, to standard output",
			{{"--template", kTemplate, "--output", "-", "--from-file", "-"}, list, hostile}, "", here},
		{"a list, to a file elsewhere",
			{{"--template=" + std::string(kTemplate), "--output", "../other/s.sh", "--from-file",
				fFolder / "list"}, "", hostile},
			fFolder / "other/s.sh", inOther},
		{"links, to standard output", {linkArguments, "", links}, "",
			WritersScript(links, linkNames, links)},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.label);
		Subprocess::Result result = Kaltro(test.run);
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		EXPECT_EQ(result.errors, "");
		if (test.written.empty()) {
			EXPECT_TRUE(result.output == test.expected) << "standard output differs";
		} else {
			EXPECT_EQ(result.output, "");
			EXPECT_TRUE(ReadWholeFile(test.written) == test.expected) << test.written << " differs";
		}
	}
	EXPECT_GT(here.size(), kHeader.size() + names.size() * 40);
}

// %P is FILE's folder, a link there keeping its name as in the save panel;
// for standard output it is --folder or the current folder. A relative
// FILE is taken from --folder, as a name typed in the panel, or else from
// the current folder; no FILE gives the header.
TEST_F(ScriptCommand, PlaceholderFolderAndEmptySelection)
{
	const std::string other = fFolder / "other";
	const std::string link = fFolder / "to-other";
	struct Case {
		std::vector<std::string> arguments;
		std::string written;		// "": standard output
		std::string script;
	} cases[] = {
		{{"--output", "s.sh", "a.txt"}, Files() + "/s.sh", kHeader + "echo " + Files() + " a.txt 1\n"},
		{{"--output", "../other/s.sh", "a.txt", "b c.txt"}, other + "/s.sh",
			kHeader + "echo " + other + " a.txt 1\necho " + other + " b\\ c.txt 2\n"},
		{{"--output", "../to-other/s.sh", "a.txt"}, other + "/s.sh", kHeader + "echo " + link + " a.txt 1\n"},
		{{"--output", other + "/t.sh", "sub/d.txt"}, other + "/t.sh", kHeader + "echo " + other + " d.txt 1\n"},
		{{"--folder", "../other", "--output", "s.sh", "a.txt"}, other + "/s.sh",
			kHeader + "echo " + other + " a.txt 1\n"},
		{{"--folder", link, "--output", "u.sh", "a.txt"}, other + "/u.sh", kHeader + "echo " + link + " a.txt 1\n"},
		{{"--folder", "../other", "--output", Files() + "/v.sh", "a.txt"}, Files() + "/v.sh",
			kHeader + "echo " + Files() + " a.txt 1\n"},
		{{"--output", "-", "a.txt"}, "", kHeader + "echo " + Files() + " a.txt 1\n"},
		{{"--output", "-", "--folder", "..", "a.txt"}, "", kHeader + "echo " + fFolder.Path() + " a.txt 1\n"},
		{{"--output", "-", "--folder", link, "a.txt"}, "", kHeader + "echo " + link + " a.txt 1\n"},
		{{"--output", "-"}, "", kHeader},
		{{"--output", "-", "--from-file", "-"}, "", kHeader},
		{{"--output", "keep.sh"}, Files() + "/keep.sh", kHeader},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		Invocation run{{"--template", "echo %P %F %N"}};
		run.arguments.insert(run.arguments.end(), test.arguments.begin(), test.arguments.end());
		Subprocess::Result result = Kaltro(run);
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		EXPECT_EQ(result.errors, "");
		EXPECT_EQ(test.written.empty() ? result.output : ReadWholeFile(test.written), test.script);
		if (!test.written.empty()) {
			EXPECT_EQ(result.output, "");
		}
	}
}

// As "Run script on save": the shell starts on the saved script in the
// files' folder, wherever the command was started and the script saved.
TEST_F(ScriptCommand, RunStartsTheShellInTheFilesFolder)
{
	const std::string other = fFolder / "other";
	Subprocess::Result result = Kaltro({{"--run", "--template", "pwd > %P/where.part && mv %P/where.part %P/where-%N",
		"--output", "other/run me.sh", "files/sub/d.txt"}, "", fFolder.Path()});
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(result.errors, "");
	EXPECT_EQ(result.output, "");
	ASSERT_TRUE(script_test::WaitForFile(other + "/where-1"));
	EXPECT_EQ(ReadWholeFile(other + "/where-1"), Files() + "/sub\n");
	EXPECT_EQ(ReadWholeFile(other + "/run me.sh").rfind(kHeader + "pwd > ", 0), 0u);
}

// The shell gets standard input, output and error, and no descriptor that
// the command's caller left open.
TEST_F(ScriptCommand, RunHandsTheShellOnlyTheStandardDescriptors)
{
	const std::string other = fFolder / "other";
	const std::string inherited = fFolder / "inherited";
	WriteWholeFile(inherited, "");
	Subprocess::Result result = Kaltro({{"--run", "--template",
		"for fd in /proc/$$/fd/*; do readlink $fd; done > %P/fds.part; mv %P/fds.part %P/fds", "--output",
		other + "/s.sh", "a.txt"}, "", "", "exec 7<'" + inherited + "' 8<'" + inherited + "'; exec \"$0\" \"$@\""});
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	ASSERT_TRUE(script_test::WaitForFile(other + "/fds"));
	const std::string fds = ReadWholeFile(other + "/fds");
	EXPECT_NE(fds.find(other + "/fds.part"), std::string::npos) << fds;
	EXPECT_EQ(fds.find("inherited"), std::string::npos) << fds;
}

// As on FAT through FUSE: neither the mode nor the owner of the new file can
// be set, nor any attribute; saves over an existing script still succeed.
TEST_F(ScriptCommand, SavesWhereNoModeOwnerOrAttributeCanBeSet)
{
	const std::string noModes = std::string("LD_PRELOAD='") + NO_MODES_SHIM
		+ "' ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 exec \"$0\" \"$@\"";
	for (const char* tmpl : {"echo new %F", "echo again %F"}) {
		SCOPED_TRACE(tmpl);
		Subprocess::Result result = Kaltro({{"--template", tmpl, "--output", "keep.sh", "a.txt"}, "", "", noModes});
		EXPECT_EQ(result.exitStatus, 0);
		EXPECT_EQ(result.errors, "");
		EXPECT_EQ(ReadWholeFile(Files() + "/keep.sh"), kHeader + std::string(tmpl).substr(0, std::strlen(tmpl) - 2)
			+ "a.txt\n");
	}
}

// Root's shell would read a script that the folder's owner could replace
// first.
TEST_F(ScriptCommand, RunRefusesAScriptAnotherUserCouldChange)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "a folder of another user needs root";
	const std::string theirs = fFolder / "theirs";
	MakeFolders(theirs);
	ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
	Subprocess::Result result
		= Kaltro({{"--run", "--template", ": > %P/ran", "--output", theirs + "/s.sh", "a.txt"}});
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_EQ(result.errors, "kaltro: not starting /bin/sh on '" + theirs + "/s.sh': another user could change"
		" it, or put another file under its name, before the shell read it; the script is written\n");
	EXPECT_EQ(ReadWholeFile(theirs + "/s.sh"), kHeader + ": > " + theirs + "/ran\n");
	EXPECT_EQ(Listing(theirs), std::vector<std::string>{"s.sh"});
}

TEST_F(ScriptCommand, EachProblemHasItsStatusAndMessageAndChangesNothing)
{
	const std::string usage = "Try 'kaltro --help' for more.\n";
	const std::string spans = "kaltro: the selection spans more than one folder ('" + Files() + "' and '"
		+ Files() + "/sub'); select entries of one folder at a time\n";
	const std::string noSizeLeft = "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"";
	const std::string sizeLimitKills = "ulimit -f 0; exec \"$0\" \"$@\"";
	const std::string limitedOutput = "ulimit -f 0; exec \"$0\" \"$@\" >'" + fFolder / "output" + "'";
	const std::string fullDevice = "exec \"$0\" \"$@\" >/dev/full";
	struct Case {
		std::vector<std::string> arguments;
		int status;
		std::string errors;
		std::string wrapper = "";
	} cases[] = {
		{{"--template", "x", "a.txt"}, 2,
			"kaltro: option '--template' needs '--output' too (a file, or - for standard output)\n" + usage},
		{{"--output", "s.sh", "a.txt"}, 2, "kaltro: option '--output' needs '--template' too\n" + usage},
		{{"--run", "a.txt"}, 2, "kaltro: option '--run' needs '--template' and '--output'\n" + usage},
		{{"--template", "x", "--output", "-", "--run", "a.txt"}, 2,
			"kaltro: option '--run' needs a script file to run, and '--output -' writes none\n" + usage},
		{{"--version", "--template", "x", "--output", "-"}, 2,
			"kaltro: --template, --output and --run do not go with --help, --version or the file manager"
			" entry options\n" + usage},
		{{"--template", "x", "--output"}, 2, "kaltro: option '--output' needs a value\n" + usage},
		// Read on past the problem: a script was asked for, so no alert.
		{{"--frobnicate", "--template", "x", "--output", "-"}, 2,
			"kaltro: unknown option '--frobnicate'\n" + usage},
		{{"--template", "x", "--output", "s.sh", "a.txt", "absent"}, 1,
			"kaltro: 'absent': No such file or directory\n"},
		{{"--template", "x", "--output", "s.sh", "a.txt", "sub/d.txt"}, 1, spans},
		{{"--template", "x", "--output", "-", "/"}, 1, "kaltro: '/': the root folder cannot be selected\n"},
		{{"--template", "x", "--output", "-", "--from-file", "no-list"}, 1,
			"kaltro: 'no-list': No such file or directory\n"},
		{{"--template", "x", "--output", "-", "--folder", "nowhere", "a.txt"}, 1,
			"kaltro: 'nowhere': No such file or directory\n"},
		{{"--template", "x", "--output", "nowhere/s.sh", "a.txt"}, 1,
			"kaltro: cannot save the script as 'nowhere/s.sh': 'nowhere': No such file or directory\n"},
		{{"--template", "x", "--output", "a.txt/s.sh", "a.txt"}, 1,
			"kaltro: cannot save the script as 'a.txt/s.sh': 'a.txt': Not a directory\n"},
		{{"--template", "x", "--output", "dir", "a.txt"}, 1, "kaltro: cannot create 'dir': Is a directory\n"},
		{{"--template", "x", "--output", "dir/", "a.txt"}, 1, "kaltro: cannot create 'dir/': Is a directory\n"},
		{{"--template", "x", "--output", "", "a.txt"}, 1, "kaltro: cannot create '': No such file or directory\n"},
		{{"--template", "x", "--output", "to-dir", "a.txt"}, 1,
			"kaltro: cannot create 'to-dir': it is a link to a folder, which a script would replace\n"},
		// The script would take the place of a file it is about.
		{{"--template", "x", "--output", "a.txt", "--", "a.txt", "b c.txt"}, 1,
			"kaltro: cannot save the script as 'a.txt': it is one of the selected files\n"},
		{{"--template", "x", "--output", "../files/b c.txt", "a.txt", "b c.txt"}, 1,
			"kaltro: cannot save the script as '../files/b c.txt': it is one of the selected files\n"},
		{{"--template", "x", "--folder", "dir", "--output", "../keep.sh", "keep.sh"}, 1,
			"kaltro: cannot save the script as 'dir/../keep.sh': it is one of the selected files\n"},
		{{"--template", "x", "--output", "to-fifo", "--", "to-fifo"}, 1,
			"kaltro: cannot save the script as 'to-fifo': it leads to a device or a pipe, not a file; write"
			" to standard output with '--output -'\n"},
		// As /dev/stdout is: replacing the link would put a file among the devices.
		{{"--template", "x", "--output", "to-null", "a.txt"}, 1,
			"kaltro: cannot save the script as 'to-null': it leads to a device or a pipe, not a file; write"
			" to standard output with '--output -'\n"},
		{{"--template", "x", "--output", "to-fifo", "a.txt"}, 1,
			"kaltro: cannot save the script as 'to-fifo': it leads to a device or a pipe, not a file; write"
			" to standard output with '--output -'\n"},
		{{"--template", "", "--output", "keep.sh", "a.txt"}, 1, "kaltro: the template is empty\n"},
		{{"--template", "", "--output", "-", "a.txt"}, 1, "kaltro: the template is empty\n"},
		{{"--template", "x", "--output", "keep.sh", "a.txt"}, 1,
			"kaltro: cannot write 'keep.sh': File too large; what was under that name is left as it was\n",
			noSizeLeft},
		// Not killed by the limit: told.
		{{"--template", "x", "--output", "keep.sh", "a.txt"}, 1,
			"kaltro: cannot write 'keep.sh': File too large; what was under that name is left as it was\n",
			sizeLimitKills},
		{{"--template", "x", "--output", "-", "a.txt"}, 1,
			"kaltro: cannot write the script to standard output: No space left on device\n", fullDevice},
		{{"--template", "x", "--output", "-", "a.txt"}, 1,
			"kaltro: cannot write the script to standard output: File too large\n", limitedOutput},
	};
	const std::vector<std::string> before = Listing(Files());
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		Subprocess::Result result = Kaltro({test.arguments, "", "", test.wrapper});
		EXPECT_EQ(result.exitStatus, test.status);
		EXPECT_EQ(result.errors, test.errors);
		EXPECT_EQ(result.output, "");
		EXPECT_EQ(Listing(Files()), before);
		EXPECT_EQ(ReadWholeFile(Files() + "/keep.sh"), "old");
	}
}

// The writer's start of the shell, put in place: a shell that is missing or
// refused is an error, with the script written.
TEST_F(ScriptCommand, AShellThatDoesNotStartIsAnError)
{
	int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(saved, 0);
	struct Case {
		ShellStart start;
		int status;
		std::string printed;
	} cases[] = {
		{ShellStart::Started, 0, ""},
		{ShellStart::NoShell, 1, "kaltro: cannot run 's.sh': /bin/sh is not there; the script is written\n"},
		{ShellStart::Refused, 1, "kaltro: cannot start /bin/sh on 's.sh'; the script is written\n"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.printed);
		unlink((fFolder / "s.sh").c_str());
		ASSERT_EQ(chdir(fFolder.Path().c_str()), 0);
		host::CommandLine line;
		line.action = host::HostAction::SaveScriptToOutput;
		line.scriptTemplate = "echo %F";
		line.output = "s.sh";
		line.run = true;
		host::RefMaker refs(fFolder.Path());
		BMessage selection;
		entry_ref ref((Files() + "/sub").c_str(), "d.txt");
		selection.AddRef("refs", &ref);
		std::vector<std::string> started;
		host::ErrorReport errors;
		testing::internal::CaptureStderr();
		int status = host::WriteScriptCommand(line, &refs, selection, &errors, [&](const char* path) {
			started.push_back(path + " in "s + host::CurrentFolder().value_or("?"));
			return test.start;
		});
		EXPECT_EQ(testing::internal::GetCapturedStderr(), test.printed);
		EXPECT_EQ(status, test.status);
		EXPECT_EQ(started, std::vector<std::string>{fFolder / "s.sh in " + Files() + "/sub"});
		EXPECT_EQ(ReadWholeFile(fFolder / "s.sh"), kHeader + "echo d.txt\n");
	}
	EXPECT_EQ(fchdir(saved), 0);
	close(saved);
}

// The command links the writer, which holds no kits code, so a process
// that loads the image as well still holds one copy of the kits. The
// command library exports its entry alone: its whole symbol table counts.
TEST(ScriptCommandLinking, TheCommandDefinesNoKitsSymbolOfItsOwn)
{
	auto defined = [](const std::string& file, bool exportedOnly) {
		Subprocess nm;
		nm.arguments = {FindProgram("nm"), "--defined-only", file};
		if (exportedOnly)
			nm.arguments.insert(nm.arguments.begin() + 1, "-D");
		Subprocess::Result result = nm.Run();
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		std::set<std::string> names;
		std::istringstream lines(result.output);
		for (std::string address, kind, name; lines >> address >> kind >> name;)
			names.insert(name);
		return names;
	};
	if (FindProgram("nm").empty())
		GTEST_SKIP() << "nm is not installed";
	std::set<std::string> kits = defined(KITS_LIBRARY, true);
	EXPECT_TRUE(kits.contains("_ZN8BMessageC1Ev")) << "the kits define no BMessage()?";
	std::vector<std::string> twice;
	std::set<std::string> command = defined(COMMAND_LIBRARY, false);
	EXPECT_TRUE(command.contains("kaltro_command_main")) << "no symbol table?";
	for (const std::string& name : command) {
		// The standard library's inline templates are made wherever used.
		bool standard = name.starts_with("_ZNSt") || name.starts_with("_ZNKSt") || name.starts_with("_ZSt");
		bool linker = name == "__bss_start" || name == "_edata" || name == "_end";
		if (kits.contains(name) && !standard && !linker)
			twice.push_back(name);
	}
	EXPECT_EQ(twice, std::vector<std::string>{});
}
