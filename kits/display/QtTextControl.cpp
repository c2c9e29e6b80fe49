#include "QtTextControl.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

#include "Message.h"
#include "QtConversions.h"

namespace display {

namespace {
const int kLabelGap = 3;
}

QtTextControl::QtTextControl(QtWindow& window, ObjectId id, QWidget* parent)
	:
	QWidget(parent),
	QtView(window, id),
	fLabel(new QLabel(this)),
	fField(new QLineEdit(this))
{
	fLabel->setTextFormat(Qt::PlainText);
	// A screen reader names the field by its label.
	fLabel->setBuddy(fField);
	setFocusProxy(fField);
	fField->installEventFilter(this);
	// Every change but the kits' own: typing, a suggestion taken or
	// stepped to, a completion.
	connect(fField, &QLineEdit::textChanged, this, [this](const QString& text) {
		if (fApplying)
			return;
		if (!fStepping)
			fStep = -1;
		BMessage event(DISPLAY_TEXT_CHANGED);
		event.AddString("text", text.toStdString());
		Post(event);
	});
	connect(fField, &QLineEdit::returnPressed, this, [this] {
		BMessage event(DISPLAY_TEXT_ENTER);
		Post(event);
	});
}

QtTextControl::~QtTextControl()
{
	// The field outlives this part of the object; it must not call back.
	fField->removeEventFilter(this);
	fField->disconnect(this);
}

void QtTextControl::Apply(const ViewState& state)
{
	QtView::Apply(state);
	fLabel->setText(ToQString(state.label));
	fField->setAccessibleName(ToQString(state.label));
	fLabel->setAlignment(ToQtAlignment(state.labelAlignment));
	fField->setAlignment(ToQtAlignment(state.textAlignment));
	QString text = ToQString(state.text);
	fApplying = true;
	// Setting even the same text would move the cursor and drop the undo steps.
	if (fField->text() != text)
		fField->setText(text);
	QStringList suggestions;
	for (const std::string& suggestion : state.suggestions)
		suggestions << ToQString(suggestion);
	if (suggestions != fSuggestions) {
		fSuggestions = suggestions;
		fStep = -1;
		// Made on first need: most windows have nothing to suggest.
		if (fCompleter == nullptr && !suggestions.isEmpty()) {
			fSuggestionModel = new QStringListModel(this);
			fCompleter = new QCompleter(fSuggestionModel, this);
			fCompleter->setCompletionMode(QCompleter::PopupCompletion);
			fCompleter->setCaseSensitivity(Qt::CaseSensitive);
			fCompleter->setMaxVisibleItems(10);
		}
		if (fSuggestionModel != nullptr)
			fSuggestionModel->setStringList(suggestions);
		fField->setCompleter(suggestions.isEmpty() ? nullptr : fCompleter);
	}
	fApplying = false;

	int divider = std::clamp(static_cast<int>(std::lround(state.divider)), 0, width());
	// A right-aligned label keeps a little room before the field.
	fLabel->setGeometry(0, 0, std::max(divider - kLabelGap, 0), height());
	fField->setGeometry(divider, 0, width() - divider, height());
}

bool QtTextControl::Step(int direction)
{
	int count = static_cast<int>(fSuggestions.size());
	int next = fStep - direction;
	if (count == 0 || next < -1 || next >= count)
		return false;
	if (fStep == -1)
		fOwnText = fField->text();
	fStep = next;
	fStepping = true;
	fField->setText(next == -1 ? fOwnText : fSuggestions[next]);
	fStepping = false;
	return true;
}

bool QtTextControl::eventFilter(QObject* watched, QEvent* event)
{
	if (watched == fField && event->type() == QEvent::KeyPress) {
		auto* key = static_cast<QKeyEvent*>(event);
		bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
		bool listShown = fField->completer() != nullptr && fField->completer()->popup()->isVisible();
		if (plain && !listShown && key->key() == Qt::Key_Up) {
			Step(-1);
			return true;
		}
		if (plain && !listShown && key->key() == Qt::Key_Down) {
			if (fStep == -1 && fCompleter != nullptr && !fSuggestions.isEmpty()) {
				fCompleter->setCompletionPrefix(QString());
				fCompleter->complete();
				return true;
			}
			Step(+1);
			return true;
		}
	}
	if (watched == fField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
		Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
		// The field keeps the focus of its window while another window is
		// active; only a move within the window counts as losing it.
		bool windowChange = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
		if (event->type() == QEvent::FocusIn)
			ReportFocus(true);
		else if (!windowChange)
			ReportFocus(false);
	}
	return QWidget::eventFilter(watched, event);
}

void QtTextControl::ReportFocus(bool focused)
{
	if (focused == fFocusReported)
		return;
	fFocusReported = focused;
	BMessage event(DISPLAY_FOCUS_CHANGED);
	event.AddBool("focused", focused);
	Post(event);
}

}	// namespace display
