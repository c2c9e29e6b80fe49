#include "QtView.h"

#include <QPalette>
#include <QWidget>

#include "Message.h"
#include "QtBox.h"
#include "QtButton.h"
#include "QtCheckBox.h"
#include "QtConversions.h"
#include "QtPlainView.h"
#include "QtTextControl.h"
#include "QtWindow.h"

namespace display {

QtView::QtView(QtWindow& window, ObjectId id) : fWindow(window), fId(id) {}

QtView::~QtView() = default;

void QtView::Apply(const ViewState& state)
{
	QWidget* widget = Widget();
	widget->setObjectName(ToQString(state.name));
	widget->setGeometry(ToQRect(state.frame));
	widget->setEnabled(state.enabled);
	widget->setAutoFillBackground(state.hasViewColor);
	if (state.hasViewColor) {
		QPalette palette = widget->palette();
		palette.setColor(QPalette::Window, ToQColor(state.viewColor));
		widget->setPalette(palette);
	}
}

void QtView::Post(BMessage& event) const
{
	event.AddInt64("view", static_cast<int64>(fId));
	fWindow.PostEvent(event);
}

QtView* MakeQtView(QtWindow& window, const ViewState& state, QWidget* parent)
{
	switch (state.kind) {
		case ViewKind::Box:
			return new QtBox(window, state.id, parent);
		case ViewKind::Button:
			return new QtButton(window, state.id, parent);
		case ViewKind::CheckBox:
			return new QtCheckBox(window, state.id, parent);
		case ViewKind::TextControl:
			return new QtTextControl(window, state.id, parent);
		case ViewKind::Plain:
			break;
	}
	return new QtPlainView(window, state.id, parent);
}

}	// namespace display
