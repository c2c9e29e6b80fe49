#include "QtBox.h"

#include <QLabel>

#include "QtConversions.h"

namespace display {

namespace {

int FrameStyle(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return QFrame::Box | QFrame::Sunken;	// an etched line
		case B_PLAIN_BORDER:
			return QFrame::Box | QFrame::Plain;
		case B_NO_BORDER:
			break;
	}
	return QFrame::NoFrame;
}

}	// namespace

QtBox::QtBox(QtWindow& window, ObjectId id, QWidget* parent)
	:
	QFrame(parent),
	QtView(window, id),
	fLabel(new QLabel(this))
{
	fLabel->setTextFormat(Qt::PlainText);
	// Its background breaks the frame line behind the text.
	fLabel->setAutoFillBackground(true);
	fLabel->hide();
}

void QtBox::Apply(const ViewState& state)
{
	QtView::Apply(state);
	setFrameStyle(FrameStyle(state.border));
	setLineWidth(1);
	setMidLineWidth(0);
	fLabel->setText(ToQString(state.label));
	fLabel->setVisible(!state.label.empty());
	PlaceLabel();
}

void QtBox::PlaceLabel()
{
	if (fLabel->isHidden()) {
		setFrameRect(rect());
		return;
	}
	QSize size = fLabel->sizeHint();
	fLabel->setGeometry(10, 0, std::min(size.width(), std::max(0, width() - 20)), size.height());
	setFrameRect(rect().adjusted(0, size.height() / 2, 0, 0));
}

}	// namespace display
