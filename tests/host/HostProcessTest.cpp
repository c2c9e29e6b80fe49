// The kaltro command as a file manager runs it, with the stand-in image
// beside it in place of the real one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "CommandLine.h"
#include "HostTestSupport.h"
#include "Subprocess.h"

namespace {

using namespace std::string_literals;

// folder/, laid out as an install is:
//   bin/kaltro  lib/kaltro/Kaltro (the stand-in)  lib/kaltro/libkaltro_command.so
//   lib/kaltro/libkaltro_kits.so
//   files/a.txt  files/b c.txt  files/sub/d.txt  files/dangling -> nowhere
//   files/to-root -> /
//   other/
class HostProcess : public testing::Test {
protected:
	void SetUp() override
	{
		fImage = InstallCommandWithTestImage(fFolder / "bin");
		MakeFolders(fFolder / "files/sub");
		MakeFolders(fFolder / "other");
		for (const char* name : {"a.txt", "b c.txt", "sub/d.txt"})
			WriteWholeFile(Files() + "/" + name, name);
		ASSERT_EQ(symlink("nowhere", (Files() + "/dangling").c_str()), 0);
		ASSERT_EQ(symlink("/", (Files() + "/to-root").c_str()), 0);
	}

	std::string Command() const { return fFolder / "bin/kaltro"; }
	const std::string& Image() const { return fImage; }
	std::string Files() const { return fFolder / "files"; }

	// As from a user's shell: standard error is a terminal, so problems are
	// only printed (an alert would wait for OK).
	Subprocess::Result Run(std::vector<std::string> arguments, const std::string& input = "")
	{
		return Kaltro(std::move(arguments), input).Run();
	}

	Subprocess Kaltro(std::vector<std::string> arguments, const std::string& input = "")
	{
		Subprocess kaltro;
		kaltro.errorsOnTerminal = true;
		kaltro.arguments = {Command()};
		kaltro.arguments.insert(kaltro.arguments.end(), arguments.begin(), arguments.end());
		kaltro.workingFolder = Files();
		kaltro.environment = {
			{"KALTRO_TEST_RECORD", fFolder / "record"},
			{"QT_QPA_PLATFORM", "offscreen"},
		};
		kaltro.environment.insert(kaltro.environment.end(), fEnvironment.begin(), fEnvironment.end());
		kaltro.input = input;
		return kaltro;
	}

	AddOnRecord Record() const { return ReadAddOnRecord(fFolder / "record"); }

	TemporaryFolder fFolder;
	std::string fImage;
	std::vector<std::pair<std::string, std::optional<std::string>>> fEnvironment;
};

// Folder refs in the record: "parent|name".
std::string FolderText(const std::string& path)
{
	size_t slash = path.rfind('/');
	return (slash == 0 ? "/" : path.substr(0, slash)) + "|" + path.substr(slash + 1);
}

}	// namespace

TEST_F(HostProcess, HandsTheSelectionToProcessRefsInArgumentOrder)
{
	Subprocess::Result result = Run({"b c.txt", Files() + "/a.txt", "sub/../a.txt", "dangling", "to-root"});
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(result.errors, "");
	AddOnRecord record = Record();
	ASSERT_TRUE(record.called);
	EXPECT_EQ(record.refs, (std::vector<std::string>{Files() + "|b c.txt", Files() + "|a.txt",
		Files() + "|a.txt", Files() + "|dangling", Files() + "|to-root"}));
	EXPECT_EQ(record.fields["directory"], FolderText(Files()));
	EXPECT_EQ(record.fields["working-folder"], Files());
	EXPECT_EQ(record.fields["main-thread"], "yes");
	EXPECT_EQ(record.fields["constructed"], "yes");
	EXPECT_EQ(record.fields["reserved"], "null");
}

// Scripts run where the selected entries are, so that the bare names %F
// gives are theirs; --folder only says where the save panel starts.
TEST_F(HostProcess, TheFolderIsTheFirstFilesOrTheOneGivenAndScriptsRunWhereTheFilesAre)
{
	struct Case {
		std::vector<std::string> arguments;
		std::string folder;
		std::string workingFolder;
	} cases[] = {
		{{"sub/d.txt"}, Files() + "/sub", Files() + "/sub"},
		{{"--folder", fFolder / "other", "a.txt"}, fFolder / "other", Files()},
		{{"a.txt", "--folder=../other"}, fFolder / "other", Files()},
		{{"--folder", "/"}, "/", "/"},
		{{}, Files(), Files()},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		unlink((fFolder / "record").c_str());
		Subprocess::Result result = Run(test.arguments);
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		AddOnRecord record = Record();
		ASSERT_TRUE(record.called);
		EXPECT_EQ(record.fields["directory"], test.folder == "/" ? "/|" : FolderText(test.folder));
		EXPECT_EQ(record.fields["working-folder"], test.workingFolder);
	}
	EXPECT_TRUE(Record().refs.empty());
}

TEST_F(HostProcess, ReadsNulSeparatedListsFromFilesAndStandardInput)
{
	WriteWholeFile(fFolder / "list", "dangling\0b c.txt\0"s);
	Subprocess::Result result = Run({"a.txt", "--from-file", fFolder / "list", "--from-file", "-"},
		Files() + "/a.txt\0"s);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Record().refs, (std::vector<std::string>{Files() + "|a.txt", Files() + "|dangling",
		Files() + "|b c.txt", Files() + "|a.txt"}));
}

TEST_F(HostProcess, BadInputIsReportedWithoutAWindow)
{
	WriteWholeFile(fFolder / "list", "sub/d.txt"s);
	const std::string spans = "kaltro: the selection spans more than one folder ('" + Files() + "' and '"
		+ Files() + "/sub'); select entries of one folder at a time\n";
	struct Case {
		std::vector<std::string> arguments;
		int exitStatus;
		std::string errors;
	} cases[] = {
		{{"a.txt", "absent", "sub/absent"}, 1,
			"kaltro: 'absent': No such file or directory\n"
			"kaltro: 'sub/absent': No such file or directory\n"},
		{{"--from-file", "no-list"}, 1, "kaltro: 'no-list': No such file or directory\n"},
		{{"--folder", "a.txt", "a.txt"}, 1, "kaltro: 'a.txt': Not a directory\n"},
		{{"a.txt", "sub/d.txt", "../other", "b c.txt"}, 1, spans},
		{{"--folder", Files(), "a.txt", "--from-file", fFolder / "list"}, 1, spans},
		{{"a.txt", "/"}, 1, "kaltro: '/': the root folder cannot be selected\n"},
		{{"--frobnicate", "a.txt"}, 2,
			"kaltro: unknown option '--frobnicate'\nTry 'kaltro --help' for more.\n"},
		{{"a.txt", "--folder"}, 2,
			"kaltro: option '--folder' needs a value\nTry 'kaltro --help' for more.\n"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::PrintToString(test.arguments));
		Subprocess::Result result = Run(test.arguments);
		EXPECT_EQ(result.exitStatus, test.exitStatus);
		EXPECT_EQ(result.errors, test.errors);
		EXPECT_EQ(result.output, "");
		EXPECT_FALSE(Record().called);
	}
}

TEST_F(HostProcess, HelpAndVersion)
{
	Subprocess::Result version = Run({"--version"});
	EXPECT_EQ(version.exitStatus, 0);
	EXPECT_EQ(version.output, "kaltro 1.0\n");
	Subprocess::Result help = Run({"--help"});
	EXPECT_EQ(help.exitStatus, 0);
	EXPECT_EQ(help.output.rfind("Usage: kaltro [--folder DIR]", 0), 0u) << help.output;
	// The program answers that line itself, the command library this one.
	EXPECT_EQ(help.output, host::UsageText());
	Subprocess::Result twice = Run({"--help", "--help"});
	EXPECT_EQ(twice.exitStatus, 0);
	EXPECT_EQ(twice.output, help.output);
	EXPECT_FALSE(Record().called);
}

// Help or a version that does not reach a full disk is a failure, whether
// the program answers itself or the command library does.
TEST_F(HostProcess, HelpAndVersionOnAFullDiskFail)
{
	for (std::vector<std::string> line : std::vector<std::vector<std::string>>{
			 {"--version"}, {"--help"}, {"--version", "--version"}, {"--help", "--help"}}) {
		SCOPED_TRACE(testing::PrintToString(line));
		Subprocess kaltro = Kaltro(line);
		kaltro.arguments.insert(kaltro.arguments.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"});
		Subprocess::Result result = kaltro.Run();
		EXPECT_EQ(result.exitStatus, 1);
		EXPECT_EQ(result.errors, "kaltro: cannot write to standard output: No space left on device\n");
	}
}

// What needs no work loads nothing that a window, the writer or Thunar's
// entries need, not even the C++ library or the kits.
TEST_F(HostProcess, HelpAndVersionLoadNoLibraryOfTheWindow)
{
	for (const char* option : {"--version", "--help"}) {
		SCOPED_TRACE(option);
		TemporaryFolder logs;
		fEnvironment = {{"LD_DEBUG", "libs"}, {"LD_DEBUG_OUTPUT", logs / "ld"}};
		Subprocess::Result result = Run({option});
		EXPECT_EQ(result.exitStatus, 0) << result.errors;
		std::string loaded;
		for (const auto& log : std::filesystem::directory_iterator(logs.Path())) {
			std::istringstream lines(ReadWholeFile(log.path()));
			for (std::string line; std::getline(lines, line);) {
				if (line.find("calling init: ") != std::string::npos)
					loaded += line.substr(line.find("calling init: ") + 14) + "\n";
			}
		}
		EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "no log of the loader";
		for (const char* library : {"libkaltro", "libQt6", "libxcb", "libxml2", "libicu"})
			EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in:\n" << loaded;
#ifndef KALTRO_SANITIZED
		EXPECT_EQ(loaded.find("libstdc++"), std::string::npos) << loaded;
#endif
	}
}

// Without the command library beside it the program still tells its
// version, and says why it can do nothing else.
TEST_F(HostProcess, AMissingCommandLibraryIsAnError)
{
	ASSERT_EQ(unlink((fFolder / "bin/" LIBRARY_FOLDER_FROM_COMMAND "/libkaltro_command.so").c_str()), 0);
	Subprocess::Result result = Run({"a.txt"});
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_EQ(result.errors.rfind("kaltro: cannot load the command: ", 0), 0u) << result.errors;
	EXPECT_EQ(result.output, "");
	EXPECT_FALSE(Record().called);
	Subprocess::Result version = Run({"--version"});
	EXPECT_EQ(version.exitStatus, 0);
	EXPECT_EQ(version.output, "kaltro 1.0\n");
}

TEST_F(HostProcess, AnImageThatCannotBeLoadedOrHasNoProcessRefsIsAnError)
{
	struct Case {
		std::string image;
		std::string message;
	} cases[] = {
		{"text", "kaltro: cannot load the add-on image: "},
		{NO_ENTRY_IMAGE, "kaltro: the add-on image '" + Image() + "' has no process_refs\n"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.image);
		if (test.image == "text")
			WriteWholeFile(Image(), "not an image", 0755);
		else
			CopyWholeFile(test.image, Image());
		Subprocess::Result result = Run({"a.txt"});
		EXPECT_EQ(result.exitStatus, 1);
		EXPECT_EQ(result.errors.rfind(test.message, 0), 0u) << result.errors;
		EXPECT_FALSE(Record().called);
	}
}

TEST_F(HostProcess, AMissingImageIsAnErrorAndTheCurrentFolderIsNotSearched)
{
	unlink(Image().c_str());
	CopyWholeFile(TEST_IMAGE, Files() + "/Kaltro");
	Subprocess::Result result = Run({"a.txt"});
	if (result.exitStatus == 0)
		GTEST_SKIP() << "an installed add-on image was found: " << result.errors;
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_EQ(result.errors.rfind("kaltro: cannot find the add-on image; looked for '"
		+ Image() + "' and '", 0), 0u) << result.errors;
	EXPECT_FALSE(Record().called);
}

TEST_F(HostProcess, NoDisplayToDrawOnIsAnErrorNotAHang)
{
	// No X server answers here, and nothing else is offered.
	ASSERT_FALSE(Exists("/tmp/.X11-unix/X7777"));
	fEnvironment = {
		{"QT_QPA_PLATFORM", std::nullopt},
		{"DISPLAY", ":7777"},
		{"WAYLAND_DISPLAY", std::nullopt},
	};
	Subprocess::Result result = Run({"a.txt"});
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_EQ(result.errors.rfind("kaltro: cannot open a display: ", 0), 0u) << result.errors;
	EXPECT_FALSE(Record().called);
}

// The entry has no result: when the real add-on gets no thread for its
// window, the command must still fail and say so, not end with 0 as though
// the user had closed a window that never came.
TEST(HostWindow, AWindowWhoseThreadCannotStartFailsTheCommand)
{
	TemporaryFolder folder;
	WriteWholeFile(folder / "a.txt", "a");
	Subprocess kaltro;
	kaltro.errorsOnTerminal = true;
	// The shim refuses the kits' threads. Under ThreadSanitizer the command
	// runs Qt, which is not instrumented, with the options the threaded
	// tests give it.
	kaltro.arguments = {"/bin/sh", "-c",
		std::string("LD_PRELOAD='") + NO_KITS_THREADS_SHIM + "' ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
			"verify_asan_link_order=0 TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS:}ignore_noninstrumented_modules=1 "
			"exec \"$0\" \"$@\"",
		KALTRO_COMMAND, "a.txt"};
	kaltro.workingFolder = folder.Path();
	kaltro.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_STATE_HOME", folder / "state"}};
	kaltro.timeLimitSeconds = 60;
	Subprocess::Result result = kaltro.Run();
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitStatus, 1) << result.errors;
	EXPECT_NE(result.errors.find("kaltro: cannot open the window: " + std::string(std::strerror(EAGAIN)) + "\n"),
		std::string::npos) << result.errors;
}
