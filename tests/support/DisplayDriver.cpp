/*
 * Lets a test thread operate and inspect the Qt display. A request is wrapped as a step, which
 * Call posts to the display thread and whose answer it waits for; Poll repeats the step until it
 * succeeds or time runs out, or flushes and tries once when the driver was made to work that way.
 * Steps look widgets up afresh by title, name or number on each run, so no widget pointer is kept
 * between round trips. A failed step is run again from its start, so what it did before failing is
 * done again. The reason for the last failure stays in fError, which a successful Call clears.
 */
#include "DisplayDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QCheckBox>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "QtAlert.h"
#include "QtBox.h"
#include "QtButton.h"
#include "QtCheckBox.h"
#include "QtConversions.h"
#include "QtDisplay.h"
#include "QtSavePanel.h"
#include "QtTextControl.h"
#include "QtWindow.h"
#include "WaitUntil.h"

namespace display {

namespace {

// Everything below runs on the display thread.

std::string ToStd(const QString& text) { return text.toStdString(); }

// A label as the user reads it: "&&" is '&', a lone '&' marks a mnemonic.
std::string Shown(QString label)
{
	// The doubled "&&" is parked as one control character first, as removing the lone '&' would
	// otherwise take both halves of it. "Save && &Quit" thus becomes "Save & Quit".
	label.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
	label.remove('&');
	label.replace('\x01', '&');
	return ToStd(label);
}

alignment FromQt(Qt::Alignment qt)
{
	// The value is a set of flags, so single bits are tested and the vertical ones are ignored.
	// Without a right or centre bit the answer is left.
	if (qt & Qt::AlignRight)
		return B_ALIGN_RIGHT;
	if (qt & Qt::AlignHCenter)
		return B_ALIGN_CENTER;
	return B_ALIGN_LEFT;
}

// Hidden widgets are included, so callers that want only what is on screen test isVisible()
// themselves; PanelWithIdentity depends on getting the hidden ones too.
template<typename Widget>
std::vector<Widget*> TopLevels()
{
	std::vector<Widget*> found;
	for (QWidget* widget : QApplication::topLevelWidgets()) {
		if (auto* typed = qobject_cast<Widget*>(widget))
			found.push_back(typed);
	}
	return found;
}

// The cursor over each widget of the window's content is the one that
// widget shows, inherited or its own.
DriverCursor CursorOver(QtWindow* window)
{
	int busy = 0, normal = 0;
	auto count = [&](QWidget* widget) { (widget->cursor().shape() == Qt::WaitCursor ? busy : normal)++; };
	count(window);
	for (QWidget* widget : window->findChildren<QWidget*>()) {
		// Children hidden within the window are left out, as the pointer cannot be over them.
		// isVisibleTo() asks this without regard to whether the window itself is shown.
		if (widget->isVisibleTo(window))
			count(widget);
	}
	// With two widgets busy and one normal both counts are above zero, which is Mixed. The window
	// itself is counted, so the two are never both zero.
	if (busy == 0)
		return DriverCursor::Normal;
	return normal == 0 ? DriverCursor::Busy : DriverCursor::Mixed;
}

// Installed on a window: counts its turns to the busy cursor.
class BusyTurnCounter : public QObject {
public:
	// The window is the parent and so owns the counter, which goes when the window does. The
	// object name is what CountBusyTurns and BusyTurns find it by.
	explicit BusyTurnCounter(QWidget* window) : QObject(window)
	{
		setObjectName(QStringLiteral("driverBusyTurns"));
		window->installEventFilter(this);
	}

	int32 Turns() const { return fTurns; }

	bool eventFilter(QObject* watched, QEvent* event) override
	{
		// CursorChange comes after the cursor was set, so the shape read here is the new one.
		// Turns back to another cursor are not counted.
		if (event->type() == QEvent::CursorChange && watched == parent()
			&& static_cast<QWidget*>(watched)->cursor().shape() == Qt::WaitCursor)
			fTurns++;
		// False lets the event go on to the window, so counting does not alter its behaviour.
		return false;
	}

private:
	int32 fTurns = 0;
};

// Hidden windows are passed over. When several shown windows have the same title, the first in
// Qt's list is taken. error is written only on failure.
QtWindow* FindWindow(const std::string& title, std::string& error)
{
	for (QtWindow* window : TopLevels<QtWindow>()) {
		if (window->isVisible() && window->windowTitle() == ToQString(title))
			return window;
	}
	error = "no window titled \"" + title + "\" is shown";
	return nullptr;
}

bool Activate(QWidget* window, std::string& error)
{
	// activateWindow() only asks the window system, which may answer later or not at all, so Qt's
	// own idea of the active window is set as well. The test that follows decides; if it fails,
	// Poll can try again.
	if (!window->isActiveWindow()) {
		window->raise();
		window->activateWindow();
		QApplication::setActiveWindow(window);
	}
	if (window->isActiveWindow())
		return true;
	error = "the window \"" + ToStd(window->windowTitle()) + "\" cannot be made active";
	return false;
}

QWidget* FindView(QtWindow* window, const std::string& name, std::string& error)
{
	// Compared here: findChildren() takes an empty name for any name.
	for (QWidget* widget : window->findChildren<QWidget*>()) {
		// Only widgets that are also a QtView count, so the inner parts of a control, such as the
		// field of a text control, are not taken for views.
		if (widget->objectName() == ToQString(name) && dynamic_cast<QtView*>(widget) != nullptr)
			return widget;
	}
	error = "the window \"" + ToStd(window->windowTitle()) + "\" has no view named \"" + name + "\"";
	return nullptr;
}

// Works in the order window, activation, view, and stops at the first that fails, with that one's
// error. view is written only once the window is active, so callers set it to null beforehand.
QtWindow* ActiveWindowWithView(const std::string& title, const std::string& name, QWidget** view,
	std::string& error)
{
	QtWindow* window = FindWindow(title, error);
	if (window == nullptr || !Activate(window, error))
		return nullptr;
	*view = FindView(window, name, error);
	return *view != nullptr ? window : nullptr;
}

// The empty name matches any child of the type. Only direct children are searched, so a box gives
// its own label and not that of a text control placed inside it.
template<typename Child>
Child* DirectChild(QWidget* parent)
{
	return parent->findChild<Child*>(QString(), Qt::FindDirectChildrenOnly);
}

// The field of a text control in the window, made the active window.
QLineEdit* ActiveField(const std::string& title, const std::string& name, std::string& error)
{
	QWidget* view = nullptr;
	if (ActiveWindowWithView(title, name, &view, error) == nullptr)
		return nullptr;
	// The type is checked before the search, since other views may have a line edit or none among
	// their children.
	if (qobject_cast<QtTextControl*>(view) == nullptr) {
		error = "the view \"" + name + "\" is not a text control";
		return nullptr;
	}
	return DirectChild<QLineEdit>(view);
}

// As a click near the end of the field would, then End, so that typing
// goes after the text.
void Focus(QLineEdit* field)
{
	// The click is made only when the focus is elsewhere. It lands 3 pixels in from the right edge
	// at half height: at (97, 10) in a field of 100 by 20. End then also drops any selection,
	// which typing would otherwise replace.
	if (!field->hasFocus())
		QTest::mouseClick(field, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(field->width() - 3, field->height() / 2));
	QTest::keyClick(field, Qt::Key_End);
}

// One key press per character; what has no key of its own comes as text.
void TypeInto(QWidget* widget, const QString& text)
{
	// A character beyond U+FFFF takes two UTF-16 units and must go as one event. For "a" followed
	// by such a character the size is 3: i is 0 with length 1, then 1 with length 2, which moves i
	// to 2 before the loop's own step ends it.
	for (qsizetype i = 0; i < text.size(); i++) {
		qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
		QString character = text.mid(i, length);
		i += length - 1;
		char16_t code = character.at(0).unicode();
		// Printable ASCII, 0x20 to 0x7e, goes as a real key. A line feed, 0x7f or an accented
		// letter is sent as an unknown key that carries the text.
		if (length == 1 && code >= 0x20 && code < 0x7f)
			QTest::keyClick(widget, static_cast<char>(code));
		else
			QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, character, Qt::NoModifier);
	}
}

alert_type KindOf(QMessageBox::Icon icon)
{
	// Without a default case a compiler can warn when an icon is not handled. NoIcon leaves the
	// switch and gets the same answer as a value outside the enum.
	switch (icon) {
		case QMessageBox::Information:
			return B_INFO_ALERT;
		case QMessageBox::Warning:
			return B_WARNING_ALERT;
		case QMessageBox::Critical:
			return B_STOP_ALERT;
		case QMessageBox::Question:
			return B_IDEA_ALERT;
		case QMessageBox::NoIcon:
			break;
	}
	return B_EMPTY_ALERT;
}

std::vector<QtAlert*> ShownAlerts()
{
	// The order is that of Qt's list of top-level widgets, which need not be the order in which
	// the alerts came up.
	std::vector<QtAlert*> shown;
	for (QtAlert* alert : TopLevels<QtAlert>()) {
		if (alert->isVisible())
			shown.push_back(alert);
	}
	return shown;
}

// An empty text matches any alert, so it serves only while exactly one is up. Two alerts with the
// same text are refused as well, as a choice between them would be a guess.
QtAlert* AlertWithText(const std::string& text, std::string& error)
{
	std::vector<QtAlert*> candidates;
	for (QtAlert* alert : ShownAlerts()) {
		if (text.empty() || ToStd(alert->text()) == text)
			candidates.push_back(alert);
	}
	if (candidates.size() == 1)
		return candidates.front();
	error = candidates.empty() ? "no such alert is up" : "several alerts are up; name one by its text";
	return nullptr;
}

DriverAlert Describe(QtAlert* alert)
{
	DriverAlert described;
	described.title = ToStd(alert->windowTitle());
	described.text = ToStd(alert->text());
	// Labels go through Shown, as in PressAlertButton, so a label read here can be passed there
	// unchanged.
	for (QAbstractButton* button : alert->buttons())
		described.buttons.push_back(Shown(button->text()));
	described.kind = KindOf(alert->icon());
	return described;
}

// The driver tells dialogs apart by a number it gives each on first sight.
int32 IdentityOf(QtSavePanel* panel)
{
	// Numbers start at 1, and a missing property reads as 0, so a panel without a number cannot be
	// taken for one that has it. The number is kept on the panel itself, since an address may be
	// used again for a later panel. The plain static is enough because only the display thread
	// comes here.
	static int32 sLast = 0;
	QVariant identity = panel->property("driverIdentity");
	if (!identity.isValid()) {
		identity = ++sLast;
		panel->setProperty("driverIdentity", identity);
	}
	return identity.toInt();
}

QtSavePanel* ShownPanel(std::string& error)
{
	for (QtSavePanel* panel : TopLevels<QtSavePanel>()) {
		if (panel->isVisible())
			return panel;
	}
	error = "no save panel is shown";
	return nullptr;
}

// Hidden panels are searched too; that is how StateOf tells a hidden panel from one that was
// deleted.
QtSavePanel* PanelWithIdentity(int32 identity)
{
	for (QtSavePanel* panel : TopLevels<QtSavePanel>()) {
		if (panel->property("driverIdentity").toInt() == identity)
			return panel;
	}
	return nullptr;
}

// Buttons are chosen by role and not by label, so the wording on them does not matter. Null when
// the panel has no button box or no button of that role.
QAbstractButton* PanelButton(QtSavePanel* panel, QDialogButtonBox::ButtonRole role)
{
	auto* box = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
	if (box == nullptr)
		return nullptr;
	for (QAbstractButton* button : box->buttons()) {
		if (box->buttonRole(button) == role)
			return button;
	}
	return nullptr;
}

QMessageBox* ReplaceQuestion(QtSavePanel* panel)
{
	// Only a visible question counts, so one that was answered but not yet deleted is not mistaken
	// for an open one.
	for (QMessageBox* question : panel->findChildren<QMessageBox*>()) {
		if (question->isVisible())
			return question;
	}
	return nullptr;
}

// A list of the panel's, one string per line; the side bar's lines carry
// the folder they lead to.
std::vector<std::string> PanelLines(QtSavePanel* panel, const char* list)
{
	std::vector<std::string> lines;
	auto* widget = panel->findChild<QListWidget*>(QString::fromLatin1(list));
	// A panel without such a list gives no lines, the same as an empty list.
	if (widget == nullptr)
		return lines;
	for (int row = 0; row < widget->count(); row++) {
		QListWidgetItem* item = widget->item(row);
		std::string line = ToStd(item->text());
		// A side bar item "Home" with the tool tip "/home/u" becomes "Home=/home/u". The tool tips
		// of other lists are ignored.
		if (!item->toolTip().isEmpty() && std::string(list) == "sidebar")
			line += "=" + ToStd(item->toolTip());
		lines.push_back(line);
	}
	return lines;
}

// Gone means that no panel has the number any more, Hidden that it exists but is not shown. Asking
// is a panel with its replace question open, Up a visible one without.
enum class PanelState { Gone, Up, Asking, Hidden };

PanelState StateOf(int32 identity)
{
	QtSavePanel* panel = PanelWithIdentity(identity);
	if (panel == nullptr)
		return PanelState::Gone;
	// Asked before visibility, as a panel can still be visible behind its question and would then
	// pass for Up.
	if (ReplaceQuestion(panel) != nullptr)
		return PanelState::Asking;
	return panel->isVisible() ? PanelState::Up : PanelState::Hidden;
}

bool AnswerQuestion(int32 identity, QMessageBox::StandardButton answer, std::string& error)
{
	// Each step passes a null on, so a missing panel, question or button ends in the same error.
	QtSavePanel* panel = PanelWithIdentity(identity);
	QMessageBox* question = panel != nullptr ? ReplaceQuestion(panel) : nullptr;
	QAbstractButton* button = question != nullptr ? question->button(answer) : nullptr;
	if (button == nullptr) {
		error = "the replace question has no such button";
		return false;
	}
	QTest::mouseClick(button, Qt::LeftButton);
	return true;
}

// The meeting place of the waiting caller and the posted step. The fields below the lock are
// written by the step and read by the caller while holding it.
template<typename Result>
struct Exchange {
	std::mutex lock;
	std::condition_variable answered;
	// What the wait tests, so neither a spurious wake-up nor an answer given before the wait began
	// is misread.
	bool done = false;
	bool succeeded = false;
	Result result{};
	std::string error;
};

// The result type of steps that have nothing to give back. Their callers pass a null pointer of
// this type, from which the template deduces it.
struct Nothing {};

// A display thread that stops answering is stuck where only its stack
// shows, and the stall may not come back when the test is run again. So
// the first stall of a process prints the display thread's stack in full
// and the top of every other thread's, from gdb when it is installed.
void PrintStacksOnce()
{
	static std::once_flag once;
	// Threads that stall at the same time wait here until the first has printed; later stalls
	// print nothing.
	std::call_once(once, [] {
		// Where Linux lets a process be traced only by its ancestors, gdb, which is started below
		// as a descendant, could not attach without this leave.
		prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
		// The process number is put in before the shell starts, so it names this process. -nx
		// skips gdb's start-up files and -batch makes it quit after the one command.
		std::string command = "gdb -p " + std::to_string(getpid())
			+ " -batch -nx -q -ex 'thread apply all bt' </dev/null 2>/dev/null";
		std::string dump;
		if (FILE* gdb = popen(command.c_str(), "r")) {
			char buffer[4096];
			size_t got;
			while ((got = std::fread(buffer, 1, sizeof buffer, gdb)) > 0)
				dump.append(buffer, got);
			pclose(gdb);
		}
		std::string display;
		std::string others;
		bool inDisplay = false;
		int frames = 0;
		std::istringstream lines(dump);
		for (std::string line; std::getline(lines, line);) {
			// A line that starts with "Thread " opens a thread's section, and the quoted name in
			// it tells whether it is the display thread's. The frame count starts anew with each
			// section.
			if (line.rfind("Thread ", 0) == 0) {
				inDisplay = line.find(std::string("\"") + QtDisplay::kThreadName + "\")") != std::string::npos;
				frames = 0;
				(inDisplay ? display : others) += line + '\n';
			} else if (line.rfind('#', 0) == 0) {
				// Frames start with '#'. The display thread keeps all of them, another thread only
				// its first six, #0 to #5. Lines of any other kind are dropped.
				if (inDisplay)
					display += line + '\n';
				else if (++frames <= 6)
					others += line + '\n';
			}
		}
		// Without gdb the dump is empty and the shell's complaint went to /dev/null, so the hint
		// is given here.
		if (display.empty() && others.empty())
			std::fprintf(stderr, "the display thread stalled; no stacks (is gdb installed?)\n");
		else
			std::fprintf(stderr, "the display thread stalled; its stack:\n%s\nthe other threads:\n%s",
				display.c_str(), others.c_str());
	});
}

}	// namespace

// Makes one round trip. step is called as bool(Result&, std::string&) and may run after this
// method has returned, so it must hold copies of what it uses and no references to the caller's
// variables.
template<typename Result, typename Step>
bool DisplayDriver::Call(Step step, Result* result)
{
	auto* qt = dynamic_cast<QtDisplay*>(&Get());
	if (qt == nullptr) {
		fError = "the display in use is not the Qt display";
		return false;
	}
	// Waiting here on the display thread would block the very thread that has to run the step.
	if (qt->IsDisplayThread()) {
		fError = "the driver was called on the display thread";
		return false;
	}
	// Shared, so that a step that runs after its caller gave up writes
	// into nothing that has gone.
	auto exchange = std::make_shared<Exchange<Result>>();
	bool posted = qt->Post([exchange, step] {
		// Each run starts with a fresh value, so what a failed try had gathered is not added to by
		// the next.
		Result value{};
		std::string error;
		bool succeeded = step(value, error);
		// Taken only after the step has run. A caller whose time is up must get the lock back to
		// leave the wait, and a slow step holding it would keep the caller there.
		std::lock_guard guard(exchange->lock);
		exchange->succeeded = succeeded;
		exchange->result = std::move(value);
		exchange->error = std::move(error);
		exchange->done = true;
		exchange->answered.notify_all();
	});
	if (!posted) {
		fError = "the display has stopped";
		return false;
	}
	std::unique_lock guard(exchange->lock);
	// Time running out does not withdraw the step: it still runs once the display thread gets to
	// it, and its effects happen then.
	if (!exchange->answered.wait_for(guard, fTimeout, [&] { return exchange->done; })) {
		fError = "the display thread did not answer in time";
		// Released first, so that a step finishing late can hand in its answer while the stacks
		// are being printed.
		guard.unlock();
		PrintStacksOnce();
		return false;
	}
	// Cleared on success, so no reason from an earlier try is left. result is written only on
	// success and otherwise keeps what the caller had in it.
	fError = exchange->succeeded ? std::string() : exchange->error;
	if (exchange->succeeded && result != nullptr)
		*result = exchange->result;
	return exchange->succeeded;
}

template<typename Result, typename Step>
bool DisplayDriver::Poll(Step step, Result* result)
{
	// This way a condition that does not hold right after the flush fails at once, with the step's
	// own error and no waiting.
	if (fWait == DriverWait::AfterFlush)
		return Flush() && Call(step, result);
	// Call has a time limit of its own, the same fTimeout, so a display thread that does not
	// answer can make this last longer than one limit.
	if (testing_support::WaitUntil(fTimeout, [&] { return Call(step, result); }))
		return true;
	// Keeps the last try's reason: with a limit of 5000 this reads "timed out after 5000 ms: no
	// save panel is shown".
	fError = "timed out after " + std::to_string(fTimeout.count()) + " ms: " + fError;
	return false;
}

DisplayDriver::DisplayDriver(std::chrono::milliseconds timeout, DriverWait wait) : fTimeout(timeout), fWait(wait)
{
	Get();
}

bool DisplayDriver::Flush()
{
	// Delivers what is pending: posted events and those of the window
	// system (a resize, an activation), whose handlers may post to loopers
	// or queue more. The second round trip runs whatever that queued.
	auto deliver = [](Nothing&, std::string&) {
		QCoreApplication::processEvents();
		return true;
	};
	auto nothing = [](Nothing&, std::string&) { return true; };
	// The second trip is skipped when the first fails, so fError keeps the first reason.
	return Call(deliver, static_cast<Nothing*>(nullptr)) && Call(nothing, static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::NothingShown()
{
	// Flushed first, so windows with a close or show still pending are judged by its outcome. The
	// look itself is taken once, without waiting for windows to go.
	if (!Flush())
		return false;
	return Call(
		[](Nothing&, std::string& error) {
			std::vector<std::string> shown;
			// Any visible top-level widget counts, including popups such as a list of suggestions.
			// Alerts and save panels are tested first, as the last branch would name them by title
			// only.
			for (QWidget* widget : QApplication::topLevelWidgets()) {
				if (!widget->isVisible())
					continue;
				if (auto* alert = qobject_cast<QtAlert*>(widget))
					shown.push_back("the alert \"" + ToStd(alert->text()) + "\"");
				else if (qobject_cast<QtSavePanel*>(widget) != nullptr)
					shown.push_back("the save panel");
				else
					shown.push_back("the window \"" + ToStd(widget->windowTitle()) + "\"");
			}
			if (shown.empty())
				return true;
			error = "still shown:";
			for (const std::string& one : shown)
				error += " " + one;
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::PlatformName(std::string* name)
{
	return Call(
		[](std::string& platform, std::string&) {
			platform = ToStd(QGuiApplication::platformName());
			return true;
		},
		name);
}

bool DisplayDriver::WaitForWindow(const std::string& title)
{
	return Poll([title](Nothing&, std::string& error) { return FindWindow(title, error) != nullptr; },
		static_cast<Nothing*>(nullptr));
}

// Not finding the window is the success here, so the error of FindWindow is thrown away. A window
// that was never shown also counts as gone.
bool DisplayDriver::WaitForWindowGone(const std::string& title)
{
	return Poll(
		[title](Nothing&, std::string& error) {
			std::string ignored;
			if (FindWindow(title, ignored) == nullptr)
				return true;
			error = "the window \"" + title + "\" is still shown";
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::ReadWindow(const std::string& title, DriverWindow* window)
{
	return Poll(
		[title](DriverWindow& read, std::string& error) {
			QtWindow* qt = FindWindow(title, error);
			if (qt == nullptr)
				return false;
			read.title = ToStd(qt->windowTitle());
			// geometry() leaves out the frame that the window system draws around the window.
			read.frame = ToBRect(qt->geometry());
			read.active = qt->isActiveWindow();
			// Equal minimum and maximum leave no room to resize in that direction.
			read.fixedWidth = qt->minimumWidth() == qt->maximumWidth();
			read.fixedHeight = qt->minimumHeight() == qt->maximumHeight();
			read.cursor = CursorOver(qt);
			return true;
		},
		window);
}

bool DisplayDriver::WaitForCursor(const std::string& title, DriverCursor cursor)
{
	return Poll(
		[title, cursor](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			DriverCursor shown = CursorOver(window);
			if (shown == cursor)
				return true;
			// Indexed by the value of DriverCursor, so the order here has to be that of the enum:
			// Normal, Busy, Mixed.
			const char* names[] = {"the normal cursor", "the busy cursor", "the busy cursor over some parts"};
			error = "the window \"" + title + "\" shows " + names[static_cast<int>(shown)];
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::CountBusyTurns(const std::string& title)
{
	return Poll(
		[title](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			// A second call for the same window keeps the counter it has, so the count goes on and
			// is not set back. Turns made before the first call are not included.
			if (window->findChild<QObject*>(QStringLiteral("driverBusyTurns")) == nullptr)
				new BusyTurnCounter(window);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::BusyTurns(const std::string& title, int32* turns)
{
	// Delivers cursor changes that are still queued, so they are in the count. The count is then
	// read once, as there is no particular number to wait for.
	if (!Flush())
		return false;
	return Call(
		[title](int32& counted, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			// The counter class has no meta-object of its own, so it is looked up as a plain
			// QObject by name and then cast with dynamic_cast.
			auto* counter = dynamic_cast<BusyTurnCounter*>(window->findChild<QObject*>(QStringLiteral("driverBusyTurns")));
			if (counter == nullptr) {
				error = "the busy cursor of \"" + title + "\" is not counted";
				return false;
			}
			counted = counter->Turns();
			return true;
		},
		turns);
}

bool DisplayDriver::PressCloseBox(const std::string& title)
{
	return Poll(
		[title](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			// Sending the event runs the window's close handler but, unlike close(), does not hide
			// the window afterwards. Whether it goes is up to the handler; WaitForWindowGone can
			// tell.
			QCloseEvent close;
			QApplication::sendEvent(window, &close);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

// width and height are distances between the first and last pixel, as in a BRect, so one is added
// to get a count of pixels: 299 by 99 asks for 300 by 100. Fractions are rounded first.
bool DisplayDriver::ResizeWindow(const std::string& title, float width, float height)
{
	return Poll(
		[title, width, height](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			// resize() keeps within the window's minimum and maximum size.
			window->resize(static_cast<int>(std::lround(width)) + 1, static_cast<int>(std::lround(height)) + 1);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::SaveImage(const std::string& title, const std::string& path)
{
	return Poll(
		[title, path](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			// grab() renders the window anew, so other windows lying over it do not show in the
			// image. decodeName() turns the bytes of the path into Qt's text in the file system's
			// encoding.
			if (window->grab().save(QFile::decodeName(path.c_str()), "PNG"))
				return true;
			error = "cannot write " + path;
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::ReadPixel(const std::string& title, BPoint point, rgb_color* color)
{
	return Poll(
		[title, point](rgb_color& read, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			QImage image = window->grab().toImage();
			// The conversion drops the fraction, so 10.9 picks pixel 10. In an image of 300 by 200
			// the last point accepted is (299, 199).
			QPoint at(static_cast<int>(point.x), static_cast<int>(point.y));
			if (!image.rect().contains(at)) {
				error = "the point lies outside the window";
				return false;
			}
			QColor pixel = image.pixelColor(at);
			read = rgb_color{static_cast<uint8>(pixel.red()), static_cast<uint8>(pixel.green()),
				static_cast<uint8>(pixel.blue()), static_cast<uint8>(pixel.alpha())};
			return true;
		},
		color);
}

bool DisplayDriver::ReadView(const std::string& title, const std::string& name, DriverView* state)
{
	return Poll(
		[title, name](DriverView& read, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			QWidget* view = window != nullptr ? FindView(window, name, error) : nullptr;
			if (view == nullptr)
				return false;
			QWidget* parent = view->parentWidget();
			// An empty parent name means that the view lies directly in the window. The frame read
			// next is relative to that parent.
			read.parent = parent == window ? std::string() : ToStd(parent->objectName());
			read.frame = ToBRect(view->geometry());
			read.enabled = view->isEnabled();
			read.focused = view->hasFocus();
			// A view that is none of the four kinds still succeeds, with its kind and the fields
			// below left at their defaults.
			if (auto* box = qobject_cast<QtBox*>(view)) {
				read.kind = ViewKind::Box;
				QLabel* label = DirectChild<QLabel>(box);
				// isHidden() is true only for a label that was itself hidden, not for one that is
				// out of sight because a parent is.
				read.label = label->isHidden() ? std::string() : ToStd(label->text());
			} else if (auto* button = qobject_cast<QtButton*>(view)) {
				read.kind = ViewKind::Button;
				read.label = Shown(button->text());
				read.isDefault = button->isDefault();
			} else if (auto* checkBox = qobject_cast<QtCheckBox*>(view)) {
				read.kind = ViewKind::CheckBox;
				read.label = Shown(checkBox->text());
				read.value = checkBox->isChecked() ? B_CONTROL_ON : B_CONTROL_OFF;
			} else if (auto* control = qobject_cast<QtTextControl*>(view)) {
				read.kind = ViewKind::TextControl;
				QLabel* label = DirectChild<QLabel>(control);
				QLineEdit* field = DirectChild<QLineEdit>(control);
				read.label = ToStd(label->text());
				read.labelAlignment = FromQt(label->alignment());
				read.text = ToStd(field->text());
				read.textAlignment = FromQt(field->alignment());
				read.fieldFrame = ToBRect(field->geometry());
				// A field may have no completer, and a completer no popup, so each is tested
				// before the next is asked.
				read.suggestionsShown = field->completer() != nullptr && field->completer()->popup() != nullptr
					&& field->completer()->popup()->isVisible();
				// Replaces the value set above: the focus lies on the inner field, so the control
				// itself reports none.
				read.focused = field->hasFocus();
			}
			return true;
		},
		state);
}

// Focus leaves the caret after the existing text, so without replace the text is appended. With
// "ab" in the field, typing "c" gives "abc"; with replace, Ctrl+A selects "ab" first, and the
// first key typed overwrites it, which gives "c".
bool DisplayDriver::TypeText(const std::string& title, const std::string& name, const std::string& text,
	bool replace)
{
	return Poll(
		[title, name, text, replace](Nothing&, std::string& error) {
			QLineEdit* field = ActiveField(title, name, error);
			if (field == nullptr)
				return false;
			Focus(field);
			if (replace)
				QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
			TypeInto(field, ToQString(text));
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

// Sends Return to the field after giving it the focus, so whatever the window ties to Return in
// that field runs before the step ends.
bool DisplayDriver::PressEnter(const std::string& title, const std::string& name)
{
	return Poll(
		[title, name](Nothing&, std::string& error) {
			QLineEdit* field = ActiveField(title, name, error);
			if (field == nullptr)
				return false;
			Focus(field);
			QTest::keyClick(field, Qt::Key_Return);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::MoveFocusAway(const std::string& title)
{
	return Poll(
		[title](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr || !Activate(window, error))
				return false;
			QWidget* before = QApplication::focusWidget();
			// The focus widget is one for the whole application, so it may be missing or lie in
			// another window.
			if (before == nullptr || before->window() != window) {
				error = "nothing in the window \"" + title + "\" has the focus";
				return false;
			}
			QTest::keyClick(before, Qt::Key_Tab);
			// The focus stays when nothing else in the window takes it by Tab. The step then
			// fails, and a repeated try sends another Tab.
			if (QApplication::focusWidget() != before)
				return true;
			error = "Tab left the focus where it was";
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::Click(const std::string& title, const std::string& name)
{
	return Poll(
		[title, name](Nothing&, std::string& error) {
			QWidget* view = nullptr;
			if (ActiveWindowWithView(title, name, &view, error) == nullptr)
				return false;
			// Buttons and check boxes are both QAbstractButtons, so one cast admits the two. The
			// click goes to the middle of the widget, and success says that it was sent, not what
			// came of it.
			auto* button = qobject_cast<QAbstractButton*>(view);
			if (button == nullptr) {
				error = "the view \"" + name + "\" is not a button or check box";
				return false;
			}
			QTest::mouseClick(button, Qt::LeftButton);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

namespace {

std::pair<Qt::Key, Qt::KeyboardModifiers> QtKey(DriverKey key)
{
	// Backtab carries Shift and the keypad's Enter its own modifier, as they do from a keyboard.
	// Escape leaves the switch for the last return, as would a value outside the enum.
	switch (key) {
		case DriverKey::Tab:
			return {Qt::Key_Tab, Qt::NoModifier};
		case DriverKey::Backtab:
			return {Qt::Key_Backtab, Qt::ShiftModifier};
		case DriverKey::Space:
			return {Qt::Key_Space, Qt::NoModifier};
		case DriverKey::Return:
			return {Qt::Key_Return, Qt::NoModifier};
		case DriverKey::KeypadEnter:
			return {Qt::Key_Enter, Qt::KeypadModifier};
		case DriverKey::CtrlW:
			return {Qt::Key_W, Qt::ControlModifier};
		case DriverKey::Up:
			return {Qt::Key_Up, Qt::NoModifier};
		case DriverKey::Down:
			return {Qt::Key_Down, Qt::NoModifier};
		case DriverKey::Escape:
			break;
	}
	return {Qt::Key_Escape, Qt::NoModifier};
}

// The widget of the active window that has the focus.
QWidget* FocusedWidget(QtWindow* window, std::string& error)
{
	QWidget* focused = QApplication::focusWidget();
	if (focused != nullptr && focused->window() == window)
		return focused;
	error = "nothing in the window \"" + ToStd(window->windowTitle()) + "\" has the focus";
	return nullptr;
}

}	// namespace

// Walks up from the focus widget to the nearest QtView below the window. With the focus in a text
// control's line edit, the first parent is the control, whose name is given.
bool DisplayDriver::FocusedView(const std::string& title, std::string* view)
{
	return Poll(
		[title](std::string& name, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr || !Activate(window, error))
				return false;
			QWidget* focused = FocusedWidget(window, error);
			// A text control's field is a widget of the control's own.
			for (QWidget* widget = focused; widget != nullptr && widget != window; widget = widget->parentWidget()) {
				if (dynamic_cast<QtView*>(widget) != nullptr) {
					name = ToStd(widget->objectName());
					return true;
				}
			}
			// With no focus widget the loop did not run and FocusedWidget has set the error
			// already, which is kept.
			if (focused != nullptr)
				error = "the focus is on no view";
			return false;
		},
		view);
}

bool DisplayDriver::FocusView(const std::string& title, const std::string& name)
{
	return Poll(
		[title, name](Nothing&, std::string& error) {
			QWidget* view = nullptr;
			if (ActiveWindowWithView(title, name, &view, error) == nullptr)
				return false;
			// The reason makes the view react as if Tab had led to it; line edits, for one, select
			// their text then.
			view->setFocus(Qt::TabFocusReason);
			QWidget* focused = QApplication::focusWidget();
			// The focus may land on a child, as with a text control and its field, so any widget
			// inside the view will do.
			if (focused == view || (focused != nullptr && view->isAncestorOf(focused)))
				return true;
			error = "the view \"" + name + "\" does not take the focus";
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::PressKey(const std::string& title, DriverKey key)
{
	return Poll(
		[title, key](Nothing&, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr || !Activate(window, error))
				return false;
			QWidget* focused = FocusedWidget(window, error);
			if (focused == nullptr)
				return false;
			auto [code, modifiers] = QtKey(key);
			// The key goes to the widget with the focus. If that ignores it, Qt offers it to its
			// parents up to the window, as with a key really pressed.
			QTest::keyClick(focused, code, modifiers);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

// Waits for at least count alerts and gives back the ones that are up: with count 1 and two alerts
// shown, both are read. A count of 0 is met at once.
bool DisplayDriver::WaitForAlerts(size_t count, std::vector<DriverAlert>* alerts)
{
	return Poll(
		[count](std::vector<DriverAlert>& read, std::string& error) {
			std::vector<QtAlert*> shown = ShownAlerts();
			if (shown.size() < count) {
				error = std::to_string(shown.size()) + " alerts are up, not " + std::to_string(count);
				return false;
			}
			for (QtAlert* alert : shown)
				read.push_back(Describe(alert));
			return true;
		},
		alerts);
}

bool DisplayDriver::WaitForAlert(DriverAlert* alert)
{
	std::vector<DriverAlert> alerts;
	if (!WaitForAlerts(1, &alerts))
		return false;
	// A null pointer is allowed, for a caller that only waits. When several alerts are up, the
	// first in Qt's list is given.
	if (alert != nullptr)
		*alert = alerts.front();
	return true;
}

bool DisplayDriver::PressAlertButton(const std::string& label, const std::string& text)
{
	return Poll(
		[label, text](Nothing&, std::string& error) {
			QtAlert* alert = AlertWithText(text, error);
			if (alert == nullptr)
				return false;
			for (QAbstractButton* button : alert->buttons()) {
				// The label must match in full as the user reads it, without the '&' of a
				// mnemonic.
				if (Shown(button->text()) == label) {
					QTest::mouseClick(button, Qt::LeftButton);
					return true;
				}
			}
			error = "the alert has no button \"" + label + "\"";
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::DismissAlert(AlertDismissal how, const std::string& text)
{
	return Poll(
		[how, text](Nothing&, std::string& error) {
			QtAlert* alert = AlertWithText(text, error);
			// Made active first, as it would be for a user pressing Escape. The key is then sent
			// to the alert itself and not to the button that has the focus.
			if (alert == nullptr || !Activate(alert, error))
				return false;
			if (how == AlertDismissal::Escape) {
				QTest::keyClick(alert, Qt::Key_Escape);
			} else {
				QCloseEvent close;
				QApplication::sendEvent(alert, &close);
			}
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::WaitForSavePanel(DriverSavePanel* panel)
{
	return Poll(
		[](DriverSavePanel& read, std::string& error) {
			QtSavePanel* shown = ShownPanel(error);
			if (shown == nullptr)
				return false;
			// Gives the path as the bytes used for file names, so it can be compared with paths
			// that a test built itself.
			read.folder = QFile::encodeName(shown->directory().absolutePath()).toStdString();
			auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
			read.name = name != nullptr ? ToStd(name->text()) : std::string();
			read.identity = IdentityOf(shown);
			// Hidden panels are counted as well, so a test can tell whether a panel is used again
			// or another one was made.
			read.panels = static_cast<int32>(TopLevels<QtSavePanel>().size());
			read.entries = PanelLines(shown, "entryList");
			read.places = PanelLines(shown, "sidebar");
			return true;
		},
		panel);
}

bool DisplayDriver::ConfirmSavePanel(const std::string& folder, const std::string& name, ReplaceAnswer answer)
{
	// There are three stages: fill in the panel and press Save, wait until it has hidden or asks,
	// then compare that with the answer expected. The number ties the later stages to the panel
	// that was pressed, even if another is shown by then.
	int32 identity = 0;
	bool pressed = Poll(
		[folder, name](int32& pressedIn, std::string& error) {
			QtSavePanel* panel = ShownPanel(error);
			if (panel == nullptr || !Activate(panel, error))
				return false;
			auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
			QAbstractButton* save = PanelButton(panel, QDialogButtonBox::AcceptRole);
			if (field == nullptr || save == nullptr) {
				error = "the save panel has no file name field or Save button";
				return false;
			}
			// An empty folder leaves the panel where it is. The folder is set before the name is
			// typed, and the Save button is judged after both.
			if (!folder.empty())
				panel->setDirectory(QFile::decodeName(folder.c_str()));
			if (!field->hasFocus())
				QTest::mouseClick(field, Qt::LeftButton);
			// Select and Delete empty the field even when name is empty, in which case nothing is
			// typed over the selection.
			QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
			QTest::keyClick(field, Qt::Key_Delete);
			TypeInto(field, ToQString(name));
			if (!save->isEnabled()) {
				error = "the Save button is disabled";
				return false;
			}
			// Save may ask whether to replace, in an event loop of its own;
			// pressed from the event loop, it lets this step end first.
			QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
			pressedIn = IdentityOf(panel);
			return true;
		},
		&identity);
	if (!pressed)
		return false;

	// The error is set before the outcome is known, which does no harm: Call passes it on only
	// when the step fails. Asking, Hidden and Gone all count as settled.
	auto settled = [identity](PanelState& state, std::string& error) {
		state = StateOf(identity);
		error = "the save panel neither hid nor asked whether to replace";
		return state != PanelState::Up;
	};
	PanelState state = PanelState::Up;
	if (!Poll(settled, &state))
		return false;
	if (answer == ReplaceAnswer::NotAsked) {
		if (state != PanelState::Asking)
			return true;
		// Answered with No so that the open question does not block the panel for whatever comes
		// next. Call sets fError itself, so the real reason has to be written after it.
		Call([identity](Nothing&, std::string& error) { return AnswerQuestion(identity, QMessageBox::No, error); },
			static_cast<Nothing*>(nullptr));
		fError = "the save panel asked whether to replace the file";
		return false;
	}
	if (state != PanelState::Asking) {
		fError = "the save panel did not ask whether to replace the file";
		return false;
	}
	QMessageBox::StandardButton button = answer == ReplaceAnswer::Yes ? QMessageBox::Yes : QMessageBox::No;
	if (!Call([identity, button](Nothing&, std::string& error) { return AnswerQuestion(identity, button, error); },
			static_cast<Nothing*>(nullptr)))
		return false;
	// Yes should save and hide the panel, No should close only the question and leave the panel
	// up. A deleted panel does not pass for a hidden one here.
	PanelState expected = answer == ReplaceAnswer::Yes ? PanelState::Hidden : PanelState::Up;
	return Poll(
		[identity, expected](Nothing&, std::string& error) {
			error = expected == PanelState::Hidden ? "the save panel did not hide" : "the save panel did not stay up";
			return StateOf(identity) == expected;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::CancelSavePanel()
{
	int32 identity = 0;
	bool pressed = Poll(
		[](int32& cancelled, std::string& error) {
			QtSavePanel* panel = ShownPanel(error);
			if (panel == nullptr)
				return false;
			QAbstractButton* cancel = PanelButton(panel, QDialogButtonBox::RejectRole);
			if (cancel == nullptr) {
				error = "the save panel has no Cancel button";
				return false;
			}
			QTest::mouseClick(cancel, Qt::LeftButton);
			cancelled = IdentityOf(panel);
			return true;
		},
		&identity);
	// The second wait is skipped when no button was pressed, as there is no number to look for. A
	// panel that was deleted instead of hidden is accepted.
	return pressed && Poll(
		[identity](Nothing&, std::string& error) {
			error = "the save panel did not hide";
			return StateOf(identity) != PanelState::Up;
		},
		static_cast<Nothing*>(nullptr));
}

}	// namespace display

namespace display {

// Fills in the name as ConfirmSavePanel does but does not press Save, so a test can look at the
// panel in between. An empty text leaves the field empty.
bool DisplayDriver::TypeInSavePanel(const std::string& text)
{
	return Poll(
		[text](Nothing&, std::string& error) {
			QtSavePanel* panel = ShownPanel(error);
			if (panel == nullptr || !Activate(panel, error))
				return false;
			auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
			if (field == nullptr) {
				error = "the save panel has no file name field";
				return false;
			}
			if (!field->hasFocus())
				QTest::mouseClick(field, Qt::LeftButton);
			QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
			QTest::keyClick(field, Qt::Key_Delete);
			TypeInto(field, ToQString(text));
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::ActInSavePanel(PanelAction action)
{
	return Poll(
		[action](Nothing&, std::string& error) {
			QtSavePanel* panel = ShownPanel(error);
			if (panel == nullptr || !Activate(panel, error))
				return false;
			// Each case returns by itself; the false after the switch is reached only for a value
			// outside the enum.
			switch (action) {
				case PanelAction::GoUp: {
					auto* up = panel->findChild<QToolButton*>(QStringLiteral("upButton"));
					if (up == nullptr || !up->isEnabled()) {
						error = "the save panel has no parent folder button to press";
						return false;
					}
					QTest::mouseClick(up, Qt::LeftButton);
					return true;
				}
				case PanelAction::ToggleHidden: {
					auto* box = panel->findChild<QCheckBox*>(QStringLiteral("hiddenBox"));
					if (box == nullptr) {
						error = "the save panel has no box for hidden files";
						return false;
					}
					// Clicks 4 pixels from the left edge, on the box itself. A check box can be
					// wider than its label, and a click in the middle might then miss the part
					// that reacts.
					QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
					return true;
				}
				case PanelAction::PressSave: {
					QAbstractButton* save = PanelButton(panel, QDialogButtonBox::AcceptRole);
					if (save == nullptr || !save->isEnabled()) {
						error = "the save panel's Save button cannot be pressed";
						return false;
					}
					// Pressed from the event loop, as the press may open a question that runs a
					// loop of its own and would keep this step from answering. The button is the
					// timer's context, so the press is dropped if it is deleted first.
					QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
					return true;
				}
				case PanelAction::EnterFirst: {
					auto* list = panel->findChild<QListWidget*>(QStringLiteral("entryList"));
					if (list == nullptr || list->count() == 0) {
						error = "the save panel's list is empty";
						return false;
					}
					// Row 0 is made the current one before Return is sent, so the key acts on it
					// whatever was selected before.
					list->setFocus();
					list->setCurrentRow(0);
					QTest::keyClick(list, Qt::Key_Return);
					return true;
				}
			}
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

bool DisplayDriver::WaitForSavePanelList(const std::string& folder, const std::vector<std::string>& entries)
{
	return Poll(
		[folder, entries](Nothing&, std::string& error) {
			QtSavePanel* panel = ShownPanel(error);
			if (panel == nullptr)
				return false;
			std::string shown = QFile::encodeName(panel->directory().absolutePath()).toStdString();
			std::vector<std::string> lines = PanelLines(panel, "entryList");
			// Both must match exactly, the entries in their order too. The path is Qt's absolute
			// one, so a folder given with a slash at its end does not match.
			if (shown == folder && lines == entries)
				return true;
			// On failure the message lists what is shown, as in "the save panel shows /tmp: [a]
			// [b]". The brackets make spaces at the ends of names visible.
			std::ostringstream said;
			said << "the save panel shows " << shown << ":";
			for (const std::string& line : lines)
				said << " [" << line << "]";
			error = said.str();
			return false;
		},
		static_cast<Nothing*>(nullptr));
}

}	// namespace display

namespace display {

bool DisplayDriver::ReadPixels(const std::string& title, BRect area, std::vector<rgb_color>* colors)
{
	return Poll(
		[title, area](std::vector<rgb_color>& read, std::string& error) {
			QtWindow* window = FindWindow(title, error);
			if (window == nullptr)
				return false;
			QImage image = window->grab().toImage();
			// top(), bottom(), left() and right() are all inside the rectangle, hence the <= in
			// both loops. Colours come row by row from the top: an area 3 wide and 2 high gives 6,
			// and the second row begins at index 3.
			QRect wanted = ToQRect(area);
			if (!image.rect().contains(wanted)) {
				error = "the area lies outside the window";
				return false;
			}
			read.clear();
			for (int y = wanted.top(); y <= wanted.bottom(); y++) {
				for (int x = wanted.left(); x <= wanted.right(); x++) {
					QColor pixel = image.pixelColor(x, y);
					read.push_back(rgb_color{static_cast<uint8>(pixel.red()), static_cast<uint8>(pixel.green()),
						static_cast<uint8>(pixel.blue()), static_cast<uint8>(pixel.alpha())});
				}
			}
			return true;
		},
		colors);
}

bool DisplayDriver::UsePalette(DriverPalette which)
{
	return Call(
		[which](Nothing&, std::string&) {
			// Starts from the style's own palette and not from the current one, so calls do not
			// build on each other. A choice other than Dark and Clashing puts that palette back.
			QPalette palette = QApplication::style()->standardPalette();
			// QPalette::All covers the active, inactive and disabled states, so a colour does not
			// change when the window loses the focus.
			auto set = [&palette](QPalette::ColorRole role, QColor color) {
				palette.setColor(QPalette::All, role, color);
			};
			// Dark replaces the whole set of roles listed here. Clashing changes just five and
			// brings text close to its ground: Text 225 on Base 240, ButtonText 100 on Button 120.
			if (which == DriverPalette::Dark) {
				set(QPalette::Window, QColor(45, 45, 48));
				set(QPalette::WindowText, QColor(235, 235, 235));
				set(QPalette::Base, QColor(30, 30, 30));
				set(QPalette::AlternateBase, QColor(40, 40, 40));
				set(QPalette::Text, QColor(235, 235, 235));
				set(QPalette::Button, QColor(55, 55, 58));
				set(QPalette::ButtonText, QColor(235, 235, 235));
				set(QPalette::Light, QColor(80, 80, 80));
				set(QPalette::Midlight, QColor(65, 65, 65));
				set(QPalette::Mid, QColor(40, 40, 40));
				set(QPalette::Dark, QColor(25, 25, 25));
				set(QPalette::Shadow, QColor(0, 0, 0));
			} else if (which == DriverPalette::Clashing) {
				set(QPalette::WindowText, QColor(205, 205, 205));
				set(QPalette::Base, QColor(240, 240, 240));
				set(QPalette::Text, QColor(225, 225, 225));
				set(QPalette::Button, QColor(120, 120, 120));
				set(QPalette::ButtonText, QColor(100, 100, 100));
			}
			// Applies to the whole application and stays until the next call, so a test that
			// changes the palette has to set it back for those after it.
			QApplication::setPalette(palette);
			return true;
		},
		static_cast<Nothing*>(nullptr));
}

}	// namespace display
