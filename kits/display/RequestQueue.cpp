#include "RequestQueue.h"

#include <QCoreApplication>
#include <QEvent>

namespace display {

namespace {

const QEvent::Type kCloseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}	// namespace

bool RequestQueue::Push(Request request)
{
	std::lock_guard guard(fLock);
	if (fClosed)
		return false;
	bool wake = fPending.empty();
	fPending.push_back(std::move(request));
	// Posted under the lock: the queue cannot be closed and destroyed while
	// the wake-up is on its way.
	if (wake)
		QMetaObject::invokeMethod(this, &RequestQueue::Drain, Qt::QueuedConnection);
	return true;
}

void RequestQueue::Close()
{
	std::lock_guard guard(fLock);
	fClosed = true;
}

void RequestQueue::CloseAndThen(std::function<void()> last)
{
	std::lock_guard guard(fLock);
	fClosed = true;
	fLast = std::move(last);
	QCoreApplication::postEvent(this, new QEvent(kCloseEvent), Qt::HighEventPriority);
}

bool RequestQueue::event(QEvent* event)
{
	if (event->type() != kCloseEvent)
		return QObject::event(event);
	Drain();
	Request last;
	{
		std::lock_guard guard(fLock);
		last = std::move(fLast);
	}
	if (last)
		last();
	return true;
}

void RequestQueue::Drain()
{
	for (;;) {
		Request next;
		{
			std::lock_guard guard(fLock);
			if (fPending.empty())
				return;
			next = std::move(fPending.front());
			fPending.pop_front();
		}
		next();
	}
}

}	// namespace display
