#include "QtButton.h"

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

}	// namespace display
