// Every committed fuzz seed and every input the fuzzer once found goes
// through the same checks as under libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ExpansionCheck.h"

namespace {

TEST(CorpusReplayTest, EveryInputPassesTheChecks)
{
	const std::filesystem::path corpus = std::filesystem::path(KALTRO_FUZZ_CORPUS) / "expansion";
	size_t inputs = 0;
	for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
		std::ifstream file(entry.path(), std::ios::binary);
		const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		EXPECT_EQ(fuzzing::CheckInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), "")
			<< entry.path().filename();
		inputs++;
	}
	EXPECT_GE(inputs, 10u);
}

}	// namespace
