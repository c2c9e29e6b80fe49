// A framed group. A label, when there is one, sits on the top edge of the
// frame and interrupts it; the child views lie in the box's coordinates.
#pragma once

#include <QFrame>

#include "QtView.h"

class QLabel;

namespace display {

class QtBox : public QFrame, public QtView {
	Q_OBJECT

public:
	QtBox(QtWindow& window, ObjectId id, QWidget* parent);

	QWidget* Widget() override { return this; }
	void Apply(const ViewState& state) override;

private:
	void PlaceLabel();

	QLabel* fLabel;
};

}	// namespace display
