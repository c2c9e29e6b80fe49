// A view that only fills its frame with its view colour.
#pragma once

#include <QWidget>

#include "QtView.h"

namespace display {

class QtPlainView : public QWidget, public QtView {
	Q_OBJECT

public:
	QtPlainView(QtWindow& window, ObjectId id, QWidget* parent);

	QWidget* Widget() override { return this; }
};

}	// namespace display
