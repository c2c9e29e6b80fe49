#include "QtAlert.h"

#include <QPushButton>

#include "QtConversions.h"

namespace display {

namespace {

QMessageBox::Icon IconFor(alert_type kind)
{
	switch (kind) {
		case B_INFO_ALERT:
		case B_IDEA_ALERT:
			return QMessageBox::Information;
		case B_WARNING_ALERT:
			return QMessageBox::Warning;
		case B_STOP_ALERT:
			return QMessageBox::Critical;
		case B_EMPTY_ALERT:
			break;
	}
	return QMessageBox::NoIcon;
}

}	// namespace

QtAlert::QtAlert(const AlertRequest& request, Answer answer) : fAnswer(std::move(answer))
{
	setWindowTitle(ToQString(request.title));
	setTextFormat(Qt::PlainText);	// keeps line breaks and shows '<' as itself
	setText(ToQString(request.text));
	setIcon(IconFor(request.kind));
	for (const std::string& label : request.buttons)
		fButtons.push_back(addButton(ToLabel(label), QMessageBox::AcceptRole));
	if (!fButtons.empty()) {
		setDefaultButton(fButtons.back());
		setEscapeButton(fButtons.back());
	}
	// Several alerts from several threads may be up at once; none blocks
	// the others or the windows.
	setWindowModality(Qt::NonModal);
	connect(this, &QDialog::finished, this, &QtAlert::Finish);
}

QtAlert::~QtAlert()
{
	Deliver(static_cast<int32>(fButtons.size()) - 1);
}

void QtAlert::Finish()
{
	int32 index = static_cast<int32>(fButtons.size()) - 1;
	for (size_t i = 0; i < fButtons.size(); i++) {
		if (fButtons[i] == clickedButton())
			index = static_cast<int32>(i);
	}
	Deliver(index);
	deleteLater();
}

void QtAlert::Deliver(int32 button)
{
	if (!fAnswer)
		return;
	Answer answer = std::move(fAnswer);
	fAnswer = nullptr;
	answer(std::max<int32>(button, 0));
}

}	// namespace display
