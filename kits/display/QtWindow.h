// A top-level window whose content area mirrors a WindowState, with its
// views as child widgets at their frames. Reports the close box and the
// user's resizing to the window's looper. Display thread only.
#pragma once

#include <QWidget>

#include <map>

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

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;

private:
	void ApplyResizability();

	WindowState fState;			// as last requested
	QSize fExpectedSize;		// what the kits asked for or were told of
	BMessenger fEvents;
	bool fGoing = false;
	std::map<ObjectId, QtView*> fViews;	// widgets owned by their Qt parents
};

}	// namespace display
