// A push button; reports each click.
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
};

}	// namespace display
