// Entry ref fields keep each folder path once and the leaves end to end;
// these cases check that every ref still comes back whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EntryRef.h"
#include "Message.h"

static void PrintTo(const entry_ref& ref, std::ostream* out)
{
	*out << "{\"" << ref.directory << "\", \"" << ref.name << "\"}";
}

namespace {

BMessage MessageWith(const std::vector<entry_ref>& refs)
{
	BMessage message('refs');
	for (const entry_ref& ref : refs)
		EXPECT_EQ(message.AddRef("refs", &ref), B_OK);
	return message;
}

// Read by index from 0 to the first failure, as the writer reads them.
std::vector<entry_ref> RefsOf(const BMessage& message)
{
	std::vector<entry_ref> refs;
	entry_ref ref;
	for (int32 index = 0; message.FindRef("refs", index, &ref) == B_OK; index++)
		refs.push_back(ref);
	return refs;
}

entry_ref Ref(std::string folder, std::string name)
{
	entry_ref ref;
	ref.directory = std::move(folder);
	ref.name = std::move(name);
	return ref;
}

// A name whose every byte depends on its place, so a leaf read from the
// wrong offset or cut at a chunk's end shows.
std::string PatternName(size_t length, size_t seed)
{
	std::string name(length, ' ');
	for (size_t i = 0; i < length; i++)
		name[i] = static_cast<char>('a' + (i * 7 + seed * 13) % 26);
	return name;
}

TEST(MessageRefs, ComeBackWholeWhateverTheirFolders)
{
	const std::vector<entry_ref> refs = {
		Ref("/a", "x"),
		Ref("/ab", "y"),			// its folder begins with the one before
		Ref("/a/b", "z"),
		Ref("/a", "w"),				// back to a folder seen before
		Ref("/a", "x"),				// the same ref twice
		Ref("/a", ""),				// empty name
		Ref("/", "etc"),
		Ref("/", ""),				// the root
		Ref("", ""),				// as default-constructed
		Ref("", "loose"),
		Ref("/a", std::string("nul\0inside", 10)),
		Ref("/a/", "slash"),		// kept as given, not normalised into /a
		Ref("/home/u/a b", "it's"),
		Ref("/a", ""),
	};
	const BMessage message = MessageWith(refs);
	EXPECT_EQ(RefsOf(message), refs);

	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("refs", &type, &count), B_OK);
	EXPECT_EQ(type, B_REF_TYPE);
	EXPECT_EQ(count, static_cast<int32>(refs.size()));

	entry_ref first;
	EXPECT_EQ(message.FindRef("refs", &first), B_OK);
	EXPECT_EQ(first, refs[0]);
	// Random access gives the same as reading in order.
	for (size_t index = refs.size(); index-- > 0;) {
		entry_ref ref = Ref("/stale", "value");
		EXPECT_EQ(message.FindRef("refs", static_cast<int32>(index), &ref), B_OK);
		EXPECT_EQ(ref, refs[index]) << "index " << index;
	}
}

TEST(MessageRefs, ManyFoldersInterleaved)
{
	// Enough folders that the lookup of a known folder grows several times,
	// each met again after others, in runs of one to three refs.
	std::vector<entry_ref> refs;
	for (size_t i = 0; refs.size() < 4000; i++) {
		const std::string folder = "/data/" + std::to_string((i * 389) % 701);
		for (size_t repeat = 0; repeat <= i % 3; repeat++)
			refs.push_back(Ref(folder, "f" + std::to_string(refs.size())));
	}
	const BMessage message = MessageWith(refs);
	EXPECT_EQ(RefsOf(message), refs);
	for (size_t index : {size_t{3999}, size_t{0}, size_t{2500}, size_t{1}, size_t{1234}}) {
		entry_ref ref;
		ASSERT_EQ(message.FindRef("refs", static_cast<int32>(index), &ref), B_OK);
		EXPECT_EQ(ref, refs[index]) << "index " << index;
	}
}

TEST(MessageRefs, LongLeavesAcrossTheStorageChunks)
{
	// Lengths around the 64 KiB chunk of the leaves' storage, and many
	// middling names so the text crosses chunk ends at varying offsets.
	std::vector<entry_ref> refs;
	size_t seed = 0;
	for (size_t length : {size_t{65535}, size_t{1}, size_t{0}, size_t{65536}, size_t{65537}, size_t{200000}})
		refs.push_back(Ref("/long", PatternName(length, seed++)));
	for (size_t i = 0; i < 300; i++)
		refs.push_back(Ref(i % 2 == 0 ? "/long" : "/other", PatternName(1000 + i % 17, seed++)));
	refs.push_back(Ref("/long", PatternName(3 * 65536, seed++)));

	const BMessage message = MessageWith(refs);
	const std::vector<entry_ref> back = RefsOf(message);
	ASSERT_EQ(back.size(), refs.size());
	for (size_t i = 0; i < refs.size(); i++) {
		EXPECT_EQ(back[i].directory, refs[i].directory) << "index " << i;
		EXPECT_TRUE(back[i].name == refs[i].name) << "index " << i << ", length " << refs[i].name.size();
	}
}

TEST(MessageRefs, CopiesAreIndependent)
{
	const std::vector<entry_ref> before = {Ref("/a", "one"), Ref("/b", "two"), Ref("/a", "three")};
	BMessage original = MessageWith(before);
	BMessage copy(original);
	BMessage assigned('othr');
	assigned.AddRef("refs", &before[0]);
	assigned = original;
	EXPECT_EQ(RefsOf(copy), before);
	EXPECT_EQ(RefsOf(assigned), before);

	// The copy goes on in the last folder, in a new one, and past the end
	// of a chunk; the original keeps its three.
	std::vector<entry_ref> grown = before;
	grown.push_back(Ref("/a", "four"));
	grown.push_back(Ref("/c", "five"));
	grown.push_back(Ref("/b", PatternName(70000, 1)));
	grown.push_back(Ref("/b", "six"));
	for (size_t i = before.size(); i < grown.size(); i++)
		ASSERT_EQ(copy.AddRef("refs", &grown[i]), B_OK);
	EXPECT_EQ(RefsOf(copy), grown);
	EXPECT_EQ(RefsOf(original), before);

	const entry_ref extra = Ref("/d", "seven");
	original.AddRef("refs", &extra);
	EXPECT_EQ(RefsOf(copy), grown);
	EXPECT_EQ(RefsOf(assigned), before);

	BMessage moved(std::move(copy));
	EXPECT_EQ(RefsOf(moved), grown);
}

TEST(MessageRefs, FieldRulesHoldForRefs)
{
	const entry_ref ref = Ref("/a", "x");
	BMessage message;
	EXPECT_EQ(message.AddRef("refs", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef(nullptr, &ref), B_BAD_VALUE);
	EXPECT_FALSE(message.HasRef("refs"));
	ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
	ASSERT_EQ(message.AddString("name", "script.sh"), B_OK);
	EXPECT_EQ(message.AddRef("name", &ref), B_BAD_TYPE);
	EXPECT_EQ(message.AddString("refs", "text"), B_BAD_TYPE);

	struct Case {
		const char* field;
		int32 index;
		status_t status;
	};
	const Case cases[] = {
		{"refs", 0, B_OK},
		{"refs", 1, B_BAD_INDEX},
		{"refs", -1, B_BAD_INDEX},
		{"none", 0, B_NAME_NOT_FOUND},
		{nullptr, 0, B_NAME_NOT_FOUND},
		{"name", 0, B_BAD_TYPE},
	};
	for (const Case& c : cases) {
		const entry_ref untouched = Ref("/kept", "as is");
		entry_ref found = untouched;
		EXPECT_EQ(message.FindRef(c.field, c.index, &found), c.status) << (c.field ? c.field : "null");
		EXPECT_EQ(found, c.status == B_OK ? ref : untouched) << (c.field ? c.field : "null");
		EXPECT_EQ(message.HasRef(c.field, c.index), c.status == B_OK);
	}
	const char* text = nullptr;
	EXPECT_EQ(message.FindString("refs", &text), B_BAD_TYPE);
	EXPECT_EQ(message.FindRef("refs", 0, nullptr), B_OK);

	// Two ref fields keep their refs apart; a removed field starts afresh.
	const entry_ref folder = Ref("/", "a");
	ASSERT_EQ(message.AddRef("directory", &folder), B_OK);
	EXPECT_EQ(RefsOf(message), std::vector<entry_ref>{ref});
	EXPECT_EQ(message.CountNames(B_REF_TYPE), 2);
	ASSERT_EQ(message.RemoveName("refs"), B_OK);
	EXPECT_FALSE(message.HasRef("refs"));
	const entry_ref other = Ref("/b", "y");
	ASSERT_EQ(message.AddRef("refs", &other), B_OK);
	EXPECT_EQ(RefsOf(message), std::vector<entry_ref>{other});
	entry_ref stillThere;
	EXPECT_EQ(message.FindRef("directory", &stillThere), B_OK);
	EXPECT_EQ(stillThere, folder);

	ASSERT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_TRUE(RefsOf(message).empty());
}

// Raw bytes come back as given, zero bytes included, under their own type
// only; the types with calls of their own are not taken as raw bytes.
TEST(MessageData, BytesComeBackWholeUnderTheirType)
{
	BMessage message;
	const std::string bytes("a\0b\xff", 4);
	ASSERT_EQ(message.AddData("blob", B_RAW_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
	ASSERT_EQ(message.AddData("blob", B_RAW_TYPE, nullptr, 0), B_OK);
	const void* data = nullptr;
	ssize_t size = -1;
	ASSERT_EQ(message.FindData("blob", B_RAW_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), bytes);
	ASSERT_EQ(message.FindData("blob", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(message.FindData("blob", B_RAW_TYPE, 2, &data, &size), B_BAD_INDEX);
	EXPECT_EQ(message.FindData("blob", 'MINE', 0, &data, &size), B_BAD_TYPE);
	EXPECT_EQ(message.FindData("none", B_RAW_TYPE, 0, &data, &size), B_NAME_NOT_FOUND);
	const char* text = nullptr;
	EXPECT_EQ(message.FindString("blob", &text), B_BAD_TYPE);

	EXPECT_EQ(message.AddData("blob", B_RAW_TYPE, nullptr, 3), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("blob", B_RAW_TYPE, bytes.data(), -1), B_BAD_VALUE);
	for (type_code own : {B_BOOL_TYPE, B_INT32_TYPE, B_INT64_TYPE, B_FLOAT_TYPE, B_STRING_TYPE, B_REF_TYPE,
			 B_POINTER_TYPE}) {
		EXPECT_EQ(message.AddData("own", own, bytes.data(), 4), B_BAD_TYPE) << own;
		EXPECT_EQ(message.FindData("blob", own, 0, &data, &size), B_BAD_TYPE) << own;
	}
	EXPECT_FALSE(message.HasString("own"));
	// A copy holds its own bytes.
	BMessage copy = message;
	message.MakeEmpty();
	ASSERT_EQ(copy.FindData("blob", B_RAW_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), bytes);
}

}	// namespace
