// The window controller's folders from outside the window: a folder named
// at start or handed over by a second start (with the window raised), a
// folder dropped on the window; and the About box.

#include "app/TALVENWindowController.h"

#include "folders/TALVENScanViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Launcher.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>

#include "VantoryBuildInfo.h"

namespace {

// The local folders among dropped URLs.
QList<QUrl> droppedFolders(const QMimeData* data)
{
    QList<QUrl> folders;
    if (!data || !data->hasUrls())
        return folders;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            folders << url;
    }
    return folders;
}

} // namespace

void TALVENWindowController::activateWithFolders(const QList<QUrl>& folders, const QString& activationToken)
{
    // Qt's Wayland platform hands this token to the compositor with the
    // activation, which lets the window come to the front; elsewhere it
    // must not linger for the programs started later.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (window_) {
        if (window_->isMinimized())
            window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    if (!activationToken.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    if (folders.isEmpty())
        return;
    scanFolders(folders);
}

void TALVENWindowController::scanFolders(const QList<QUrl>& folders)
{
    if (folders.isEmpty())
        return;
    if (isFolderScanRunning()) {
        scanRunningAlert();
        return;
    }
    // One folder scan runs at a time: the first folder is scanned.
    const QUrl folder = folders.first();
    if (!folder.isLocalFile() || !QFileInfo(folder.toLocalFile()).isDir()) {
        Alert alert;
        alert.addButtonWithTitle(QStringLiteral("ok"));
        alert.setMessageText(QStringLiteral("Vantory Message"));
        alert.setInformativeText(QStringLiteral("%1 is not a folder that can be scanned.")
                                     .arg(folder.isLocalFile() ? folder.toLocalFile() : folder.toDisplayString()));
        alert.setAlertStyle(Alert::Warning);
        alert.beginSheetModalForWindow(window_, [](int) {});
        return;
    }
    selectSection(FolderScan);
    scanFolderInScanSection(folder);
}

void TALVENWindowController::scanFolderInScanSection(const QUrl& folder)
{
    if (avc_)
        avc_->scanFolderAtURL(folder);
}

bool TALVENWindowController::handleWindowDrop(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFolders(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> folders = droppedFolders(drop->mimeData());
        if (folders.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        scanFolders(folders);
        return true;
    }
    default:
        return false;
    }
}

QString TALVENWindowController::aboutText()
{
    const QString home = QStringLiteral(VANTORY_HOMEPAGE);
    return QStringLiteral("<p><b>%1 %2</b></p>"
                          "<p>Shows where disk space goes.</p>"
                          "<p>Free software under the GNU General Public License, version 3 or (at your option) "
                          "any later version.</p>"
                          "<p><a href=\"%3\">%3</a></p>")
        .arg(QStringLiteral(VANTORY_APP_NAME), QStringLiteral(VANTORY_VERSION), home.toHtmlEscaped());
}

void TALVENWindowController::showAbout()
{
    if (aboutBox_) {
        aboutBox_->raise();
        aboutBox_->activateWindow();
        return;
    }
    auto* box = new QMessageBox(window_);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About %1").arg(QStringLiteral(VANTORY_APP_NAME)));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText());
    box->setIconPixmap(Application::applicationIcon().pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Close);
    // The home page opens the way the other links do.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(label, &QLabel::linkActivated, box, [](const QString& link) { Launcher::openUrl(QUrl(link)); });
    }
    aboutBox_ = box;
    box->open();
}
