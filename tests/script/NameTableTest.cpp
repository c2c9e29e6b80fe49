#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NameTable.h"

using storage::NameTable;

namespace {

struct SameHashForAll {
	uint64_t operator()(std::string_view) const { return 0x1234567800000042ull; }
};

// Puts every name in, with its index as id, and finds each again.
template<typename Hash>
void PutInAndFindEach(NameTable<Hash>& table, const std::vector<std::string>& names)
{
	const auto nameOf = [&](uint32_t id) { return std::string_view(names[id]); };
	table.Reset(names.size());
	for (uint32_t id = 0; id < names.size(); id++)
		ASSERT_TRUE(table.Insert(table.HashOf(names[id]), names[id], id, nameOf)) << names[id];
	for (uint32_t id = 0; id < names.size(); id++) {
		uint32_t found = 0xFFFFFFFF;
		EXPECT_TRUE(table.Find(table.HashOf(names[id]), names[id], &found, nameOf)) << names[id];
		EXPECT_EQ(found, id);
	}
}

TEST(NameTableTest, NamesOfOneHashAreToldApartByTheirText)
{
	const std::vector<std::string> names = {"a", "b", "ab", "a\n", std::string("a\0", 2)};
	const auto nameOf = [&](uint32_t id) { return std::string_view(names[id]); };
	NameTable<SameHashForAll> table;
	PutInAndFindEach(table, names);
	// The same text again is refused; a text not put in is not found.
	EXPECT_FALSE(table.Insert(table.HashOf("ab"), "ab", 7, nameOf));
	uint32_t found = 99;
	EXPECT_FALSE(table.Find(table.HashOf("c"), "c", &found, nameOf));
	EXPECT_EQ(found, 99u);

	// Names made to collide cost a bounded probe: those past it are left
	// out, to be looked at another way, and never found in place of another.
	std::vector<std::string> many;
	for (size_t i = 0; i < NameTable<>::kMaxProbe + 20; i++)
		many.push_back("n" + std::to_string(i));
	const auto manyOf = [&](uint32_t id) { return std::string_view(many[id]); };
	table.Reset(many.size() * 2);
	size_t inserted = 0;
	for (uint32_t id = 0; id < many.size(); id++)
		inserted += table.Insert(0, many[id], id, manyOf) ? 1 : 0;
	EXPECT_EQ(inserted, NameTable<>::kMaxProbe);
	for (uint32_t id = 0; id < many.size(); id++) {
		found = 99;
		const bool in = table.Find(0, many[id], &found, manyOf);
		EXPECT_EQ(in, id < NameTable<>::kMaxProbe) << id;
		EXPECT_EQ(found, in ? id : 99u);
	}
}

TEST(NameTableTest, ManyNamesAllFoundWithTheirIds)
{
	std::vector<std::string> names;
	for (int i = 0; i < 20000; i++)
		names.push_back("IMG_" + std::to_string(i) + (i % 3 ? ".jpg" : " copy.JPG"));
	NameTable<> table;
	PutInAndFindEach(table, names);
	const auto nameOf = [&](uint32_t id) { return std::string_view(names[id]); };
	uint32_t found = 0;
	EXPECT_FALSE(table.Find(table.HashOf("IMG_20000.jpg"), "IMG_20000.jpg", &found, nameOf));
}

}	// namespace
