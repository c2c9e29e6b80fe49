#include "QtSavePanel.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "AppDefs.h"
#include "EntryRef.h"
#include "Message.h"
#include "UserPlaces.h"

namespace display {

namespace {

constexpr int kIsFolderRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
// Typing narrows the list once the keys pause this long.
constexpr int kFilterDelayMs = 60;

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A folder's ref names it by its parent's path and its leaf; the root is
// {"/", ""}.
entry_ref FolderRef(const QString& folder)
{
	QFileInfo info(folder);
	if (info.absoluteFilePath() == QStringLiteral("/"))
		return entry_ref("/", "");
	return entry_ref(ToPath(info.absolutePath()).c_str(), ToPath(info.fileName()).c_str());
}

QString Grouped(size_t count) { return QLocale::system().toString(static_cast<qulonglong>(count)); }

// A line of the list that says something and names no entry. It has an
// icon as the entries do, so that every line is as high as the first.
void AddNote(QListWidget* list, const QString& text)
{
	auto* item = new QListWidgetItem(list->style()->standardIcon(QStyle::SP_MessageBoxInformation), text, list);
	item->setFlags(Qt::ItemIsEnabled);
	QFont font = item->font();
	font.setItalic(true);
	item->setFont(font);
}

}	// namespace

QtSavePanel::QtSavePanel(const SavePanelRequest& request) : fTarget(request.target)
{
	setWindowTitle(QStringLiteral("Save As"));
	setModal(false);
	resize(680, 440);

	fUp = new QToolButton(this);
	fUp->setObjectName(QStringLiteral("upButton"));
	fUp->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
	fUp->setToolTip(QStringLiteral("Parent folder (Alt+Up)"));
	fUp->setAccessibleName(QStringLiteral("Parent folder"));
	fWhere = new QLabel(this);
	fWhere->setObjectName(QStringLiteral("folderLabel"));
	fWhere->setTextFormat(Qt::PlainText);
	fWhere->setTextInteractionFlags(Qt::TextSelectableByMouse);
	fHidden = new QCheckBox(QStringLiteral("Show hidden files"), this);
	fHidden->setObjectName(QStringLiteral("hiddenBox"));
	fHidden->setToolTip(QStringLiteral("Ctrl+H"));

	fPlaces = new QListWidget(this);
	fPlaces->setObjectName(QStringLiteral("sidebar"));
	fPlaces->setAccessibleName(QStringLiteral("Places"));
	fPlaces->setMaximumWidth(170);
	for (const UserPlace& place : UserPlaces()) {
		QStyle::StandardPixmap icon = place.path == "/" ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon;
		if (place.label == "Home")
			icon = QStyle::SP_DirHomeIcon;
		auto* item = new QListWidgetItem(style()->standardIcon(icon), FromPath(place.label), fPlaces);
		item->setData(kPathRole, FromPath(place.path));
		item->setToolTip(FromPath(place.path));
	}

	fFolderIcon = style()->standardIcon(QStyle::SP_DirIcon);
	fFileIcon = style()->standardIcon(QStyle::SP_FileIcon);
	fEntries = new QListWidget(this);
	fEntries->setObjectName(QStringLiteral("entryList"));
	fEntries->setAccessibleName(QStringLiteral("Folder contents"));
	fEntries->setUniformItemSizes(true);
	fEntries->setIconSize(QSize(16, 16));
	fEntries->installEventFilter(this);

	auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
	fName = new QLineEdit(this);
	fName->setObjectName(QStringLiteral("fileNameEdit"));
	nameLabel->setBuddy(fName);

	fButtons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
	fButtons->setObjectName(QStringLiteral("buttonBox"));
	QPushButton* save = fButtons->button(QDialogButtonBox::Save);
	save->setDefault(true);
	save->setEnabled(false);

	auto* top = new QHBoxLayout;
	top->addWidget(fUp);
	top->addWidget(fWhere, 1);
	top->addWidget(fHidden);
	auto* middle = new QHBoxLayout;
	middle->addWidget(fPlaces);
	middle->addWidget(fEntries, 1);
	auto* bottom = new QHBoxLayout;
	bottom->addWidget(nameLabel);
	bottom->addWidget(fName, 1);
	auto* layout = new QVBoxLayout(this);
	layout->addLayout(top);
	layout->addLayout(middle, 1);
	layout->addLayout(bottom);
	layout->addWidget(fButtons);

	fFilterDelay = new QTimer(this);
	fFilterDelay->setSingleShot(true);
	fFilterDelay->setInterval(kFilterDelayMs);
	connect(fFilterDelay, &QTimer::timeout, this, &QtSavePanel::Refilter);
	connect(fName, &QLineEdit::textChanged, this, [this, save](const QString& text) {
		save->setEnabled(!text.isEmpty());
		fFilterDelay->start();
	});
	connect(fHidden, &QCheckBox::toggled, this, &QtSavePanel::Refilter);
	connect(fUp, &QToolButton::clicked, this, &QtSavePanel::GoUp);
	connect(fEntries, &QListWidget::itemActivated, this, &QtSavePanel::Activated);
	connect(fEntries, &QListWidget::itemClicked, this, &QtSavePanel::Picked);
	connect(fPlaces, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
		setDirectory(item->data(kPathRole).toString());
	});
	connect(fPlaces, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
		setDirectory(item->data(kPathRole).toString());
	});
	connect(fButtons, &QDialogButtonBox::accepted, this, &QtSavePanel::accept);
	connect(fButtons, &QDialogButtonBox::rejected, this, &QtSavePanel::reject);
	connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this, &QtSavePanel::GoUp);
	connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, fHidden,
		&QCheckBox::toggle);

	// Delivered on the listing's thread; the listing is stopped before this
	// object goes, and a call still queued goes with it. Only the newest
	// view counts, so a newer one replaces one not yet shown.
	fListing = std::make_unique<FolderListing>([this](ListingView view) {
		bool wake;
		{
			std::lock_guard guard(fDeliveredLock);
			wake = !fDelivered;
			fDelivered = std::move(view);
		}
		if (wake)
			QMetaObject::invokeMethod(this, &QtSavePanel::ShowDelivered, Qt::QueuedConnection);
	});
	setDirectory(FromPath(request.startDirectory));
	fName->setFocus();
}

QtSavePanel::~QtSavePanel() { fListing.reset(); }

void QtSavePanel::Present(const SavePanelRequest& request)
{
	fTarget = request.target;
	if (fPresented && !isVisible())
		setDirectory(fFolder);	// what was saved there since shows too
	fPresented = true;
	show();
	raise();
	activateWindow();
	fName->setFocus();
}

void QtSavePanel::Retire()
{
	fRetired = true;
	fListing.reset();
	// The replace question runs an event loop inside accept(); ending it
	// lets accept() return before the panel goes.
	for (QMessageBox* question : findChildren<QMessageBox*>()) {
		if (question->isVisible())
			question->done(QMessageBox::No);
	}
	hide();
	if (fAccepting == 0)
		deleteLater();
}

void QtSavePanel::setDirectory(const QString& folder)
{
	fFolder = QDir::cleanPath(QDir(folder).absolutePath());
	fWhere->setText(fFolder);
	fUp->setEnabled(fFolder != QStringLiteral("/"));
	fEntries->clear();
	AddNote(fEntries, QStringLiteral("Reading the folder…"));
	if (fListing)
		fGeneration = fListing->List(ToPath(fFolder), Query());
}

QString QtSavePanel::Typed() const { return fName->text(); }

ListingQuery QtSavePanel::Query() const
{
	ListingQuery query;
	QString typed = Typed();
	// A path is not a part of a name.
	if (!typed.contains(QLatin1Char('/')))
		query.contains = ToPath(typed);
	query.hidden = fHidden->isChecked();
	query.cap = kShownAtMost;
	return query;
}

void QtSavePanel::Refilter()
{
	if (fListing)
		fGeneration = fListing->Filter(Query());
}

void QtSavePanel::ShowDelivered()
{
	std::optional<ListingView> view;
	{
		std::lock_guard guard(fDeliveredLock);
		view.swap(fDelivered);
	}
	if (view)
		Show(std::move(*view));
}

void QtSavePanel::Show(ListingView view)
{
	if (view.generation != fGeneration)
		return;
	fEntries->clear();
	if (!view.complete) {
		AddNote(fEntries, QStringLiteral("Reading the folder… %1 entries so far").arg(Grouped(view.listed)));
		return;
	}
	if (view.error != 0)
		AddNote(fEntries, QStringLiteral("This folder cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(view.error))));
	for (const ListedEntry& entry : view.shown) {
		QString name = FromPath(entry.name);
		auto* item = new QListWidgetItem(entry.folder ? fFolderIcon : fFileIcon, name, fEntries);
		item->setData(kIsFolderRole, entry.folder);
		item->setData(kNameRole, name);
	}
	size_t more = view.matching - view.shown.size();
	QString typed = Typed();
	if (more > 0) {
		AddNote(fEntries, QStringLiteral("… and %1 more; type a part of a name to narrow the list").arg(Grouped(more)));
	} else if (view.matching == 0 && view.error == 0) {
		AddNote(fEntries, view.listed == 0 || Query().contains.empty()
			? QStringLiteral("This folder is empty")
			: QStringLiteral("No name here holds “%1”").arg(typed));
	}
}

void QtSavePanel::Activated(QListWidgetItem* item)
{
	if (item == nullptr || !item->data(kNameRole).isValid())
		return;
	QString name = item->data(kNameRole).toString();
	if (item->data(kIsFolderRole).toBool()) {
		setDirectory(QDir(fFolder).absoluteFilePath(name));
		return;
	}
	fName->setText(name);
	accept();
}

void QtSavePanel::Picked(QListWidgetItem* item)
{
	if (item != nullptr && item->data(kNameRole).isValid() && !item->data(kIsFolderRole).toBool())
		fName->setText(item->data(kNameRole).toString());
}

void QtSavePanel::GoUp()
{
	if (fFolder != QStringLiteral("/"))
		setDirectory(QFileInfo(fFolder).absolutePath());
}

bool QtSavePanel::eventFilter(QObject* watched, QEvent* event)
{
	if (watched == fEntries && event->type() == QEvent::KeyPress) {
		auto* key = static_cast<QKeyEvent*>(event);
		// Enter opens the entry under the cursor, and only that: the
		// dialog's own Save must not follow.
		if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
			Activated(fEntries->currentItem());
			return true;
		}
		if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
			GoUp();
			return true;
		}
	}
	return QDialog::eventFilter(watched, event);
}

bool QtSavePanel::TakeName()
{
	QString typed = Typed();
	if (typed.isEmpty() || fRetired)
		return false;
	if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
		typed = QDir::homePath() + typed.mid(1);
	QString path = QDir::cleanPath(QDir(fFolder).absoluteFilePath(typed));
	QFileInfo chosen(path);
	if (chosen.isDir()) {
		setDirectory(path);
		fName->clear();
		return false;
	}
	QString folder = chosen.absolutePath();
	if (typed.endsWith(QLatin1Char('/')) || !QFileInfo(folder).isDir()) {
		QMessageBox missing(QMessageBox::Warning, windowTitle(),
			QStringLiteral("The folder “%1” does not exist.").arg(typed.endsWith(QLatin1Char('/')) ? path : folder),
			QMessageBox::Ok, this);
		missing.exec();
		return false;
	}
	// A link there, even one leading nowhere, is a file the save replaces.
	struct stat info;
	if (lstat(ToPath(path).c_str(), &info) == 0) {
		QMessageBox question(QMessageBox::Question, windowTitle(),
			QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(chosen.fileName()),
			QMessageBox::Yes | QMessageBox::No, this);
		question.setDefaultButton(QMessageBox::No);
		if (question.exec() != QMessageBox::Yes || fRetired)
			return false;
	}
	entry_ref ref = FolderRef(folder);
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &ref);
	request.AddString("name", ToPath(chosen.fileName()));
	fTarget.SendMessage(&request);
	return true;
}

void QtSavePanel::accept()
{
	fAccepting++;
	bool taken = TakeName();
	fAccepting--;
	if (taken && !fRetired)
		QDialog::accept();
	if (fRetired && fAccepting == 0)
		deleteLater();
}

}	// namespace display
