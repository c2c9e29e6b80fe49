// The add-on image: one file that dlopen loads and the kernel runs, which
// exports only process_refs and carries its resource with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "AddOnImage.h"
#include "Message.h"
#include "HostTestSupport.h"
#include "ImageResources.h"
#include "Subprocess.h"

namespace {

// The stand-in and the real image.
std::vector<std::string> Images() { return {TEST_IMAGE, REAL_IMAGE}; }

// A tool that FindProgram does not find is never started: the caller then gets a default Result.
Subprocess::Result RunTool(const std::string& tool, std::vector<std::string> arguments)
{
	std::string path = FindProgram(tool);
	Subprocess process;
	process.arguments = {path};
	process.arguments.insert(process.arguments.end(), arguments.begin(), arguments.end());
	return path.empty() ? Subprocess::Result() : process.Run();
}

// The size is passed because sizeof counts the terminating NUL: the resource's data is the 34
// characters of the type and that NUL, 35 bytes. Built from the literal alone the string would
// lack the NUL and the comparison with the resource would fail.
const std::string kFileType("application/x-vnd.Be-elfexecutable", sizeof "application/x-vnd.Be-elfexecutable");

}	// namespace

TEST(AddOnImage, ExportsOnlyProcessRefs)
{
	for (const std::string& image : Images()) {
		SCOPED_TRACE(image);
		// -D lists the dynamic symbols and --defined-only leaves out those the image imports, so
		// what remains is what it exports.
		Subprocess::Result symbols = RunTool("nm", {"-D", "--defined-only", image});
		ASSERT_EQ(symbols.exitStatus, 0) << symbols.errors;
		std::set<std::string> names;
		std::istringstream lines(symbols.output);
		// A defined symbol's line has three fields, address, kind and name, so reading by words
		// stays in step with the lines.
		for (std::string address, kind, name; lines >> address >> kind >> name;)
			names.insert(name);
		EXPECT_EQ(names, std::set<std::string>{"process_refs"});
	}
}

TEST(AddOnImage, RunsAsAProgramWhoseMainGetsItsArguments)
{
	Subprocess image;
	// The space and the empty last argument show that each argument arrives as it was given,
	// neither split nor dropped.
	image.arguments = {TEST_IMAGE, "first", "with space", ""};
	Subprocess::Result result = image.Run();
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(result.output, "constructed=yes\n"
		"argv[0]=" TEST_IMAGE "\n"
		"argv[1]=first\n"
		"argv[2]=with space\n"
		"argv[3]=\n");
}

TEST(AddOnImage, LoadedByTheHostItsProcessRefsGetsTheFolderAndTheSelection)
{
	TemporaryFolder folder;
	// The image runs inside the test's own process, so the place for its record goes into this
	// process's environment. It is removed again after the call so that it does not reach later
	// tests.
	setenv("KALTRO_TEST_RECORD", (folder / "record").c_str(), 1);
	host::AddOnImage image;
	std::string error;
	ASSERT_TRUE(image.Load(TEST_IMAGE, &error)) << error;
	BMessage selection;
	// An entry_ref takes the folder's path and the name in it, so the second one is /etc and comes
	// back in the record as "/|etc".
	entry_ref first("/home/u", "a b"), second("/", "etc");
	selection.AddRef("refs", &first);
	selection.AddRef("refs", &second);

	// The folder is a ref too: /home/u is given as "/home" and "u". The null third argument is
	// what the record reports as reserved.
	image.ProcessRefs()(entry_ref("/home", "u"), &selection, nullptr);

	unsetenv("KALTRO_TEST_RECORD");
	AddOnRecord record = ReadAddOnRecord(folder / "record");
	ASSERT_TRUE(record.called);
	EXPECT_EQ(record.fields["constructed"], "yes");
	EXPECT_EQ(record.fields["main-thread"], "yes");
	EXPECT_EQ(record.fields["reserved"], "null");
	EXPECT_EQ(record.fields["directory"], "/home|u");
	EXPECT_EQ(record.refs, (std::vector<std::string>{"/home/u|a b", "/|etc"}));
}

TEST(AddOnImage, LoadRefusesWhatIsNoImageOrHasNoProcessRefs)
{
	TemporaryFolder folder;
	// The file has its execute permission, so it is refused for its contents and not for its mode.
	WriteWholeFile(folder / "text", "#!/bin/sh\n", 0755);
	struct Case {
		std::string path;
		std::string message;
	} cases[] = {
		{folder / "text", "cannot load the add-on image"},
		{folder / "absent", "cannot load the add-on image"},
		{NO_ENTRY_IMAGE, "has no process_refs"},
	};
	// Load can fail at two stages: the file cannot be loaded at all, or it loads but lacks the
	// entry. In both cases ProcessRefs() has to stay null, so that a caller cannot run an image
	// that was refused.
	for (const Case& test : cases) {
		SCOPED_TRACE(test.path);
		host::AddOnImage image;
		std::string error;
		EXPECT_FALSE(image.Load(test.path, &error));
		EXPECT_NE(error.find(test.message), std::string::npos) << error;
		EXPECT_EQ(image.ProcessRefs(), nullptr);
	}
}

TEST(AddOnImage, IsLookedForBesideTheCommandThenWhereInstalledNeverInTheCurrentFolder)
{
	// Where an install beside the command puts it: lib/kaltro/ for the
	// usual prefixes.
	std::vector<std::string> candidates = host::AddOnImageCandidates("/opt/k/bin/kaltro");
	// A command path that has a folder gives two candidates, in the order they are tried: the one
	// relative to the command, then the installed one.
	ASSERT_EQ(candidates.size(), 2u);
	EXPECT_EQ(candidates[0], std::filesystem::path("/opt/k/bin/" LIBRARY_FOLDER_FROM_COMMAND "/Kaltro").lexically_normal());
	// The folder from the command to the library may climb with "..", but once normalized the path
	// must still lie under the prefix /opt/k/.
	EXPECT_EQ(candidates[0].rfind("/opt/k/", 0), 0u);
	EXPECT_EQ(candidates[1][0], '/');
	// A command name without a slash says nothing about where the command lies. Taking its folder
	// as "" would search the current folder, so just the installed candidate, an absolute path, is
	// left.
	EXPECT_EQ(host::AddOnImageCandidates("kaltro"), std::vector<std::string>{candidates[1]});
	EXPECT_EQ(host::AddOnImageCandidates(""), std::vector<std::string>{candidates[1]});

	TemporaryFolder folder;
	MakeFolders(folder / "first");
	MakeFolders(folder / "second");
	// A folder that bears the image's name must be passed over, not end the search. The empty file
	// in "second" is enough to be found, since finding does not look at the contents; Load is what
	// judges those.
	MakeFolders(folder / "first/Kaltro");
	WriteWholeFile(folder / "second/Kaltro", "");
	EXPECT_EQ(host::FindAddOnImage({folder / "first/Kaltro", folder / "second/Kaltro"}),
		folder / "second/Kaltro");
	EXPECT_EQ(host::FindAddOnImage({folder / "absent"}), "");
}

TEST(ImageResources, TheImageCarriesItsFileTypeAlsoWhenCopiedOrStripped)
{
	TemporaryFolder folder;
	for (const std::string& image : Images()) {
		std::string copy = folder / "copy", stripped = folder / "stripped";
		CopyWholeFile(image, copy);
		CopyWholeFile(image, stripped);
		// strip rewrites the file in place, and the resource section has to survive that. The copy
		// that was not stripped tells a loss in copying from a loss in stripping.
		ASSERT_EQ(RunTool("strip", {stripped}).exitStatus, 0);
		for (const std::string& path : {image, copy, stripped}) {
			SCOPED_TRACE(path);
			std::vector<testing_support::ImageResource> resources;
			std::string whyNot;
			ASSERT_TRUE(testing_support::ReadImageResources(path, &resources, &whyNot)) << whyNot;
			// This must be an ASSERT, since the lines below index the first resource.
			ASSERT_EQ(resources.size(), 1u);
			EXPECT_EQ(resources[0].type, static_cast<type_code>('MIMS'));
			EXPECT_EQ(resources[0].id, 1);
			EXPECT_EQ(resources[0].name, "BEOS:TYPE");
			EXPECT_EQ(resources[0].data, kFileType);
		}
	}
}

TEST(ImageResources, FilesWithoutTheSectionAreRefused)
{
	TemporaryFolder folder;
	WriteWholeFile(folder / "text", "not an image");
	// The first 100 bytes still hold the ELF magic, so this file gets past the check that refuses
	// "text" and must be caught when the rest turns out to be cut off.
	WriteWholeFile(folder / "truncated", ReadWholeFile(TEST_IMAGE).substr(0, 100));
	struct Case {
		std::string path;
		std::string message;
	} cases[] = {
		{folder / "absent", "cannot read"},
		{folder / "text", "is not an ELF file"},
		{folder / "truncated", "malformed"},
		{KALTRO_COMMAND, "no section .kaltro.resources"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.path);
		std::vector<testing_support::ImageResource> resources;
		std::string whyNot;
		EXPECT_FALSE(testing_support::ReadImageResources(test.path, &resources, &whyNot));
		EXPECT_NE(whyNot.find(test.message), std::string::npos) << whyNot;
	}
}

TEST(ImageResources, SectionsAreParsedOrRefusedWhole)
{
	using namespace std::string_literals;
	// The s suffix keeps the NUL bytes, at the first of which a plain literal would end. After the
	// magic comes the version, 1, as four bytes with the lowest first; the rows below add the
	// number of resources in the same form.
	const std::string header = "KRSC\1\0\0\0"s;
	// One resource of 22 bytes: the type 'MIMS' with its lowest byte first, hence "SMIM", then the
	// id 1, the name's length 4, the data's length 2, the name and the data.
	const std::string oneResource = "SMIM\1\0\0\0\4\0\0\0\2\0\0\0NAMEhi"s;
	// The truncated rows end at different places: before the count, after one resource where the
	// count says 2, and one byte short, with 21 of the 22 bytes. Bytes left over are refused as
	// well, so the count and the lengths must account for the whole section.
	struct Case {
		std::string bytes;
		size_t count;			// resources when parsed
		std::string whyNot;		// else
	} cases[] = {
		{header + "\0\0\0\0"s, 0, ""},
		{header + "\1\0\0\0"s + oneResource, 1, ""},
		{"KRSX\1\0\0\0\0\0\0\0"s, 0, "not a resource section"},
		{"KRSC\2\0\0\0\0\0\0\0"s, 0, "unknown version 2"},
		{header, 0, "truncated"},
		{header + "\2\0\0\0"s + oneResource, 0, "truncated"},
		{header + "\1\0\0\0"s + oneResource.substr(0, oneResource.size() - 1), 0, "truncated"},
		{header + "\1\0\0\0"s + oneResource + "x", 0, "bytes after the last resource"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.whyNot);
		std::vector<testing_support::ImageResource> resources;
		std::string whyNot;
		bool parsed = testing_support::ParseResourceSection(test.bytes, &resources, &whyNot);
		// An empty whyNot in the row means that the section must be accepted.
		EXPECT_EQ(parsed, test.whyNot.empty());
		if (!parsed) {
			EXPECT_NE(whyNot.find(test.whyNot), std::string::npos) << whyNot;
			continue;
		}
		ASSERT_EQ(resources.size(), test.count);
		if (test.count == 1) {
			EXPECT_EQ(resources[0].type, static_cast<type_code>('MIMS'));
			EXPECT_EQ(resources[0].id, 1);
			EXPECT_EQ(resources[0].name, "NAME");
			EXPECT_EQ(resources[0].data, "hi");
		}
	}
}
