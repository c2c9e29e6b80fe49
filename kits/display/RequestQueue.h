// Requests for the display thread, in the order they were made. Push() may
// be called from any thread; the display thread is woken once per batch:
// a wake-up is posted only when the queue goes from empty to non-empty.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace display {

class RequestQueue : public QObject {
	Q_OBJECT

public:
	using Request = std::function<void()>;

	RequestQueue() = default;	// on the display thread

	// Any thread. False, and the request dropped, once the queue is closed.
	bool Push(Request request);
	// Any thread. Every later request is dropped; those already queued still run.
	void Close();
	// Any thread. Closes the queue; then, on the display thread and ahead
	// of every event Qt itself has posted meanwhile, runs the requests
	// already queued and last. A file dialog showing a huge folder posts
	// the model's updates by the thousand: an end queued behind them
	// would wait for all of them.
	void CloseAndThen(std::function<void()> last);

protected:
	bool event(QEvent* event) override;

private:
	// Display thread. Takes one request at a time, so that a request that
	// spins a nested event loop still sees later ones run in order.
	void Drain();

	std::mutex fLock;
	std::deque<Request> fPending;
	bool fClosed = false;
	Request fLast;
};

}	// namespace display
