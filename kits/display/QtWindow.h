// A top-level window whose content area mirrors a WindowState, with its
// views as child widgets at their frames. Reports the close box and the
// user's resizing to the window's looper, and shows the busy cursor while
// the looper has been handling one message for kBusyAfter. Display thread
// only.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Display.h"

namespace display {

class QtView;

class QtWindow : public QWidget {
	Q_OBJECT

public:
	QtWindow(const WindowState& state, const BMessenger& events);
	~QtWindow() override;

	ObjectId Id() const { return fState.id; }

	void Update(const WindowState& state);
	// Makes the view on first sight of its id, updates it afterwards. A
	// view whose parent is unknown is ignored.
	void SetView(const ViewState& state);
	void RemoveView(ObjectId view);	// with its children

	// Posts a user event to the window's looper, unless the window is going.
	void PostEvent(const BMessage& event) const;

	// Watches the looper's clock until it finds the looper idle.
	void WatchHandling(const std::shared_ptr<HandlingClock>& clock);

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;

private:
	void ApplyResizability();
	void LookAtHandling();
	void ShowBusy(bool busy);
	void CoverWithBusyCursor(QWidget* widget);

	WindowState fState;			// as last requested
	QSize fExpectedSize;		// what the kits asked for or were told of
	BMessenger fEvents;
	bool fGoing = false;
	std::map<ObjectId, QtView*> fViews;	// widgets owned by their Qt parents

	std::shared_ptr<HandlingClock> fClock;
	QTimer fBusyTimer;				// when the current handling reaches kBusyAfter
	bool fBusy = false;
	HandlingClock::Clock::time_point fBusySince;	// the handling shown as busy
	// Widgets with a cursor of their own, and that cursor, while busy.
	std::vector<std::pair<QPointer<QWidget>, QCursor>> fOwnCursors;
};

}	// namespace display
