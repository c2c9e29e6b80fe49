// The save panel: a dialog of its own, not modal, that stays quick in a
// folder of millions of entries. The folder is read on a thread of its
// own (names and types, no stat per name); the list shows folders first,
// then files, narrowed to the names holding what is typed, and at most a
// thousand of them, with a last line saying how many more there are: no
// one scrolls through a hundred thousand names, and typing finds any of
// them at once. A side bar holds the user's places. Each confirmation
// posts B_SAVE_REQUESTED with "directory" (entry_ref of the chosen folder)
// and "name" (the file name) to the target; it asks before replacing a
// file; confirming and cancelling hide it. Display thread only.
#pragma once

#include <QDialog>
#include <QDir>
#include <QIcon>

#include <memory>
#include <mutex>
#include <optional>

#include "Display.h"
#include "FolderListing.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolButton;

namespace display {

class QtSavePanel : public QDialog {
	Q_OBJECT

public:
	explicit QtSavePanel(const SavePanelRequest& request);
	~QtSavePanel() override;

	// Shows the panel: in its start folder the first time, afterwards
	// where the user left it.
	void Present(const SavePanelRequest& request);
	// Posts nothing more, answers a pending replace question with no, and
	// deletes the panel once no call of its own is under way.
	void Retire();

	QDir directory() const { return QDir(fFolder); }
	void setDirectory(const QString& folder);

	// Most entries the list shows at once.
	static constexpr size_t kShownAtMost = 1000;

protected:
	void accept() override;
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void Show(ListingView view);
	void ShowDelivered();
	void Refilter();
	void Activated(QListWidgetItem* item);
	void Picked(QListWidgetItem* item);
	void GoUp();
	// True when the name was taken and posted; false when it named a
	// folder (now shown), or the user kept the file that is there.
	bool TakeName();
	ListingQuery Query() const;
	QString Typed() const;

	BMessenger fTarget;
	QString fFolder;
	uint64_t fGeneration = 0;
	// The listing's newest view, handed over under the lock: nothing the
	// listing's thread makes is touched or freed by Qt across threads.
	std::mutex fDeliveredLock;
	std::optional<ListingView> fDelivered;
	std::unique_ptr<FolderListing> fListing;
	QLabel* fWhere = nullptr;
	QToolButton* fUp = nullptr;
	QListWidget* fPlaces = nullptr;
	QListWidget* fEntries = nullptr;
	QLineEdit* fName = nullptr;
	QCheckBox* fHidden = nullptr;
	QDialogButtonBox* fButtons = nullptr;
	QTimer* fFilterDelay = nullptr;
	QIcon fFolderIcon, fFileIcon;
	int fAccepting = 0;
	bool fPresented = false;
	bool fRetired = false;
};

}	// namespace display
