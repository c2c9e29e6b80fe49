// Paths as users and file managers hand them over, turned into entry refs.
#include <gtest/gtest.h>

#include <unistd.h>

#include "HostTestSupport.h"
#include "Selection.h"

namespace {

// root/
//   a.txt  sub/ (b.txt)  link-to-sub -> sub  dangling -> nowhere
//   link-to-file -> a.txt
class Selection : public testing::Test {
protected:
	void SetUp() override
	{
		// The links are relative, so each resolves from the root folder that holds it. symlink
		// does not look at its target, and "nowhere" is not created here, which leaves "dangling"
		// broken.
		MakeFolders(fRoot / "sub");
		WriteWholeFile(fRoot / "a.txt", "a");
		WriteWholeFile(fRoot / "sub/b.txt", "b");
		ASSERT_EQ(symlink("sub", (fRoot / "link-to-sub").c_str()), 0);
		ASSERT_EQ(symlink("nowhere", (fRoot / "dangling").c_str()), 0);
		ASSERT_EQ(symlink("a.txt", (fRoot / "link-to-file").c_str()), 0);
	}

	std::string Root() const { return fRoot.Path(); }
	entry_ref Ref(const std::string& folder, const std::string& name) const
	{
		return entry_ref(folder.c_str(), name.c_str());
	}

	TemporaryFolder fRoot;
};

}	// namespace

TEST_F(Selection, EachPathBecomesItsResolvedFolderAndItsOwnLeaf)
{
	// Paths such as "." and "sub/.." name the root folder itself, so their ref is its parent plus
	// its own name: "/tmp/x" splits into "/tmp" and "x". The root must lie below another folder
	// than "/", or the parent would come out empty.
	std::string parent = Root().substr(0, Root().rfind('/'));
	std::string rootName = Root().substr(Root().rfind('/') + 1);
	// Links are followed in the folder part but not in the last leaf, even with a slash after it.
	// A final ".." is no leaf, so "link-to-sub/.." is resolved through sub back to the root
	// folder.
	struct Case {
		std::string path;
		entry_ref ref;
	} cases[] = {
		{"a.txt", Ref(Root(), "a.txt")},
		{"./a.txt", Ref(Root(), "a.txt")},
		{"sub/../a.txt", Ref(Root(), "a.txt")},
		{"sub//b.txt", Ref(Root() + "/sub", "b.txt")},
		{Root() + "/sub/b.txt", Ref(Root() + "/sub", "b.txt")},
		{"link-to-sub/b.txt", Ref(Root() + "/sub", "b.txt")},
		{"link-to-sub", Ref(Root(), "link-to-sub")},
		{"link-to-sub/", Ref(Root(), "link-to-sub")},
		{"link-to-file", Ref(Root(), "link-to-file")},
		{"dangling", Ref(Root(), "dangling")},
		{"sub/", Ref(Root(), "sub")},
		{".", Ref(parent, rootName)},
		{"sub/..", Ref(parent, rootName)},
		{"link-to-sub/..", Ref(parent, rootName)},
		{"/etc", Ref("/", "etc")},
	};
	host::RefMaker refs(Root());
	for (const Case& test : cases) {
		SCOPED_TRACE(test.path);
		entry_ref ref;
		std::string error;
		ASSERT_EQ(refs.RefFor(test.path, &ref, &error), B_OK) << error;
		EXPECT_EQ(ref.directory, test.ref.directory);
		EXPECT_EQ(ref.name, test.ref.name);
	}
}

TEST_F(Selection, MissingEntriesAndTheRootAreErrorsNamingThePathAsWritten)
{
	struct Case {
		std::string path;
		std::string error;
	} cases[] = {
		{"absent", "'absent': No such file or directory"},
		{"", "'': No such file or directory"},
		{"a.txt/b", "'a.txt/b': Not a directory"},
		{"dangling/x", "'dangling/x': No such file or directory"},
		{"/", "'/': the root folder cannot be selected"},
		{"//", "'//': the root folder cannot be selected"},
		{"/etc/..", "'/etc/..': the root folder cannot be selected"},
	};
	host::RefMaker refs(Root());
	for (const Case& test : cases) {
		// Filled beforehand so that a failed lookup which wrote to the ref would show: on error
		// the caller's ref must stay as it was.
		entry_ref ref("untouched", "ref");
		std::string error;
		EXPECT_NE(refs.RefFor(test.path, &ref, &error), B_OK);
		EXPECT_EQ(error, test.error);
		EXPECT_EQ(ref, entry_ref("untouched", "ref"));
	}
	// The root seen from itself, and a link to it, which names itself.
	entry_ref ref;
	std::string error;
	EXPECT_NE(host::RefMaker("/").RefFor(".", &ref, &error), B_OK);
	EXPECT_EQ(error, "'.': the root folder cannot be selected");
	// The last leaf is not followed, so this link is an ordinary entry of its folder although its
	// target is refused.
	ASSERT_EQ(symlink("/", (fRoot / "link-to-root").c_str()), 0);
	EXPECT_EQ(refs.RefFor("link-to-root", &ref, &error), B_OK) << error;
	EXPECT_EQ(ref, Ref(Root(), "link-to-root"));
}

TEST_F(Selection, FolderRefsFollowLinksAndMustBeFolders)
{
	host::RefMaker refs(Root());
	entry_ref ref;
	std::string error;
	// Here the last leaf is followed too: RefFor gives "link-to-sub" for the same path,
	// FolderRefFor gives "sub".
	EXPECT_EQ(refs.FolderRefFor("link-to-sub", &ref, &error), B_OK) << error;
	EXPECT_EQ(ref, Ref(Root(), "sub"));
	EXPECT_EQ(refs.FolderRefFor("/", &ref, &error), B_OK);
	// The root folder does have a folder ref, written with an empty leaf.
	EXPECT_EQ(ref, Ref("/", ""));
	EXPECT_NE(refs.FolderRefFor("a.txt", &ref, &error), B_OK);
	EXPECT_EQ(error, "'a.txt': Not a directory");
	EXPECT_NE(refs.FolderRefFor("dangling", &ref, &error), B_OK);
	EXPECT_EQ(error, "'dangling': No such file or directory");
}

TEST_F(Selection, PathsAndFoldersOfRefs)
{
	// An empty leaf stands for the folder itself, and joining to "/" must not double the slash.
	EXPECT_EQ(host::PathOf(Ref("/", "")), "/");
	EXPECT_EQ(host::PathOf(Ref("/", "etc")), "/etc");
	EXPECT_EQ(host::PathOf(Ref("/home/u", "a b")), "/home/u/a b");
	EXPECT_EQ(host::FolderOf(Ref("/home/u", "a")), Ref("/home", "u"));
	EXPECT_EQ(host::FolderOf(Ref("/home", "u")), Ref("/", "home"));
	EXPECT_EQ(host::FolderOf(Ref("/", "etc")), Ref("/", ""));
	// A relative path is joined to the working folder; an absolute one ignores it.
	EXPECT_EQ(host::RefMaker("/").AbsolutePath("etc"), "/etc");
	EXPECT_EQ(host::RefMaker("/home").AbsolutePath("/etc"), "/etc");
}
