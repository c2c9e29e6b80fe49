// What every view's widget shares: it mirrors a ViewState and reports what
// the user did to it through its window. Display thread only.
#pragma once

#include "Display.h"

class BMessage;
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

// The widget for the state's kind, made as the last child of parent.
QtView* MakeQtView(QtWindow& window, const ViewState& state, QWidget* parent);

}	// namespace display
