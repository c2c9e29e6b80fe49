#include "QtView.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "Message.h"
#include "QtBox.h"
#include "QtButton.h"
#include "QtCheckBox.h"
#include "QtConversions.h"
#include "QtPlainView.h"
#include "QtTextControl.h"
#include "QtWindow.h"

namespace display {

namespace {

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& color)
{
	auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
	return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
	double x = Luminance(a), y = Luminance(b);
	return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Readable text: at least this contrast with its ground.
constexpr double kReadable = 4.5;

// The desktop's colour for a text when it is readable on the ground, else
// black or white, whichever contrasts more.
QColor TextOn(const QColor& text, const QColor& ground)
{
	if (Contrast(text, ground) >= kReadable)
		return text;
	return Contrast(Qt::black, ground) >= Contrast(Qt::white, ground) ? QColor(Qt::black) : QColor(Qt::white);
}

}	// namespace

QPalette ReadableOn(const QPalette& desktop, const QColor& ground)
{
	QPalette palette = desktop;
	// The frame lines are shades of the ground, as on a button of its colour.
	QPalette shades(ground);
	for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
		palette.setColor(group, QPalette::Window, ground);
		for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
				 QPalette::Shadow})
			palette.setColor(group, role, shades.color(group, role));
		if (group == QPalette::Disabled)
			continue;
		// Texts on the ground, and on the field's and the buttons' own.
		palette.setColor(group, QPalette::WindowText, TextOn(desktop.color(group, QPalette::WindowText), ground));
		palette.setColor(group, QPalette::Text,
			TextOn(desktop.color(group, QPalette::Text), desktop.color(group, QPalette::Base)));
		palette.setColor(group, QPalette::ButtonText,
			TextOn(desktop.color(group, QPalette::ButtonText), desktop.color(group, QPalette::Button)));
	}
	// Greyed out, still a shade apart from the ground.
	palette.setColor(QPalette::Disabled, QPalette::WindowText, shades.color(QPalette::Disabled, QPalette::WindowText));
	return palette;
}

QtView::QtView(QtWindow& window, ObjectId id) : fWindow(window), fId(id) {}

QtView::~QtView() = default;

void QtView::Apply(const ViewState& state)
{
	QWidget* widget = Widget();
	widget->setObjectName(ToQString(state.name));
	widget->setGeometry(ToQRect(state.frame));
	widget->setEnabled(state.enabled);
	widget->setAutoFillBackground(state.hasViewColor);
	if (state.hasViewColor)
		widget->setPalette(ReadableOn(QApplication::palette(), ToQColor(state.viewColor)));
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
