// What every view's widget shares: it mirrors a ViewState and reports what
// the user did to it through its window. Display thread only.
#pragma once

#include "Display.h"

class BMessage;
class QColor;
class QPalette;
class QWidget;

namespace display {

class QtWindow;

class QtView {
public:
	QtView(QtWindow& window, ObjectId id);
	QtView(const QtView&) = delete;
	QtView& operator=(const QtView&) = delete;
	virtual ~QtView();

	ObjectId Id() const { return fId; }
	virtual QWidget* Widget() = 0;

	// Mirrors the state: name, frame, enabled, view colour, and whatever
	// the kind adds. Nothing set here is reported back as a user event.
	virtual void Apply(const ViewState& state);

protected:
	// Posts a user event about this view to the window's looper, with "view".
	void Post(BMessage& event) const;

private:
	QtWindow& fWindow;
	ObjectId fId;
};

// The desktop's palette for a view filled with ground, and for what lies
// on it: every text contrasts with its own ground by 4.5:1 or more,
// whatever the desktop's colours (a light text would vanish on the fixed
// light grey of the script window).
QPalette ReadableOn(const QPalette& desktop, const QColor& ground);

// The widget for the state's kind, made as the last child of parent.
QtView* MakeQtView(QtWindow& window, const ViewState& state, QWidget* parent);

}	// namespace display
