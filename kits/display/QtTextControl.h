// A label and a one-line field side by side: the label takes the space
// left of the divider, the field the rest. Reports each edit, Enter, and
// the field gaining or losing the focus within its window.
#pragma once

#include <QWidget>

#include "QtView.h"

class QLabel;
class QLineEdit;

namespace display {

class QtTextControl : public QWidget, public QtView {
	Q_OBJECT

public:
	QtTextControl(QtWindow& window, ObjectId id, QWidget* parent);
	~QtTextControl() override;

	QWidget* Widget() override { return this; }
	void Apply(const ViewState& state) override;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void ReportFocus(bool focused);

	QLabel* fLabel;
	QLineEdit* fField;
	bool fFocusReported = false;
};

}	// namespace display
