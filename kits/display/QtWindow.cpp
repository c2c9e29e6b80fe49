#include "QtWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QResizeEvent>

#include <chrono>
#include <vector>

#include "Message.h"
#include "QtConversions.h"
#include "QtView.h"

namespace display {

namespace {

// The frame moved, as little as it takes, into the available area of the
// screen it is on (or the primary one), keeping its size; where it is too
// big, its top left corner is the area's. A frame that fits stays as it is.
QRect FittedToScreen(QRect frame)
{
	QScreen* screen = QGuiApplication::screenAt(frame.center());
	if (screen == nullptr)
		screen = QGuiApplication::primaryScreen();
	if (screen == nullptr)
		return frame;
	QRect area = screen->availableGeometry();
	if (area.isEmpty())
		return frame;
	if (frame.right() > area.right())
		frame.moveRight(area.right());
	if (frame.bottom() > area.bottom())
		frame.moveBottom(area.bottom());
	if (frame.left() < area.left())
		frame.moveLeft(area.left());
	if (frame.top() < area.top())
		frame.moveTop(area.top());
	return frame;
}

// What a screen reader is told a window and a box are: a frame, titled
// as the window is, and a group. Qt would call both mere fillers.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object)
{
	if (!object->isWidgetType())
		return nullptr;
	auto* widget = static_cast<QWidget*>(object);
	if (className == QLatin1String("display::QtWindow"))
		return new QAccessibleWidget(widget, QAccessible::Window);
	if (className == QLatin1String("display::QtBox"))
		return new QAccessibleWidget(widget, QAccessible::Grouping);
	return nullptr;
}

}	// namespace

QtWindow::QtWindow(const WindowState& state, const BMessenger& events)
	:
	QWidget(nullptr, Qt::Window),
	fState(state),
	fEvents(events)
{
	static bool sAccessibleWindows = [] {
		QAccessible::installFactory(AccessibleFor);
		return true;
	}();
	(void)sAccessibleWindows;
	setWindowTitle(ToQString(state.title));
	// The kits' frames are laid out for a small font, about 11 pixels high;
	// the desktop's larger default would overflow them.
	QFont small = font();
	small.setPixelSize(11);
	setFont(small);
	QRect frame = ToQRect(state.frame);
	fExpectedSize = frame.size();
	// The kits keep their frame; only where the window shows it is fitted,
	// so that no button lies off the screen.
	setGeometry(FittedToScreen(frame));
	ApplyResizability();
	// Ctrl+W is the desktop's key for closing a window: it asks as the
	// close box does.
	auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
	close->setContext(Qt::WindowShortcut);
	connect(close, &QShortcut::activated, this, [this] {
		BMessage request(DISPLAY_CLOSE_REQUESTED);
		PostEvent(request);
	});
	fBusyTimer.setSingleShot(true);
	connect(&fBusyTimer, &QTimer::timeout, this, &QtWindow::LookAtHandling);
}

QtWindow::~QtWindow()
{
	fGoing = true;
	hide();
	// Children go while this object is still whole, so that anything they
	// do on their way out meets a window that posts nothing.
	for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
		delete child;
}

void QtWindow::Update(const WindowState& state)
{
	setWindowTitle(ToQString(state.title));
	QRect frame = ToQRect(state.frame);
	QRect last = ToQRect(fState.frame);
	fState = state;
	fExpectedSize = frame.size();
	// Limits that still hold the old size would resize the window at once,
	// and that step would pass for the user's; they follow the new frame.
	setMinimumSize(0, 0);
	setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
	// Only what the kits changed is applied, so that a window the user has
	// moved is not moved back when the kits answer a resize. (move() would
	// place the window manager's frame, not the content.)
	QRect target = geometry();
	if (frame.topLeft() != last.topLeft())
		target.moveTopLeft(frame.topLeft());
	target.setSize(frame.size());
	if (frame.topLeft() != last.topLeft())
		target = FittedToScreen(target);
	if (target != geometry())
		setGeometry(target);
	ApplyResizability();
}

void QtWindow::ApplyResizability()
{
	bool fixedWidth = (fState.flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0;
	bool fixedHeight = (fState.flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0;
	setMinimumSize(fixedWidth ? fExpectedSize.width() : 0, fixedHeight ? fExpectedSize.height() : 0);
	setMaximumSize(fixedWidth ? fExpectedSize.width() : QWIDGETSIZE_MAX,
		fixedHeight ? fExpectedSize.height() : QWIDGETSIZE_MAX);
}

void QtWindow::SetView(const ViewState& state)
{
	auto known = fViews.find(state.id);
	if (known != fViews.end()) {
		known->second->Apply(state);
		if (fBusy)
			CoverWithBusyCursor(known->second->Widget());
		return;
	}
	QWidget* parent = this;
	if (state.parent != 0) {
		auto parentView = fViews.find(state.parent);
		if (parentView == fViews.end())
			return;
		parent = parentView->second->Widget();
	}
	QtView* view = MakeQtView(*this, state, parent);
	fViews[state.id] = view;
	view->Apply(state);
	view->Widget()->show();
	if (fBusy)
		CoverWithBusyCursor(view->Widget());
}

void QtWindow::RemoveView(ObjectId id)
{
	auto found = fViews.find(id);
	if (found == fViews.end())
		return;
	QWidget* widget = found->second->Widget();
	for (auto it = fViews.begin(); it != fViews.end();) {
		if (widget->isAncestorOf(it->second->Widget()) || it->second->Widget() == widget)
			it = fViews.erase(it);
		else
			++it;
	}
	delete widget;
}

void QtWindow::PostEvent(const BMessage& event) const
{
	if (!fGoing)
		fEvents.SendMessage(&event);
}

void QtWindow::WatchHandling(const std::shared_ptr<HandlingClock>& clock)
{
	fClock = clock;
	LookAtHandling();
}

void QtWindow::LookAtHandling()
{
	using Clock = HandlingClock::Clock;
	if (fClock == nullptr)
		return;
	for (;;) {
		Clock::time_point started = fClock->Started();
		if (fBusy && started != fBusySince)
			ShowBusy(false);
		// The end of the handling shown as busy asks the display to look.
		if (fBusy)
			return;
		if (started == Clock::time_point()) {
			fBusyTimer.stop();
			if (fClock->StopWatching())
				return;
			continue;
		}
		Clock::duration waited = Clock::now() - started;
		if (waited < kBusyAfter) {
			auto left = std::chrono::ceil<std::chrono::milliseconds>(kBusyAfter - waited);
			fBusyTimer.start(left);
			return;
		}
		fBusySince = started;
		ShowBusy(true);
		if (fClock->BusyShown(started))
			return;
	}
}

void QtWindow::ShowBusy(bool busy)
{
	fBusy = busy;
	if (busy) {
		CoverWithBusyCursor(this);
		return;
	}
	fClock->NormalShown();
	unsetCursor();
	for (auto& [widget, cursor] : fOwnCursors) {
		if (widget != nullptr)
			widget->setCursor(cursor);
	}
	fOwnCursors.clear();
}

void QtWindow::CoverWithBusyCursor(QWidget* widget)
{
	if (widget == this)
		setCursor(Qt::WaitCursor);
	// Widgets with a cursor of their own, such as a text field's I-beam,
	// would show it through the window's.
	auto cover = [this](QWidget* covered) {
		if (covered->testAttribute(Qt::WA_SetCursor) && covered->cursor().shape() != Qt::WaitCursor) {
			fOwnCursors.emplace_back(covered, covered->cursor());
			covered->setCursor(Qt::WaitCursor);
		}
	};
	if (widget != this)
		cover(widget);
	for (QWidget* child : widget->findChildren<QWidget*>())
		cover(child);
}

void QtWindow::closeEvent(QCloseEvent* event)
{
	// The kits decide; if the window is to go, they destroy it.
	event->ignore();
	BMessage request(DISPLAY_CLOSE_REQUESTED);
	PostEvent(request);
}

void QtWindow::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	if (event->size() == fExpectedSize)
		return;
	fExpectedSize = event->size();
	BMessage resized(DISPLAY_RESIZED);
	resized.AddFloat("width", static_cast<float>(event->size().width() - 1));
	resized.AddFloat("height", static_cast<float>(event->size().height() - 1));
	PostEvent(resized);
}

}	// namespace display
