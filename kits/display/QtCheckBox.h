// A check box; reports each change the user makes.
#pragma once

#include <QCheckBox>

#include "QtView.h"

namespace display {

class QtCheckBox : public QCheckBox, public QtView {
	Q_OBJECT

public:
	QtCheckBox(QtWindow& window, ObjectId id, QWidget* parent);

	QWidget* Widget() override { return this; }
	void Apply(const ViewState& state) override;
};

}	// namespace display
