#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "SystemCalls.h"

namespace {

// A pipe takes a large block in parts; every byte arrives, in order.
TEST(SystemCalls, WriteAllGoesOnUntilEveryByteIsWritten)
{
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	std::string sent(1 << 20, '\0');
	for (size_t i = 0; i < sent.size(); i++)
		sent[i] = static_cast<char>(i * 7);
	std::string received;
	std::thread reader([&] {
		char buffer[4096];
		ssize_t got;
		while ((got = sys::Read(ends[0], buffer, sizeof buffer)) > 0)
			received.append(buffer, static_cast<size_t>(got));
	});
	bool wrote = sys::WriteAll(ends[1], sent.data(), sent.size());
	close(ends[1]);
	reader.join();
	close(ends[0]);
	EXPECT_TRUE(wrote);
	EXPECT_EQ(received, sent);
}

// A failure is reported with its own errno, which the cleanup keeps.
TEST(SystemCalls, AFailedWriteKeepsItsErrnoThroughTheClose)
{
	int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
	ASSERT_GE(full, 0);
	errno = 0;
	EXPECT_FALSE(sys::WriteAll(full, "x", 1));
	sys::CloseKeepingErrno(full);
	EXPECT_EQ(errno, ENOSPC);
	// The descriptor is closed: a second close fails.
	EXPECT_EQ(close(full), -1);
}

}	// namespace
