// Requests from several threads run on the display thread, each thread's
// in the order it made them.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "QtDisplay.h"
#include "QtDisplayTestSupport.h"

namespace {

using QtDisplayRequests = DisplayTest;

TEST_F(QtDisplayRequests, RunOnTheDisplayThreadInOrder)
{
	auto* qt = dynamic_cast<display::QtDisplay*>(&display::Get());
	ASSERT_NE(qt, nullptr);
	constexpr int kThreads = 4, kEach = 2000;
	// Touched on the display thread only.
	static std::vector<std::vector<int>> sSeen(kThreads);
	static bool sAllOnDisplayThread = true;

	std::vector<std::thread> posters;
	for (int thread = 0; thread < kThreads; thread++) {
		posters.emplace_back([qt, thread] {
			for (int i = 0; i < kEach; i++) {
				qt->Post([qt, thread, i] {
					sAllOnDisplayThread = sAllOnDisplayThread && qt->IsDisplayThread();
					sSeen[thread].push_back(i);
				});
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	auto seen = std::make_shared<std::promise<std::vector<std::vector<int>>>>();
	std::future<std::vector<std::vector<int>>> result = seen->get_future();
	qt->Post([seen] { seen->set_value(sSeen); });
	ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);

	std::vector<int> inOrder(kEach);
	for (int i = 0; i < kEach; i++)
		inOrder[i] = i;
	for (const std::vector<int>& one : result.get())
		EXPECT_EQ(one, inOrder);
	EXPECT_TRUE(sAllOnDisplayThread);
	EXPECT_FALSE(qt->IsDisplayThread());
}

}	// namespace
