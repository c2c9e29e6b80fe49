#include "QtSavePanel.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "AppDefs.h"
#include "EntryRef.h"
#include "Message.h"

namespace display {

namespace {

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A folder's ref names it by its parent's path and its leaf; the root is
// {"/", ""}.
entry_ref FolderRef(const QString& folder)
{
	QFileInfo info(folder);
	if (info.absoluteFilePath() == QStringLiteral("/"))
		return entry_ref("/", "");
	return entry_ref(ToPath(info.absolutePath()).c_str(), ToPath(info.fileName()).c_str());
}

}	// namespace

QtSavePanel::QtSavePanel(const SavePanelRequest& request) : fTarget(request.target)
{
	setOption(QFileDialog::DontUseNativeDialog);
	setAcceptMode(QFileDialog::AcceptSave);
	setFileMode(QFileDialog::AnyFile);
	setModal(false);
	setDirectory(QFile::decodeName(request.startDirectory.c_str()));
	connect(this, &QDialog::accepted, this, &QtSavePanel::Confirmed);
}

void QtSavePanel::Present(const SavePanelRequest& request)
{
	fTarget = request.target;
	show();
	raise();
	activateWindow();
}

void QtSavePanel::Retire()
{
	fRetired = true;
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

void QtSavePanel::accept()
{
	fAccepting++;
	QFileDialog::accept();
	fAccepting--;
	if (fRetired && fAccepting == 0)
		deleteLater();
}

void QtSavePanel::Confirmed()
{
	if (fRetired)
		return;
	QStringList chosen = selectedFiles();
	if (chosen.isEmpty())
		return;
	QFileInfo file(chosen.first());
	entry_ref folder = FolderRef(file.absolutePath());
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &folder);
	request.AddString("name", ToPath(file.fileName()));
	fTarget.SendMessage(&request);
}

}	// namespace display
