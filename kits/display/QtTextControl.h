// A label and a one-line field side by side: the label takes the space
// left of the divider, the field the rest. Reports each edit, Enter, and
// the field gaining or losing the focus within its window. Offers the
// state's suggestions: Up steps back through them, Down steps forward
// again or, from the user's own text, opens the list of them all; typing
// lists those that begin with the text. Any text the field comes to show
// but the kits' own is reported as an edit.
#pragma once

#include <QStringList>
#include <QWidget>

#include "QtView.h"

class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;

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
	// Up (-1) or Down (+1) through the suggestions; false when there is
	// nothing to step to.
	bool Step(int direction);

	QLabel* fLabel;
	QLineEdit* fField;
	QStringList fSuggestions;
	QCompleter* fCompleter = nullptr;
	QStringListModel* fSuggestionModel = nullptr;
	bool fFocusReported = false;
	bool fApplying = false;
	bool fStepping = false;
	int fStep = -1;				// the suggestion shown; -1: the user's own text
	QString fOwnText;			// what the user had typed before stepping
};

}	// namespace display
