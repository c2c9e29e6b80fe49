#include "QtCheckBox.h"

#include "Message.h"
#include "QtConversions.h"

namespace display {

QtCheckBox::QtCheckBox(QtWindow& window, ObjectId id, QWidget* parent) : QCheckBox(parent), QtView(window, id)
{
	setFocusPolicy(Qt::StrongFocus);
	// clicked, unlike toggled, comes only from the user, never from Apply.
	connect(this, &QCheckBox::clicked, this, [this](bool checked) {
		BMessage event(DISPLAY_VALUE_CHANGED);
		event.AddInt32("value", checked ? B_CONTROL_ON : B_CONTROL_OFF);
		Post(event);
	});
}

void QtCheckBox::Apply(const ViewState& state)
{
	QtView::Apply(state);
	setText(ToLabel(state.label));
	setChecked(state.value != B_CONTROL_OFF);
}

}	// namespace display
