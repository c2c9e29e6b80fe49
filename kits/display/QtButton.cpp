#include "QtButton.h"

#include <QKeyEvent>

#include "Message.h"
#include "QtConversions.h"

namespace display {

QtButton::QtButton(QtWindow& window, ObjectId id, QWidget* parent) : QPushButton(parent), QtView(window, id)
{
	// A click takes the focus first, so a text field reports losing it
	// before the click is reported.
	setFocusPolicy(Qt::StrongFocus);
	setAutoDefault(false);
	connect(this, &QPushButton::clicked, this, [this] {
		BMessage event(DISPLAY_CLICKED);
		Post(event);
	});
}

void QtButton::Apply(const ViewState& state)
{
	QtView::Apply(state);
	setText(ToLabel(state.label));
	setDefault(state.isDefault);
}

void QtButton::keyPressEvent(QKeyEvent* event)
{
	// Qt presses a button on Return only as a dialog's default; this one
	// is pressed by Return and the keypad's Enter while it has the focus,
	// once per key press.
	bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
	Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
	if (!enter || others != Qt::NoModifier) {
		QPushButton::keyPressEvent(event);
		return;
	}
	if (!event->isAutoRepeat())
		click();
	event->accept();
}

}	// namespace display
