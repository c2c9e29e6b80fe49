// A push button; reports each click. Space presses it when it has the
// focus, and so do Return and Enter, though it is never a default button.
#pragma once

#include <QPushButton>

#include "QtView.h"

namespace display {

class QtButton : public QPushButton, public QtView {
	Q_OBJECT

public:
	QtButton(QtWindow& window, ObjectId id, QWidget* parent);

	QWidget* Widget() override { return this; }
	void Apply(const ViewState& state) override;

protected:
	void keyPressEvent(QKeyEvent* event) override;
};

}	// namespace display
