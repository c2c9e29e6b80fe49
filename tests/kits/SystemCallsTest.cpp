#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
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

std::atomic<int> sSignals{0};
void CountSignal(int) { sSignals++; }

// A signal whose handler does not ask for restarting cuts a blocking read
// short with EINTR; Read reads on and gives what comes afterwards.
TEST(SystemCalls, ReadGoesOnAfterASignalCutsItShort)
{
	struct sigaction counting{};
	counting.sa_handler = CountSignal;
	sigemptyset(&counting.sa_mask);
	struct sigaction before;
	ASSERT_EQ(sigaction(SIGUSR1, &counting, &before), 0);
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	pthread_t reader = pthread_self();
	std::thread interrupter([&] {
		// Again and again, until one of them finds the reader blocked; then
		// the byte it waits for.
		for (int i = 0; i < 200 && sSignals.load() < 5; i++) {
			pthread_kill(reader, SIGUSR1);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		(void)!write(ends[1], "x", 1);
	});
	char got = 0;
	ssize_t count = sys::Read(ends[0], &got, 1);
	interrupter.join();
	sigaction(SIGUSR1, &before, nullptr);
	close(ends[0]);
	close(ends[1]);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(got, 'x');
	EXPECT_GE(sSignals.load(), 5);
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
