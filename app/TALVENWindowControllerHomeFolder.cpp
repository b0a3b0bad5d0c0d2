// The window controller's home-folder setting: choosing another folder for
// the home-folder section or forgetting it, then the message that the
// application ends so that the change takes effect at the next start.

#include "app/TALVENWindowController.h"

#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QPointer>

namespace {

const QString kHomeFolderKey = QStringLiteral("homeFolder");

void showMessage(QWidget* window, const QString& text, std::function<void(int)> completion)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    alert.setInformativeText(text);
    alert.setAlertStyle(Alert::Warning);
    alert.beginSheetModalForWindow(window, std::move(completion));
}

} // namespace

void TALVENWindowController::customHomeFolder()
{
    OpenPanel panel = OpenPanel::openPanel();
    panel.setDirectoryURL(QDir::homePath());
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);
    panel.setAllowsMultipleSelection(false);
    panel.setPrompt(QStringLiteral("Save"));
    QPointer<TALVENWindowController> self(this);
    panel.beginSheetModalForWindow(window_, [self, panel](bool ok) {
        if (!ok || !self)
            return;
        const QByteArray bookmark = Bookmark::bookmarkDataForURL(panel.URL());
        if (bookmark.isNull()) {
            // The folder went away after the panel closed: the stored
            // setting stays, and nothing quits.
            showMessage(self->window_, QStringLiteral("The folder could not be used.\nPlease choose it again."),
                        [](int) {});
            return;
        }
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(bookmark, kHomeFolderKey);
        defaults.synchronize();
        self->restartAlert();
    });
}

void TALVENWindowController::removeHomeFolder()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A URL without a scheme cannot be bookmarked, and storing no bookmark
    // removes the key; it is also removed outright.
    Bookmark::storeBookmarkForURL(defaults, QUrl(QStringLiteral("/Temp")), kHomeFolderKey);
    defaults.removeObjectForKey(kHomeFolderKey);
    defaults.synchronize();
    restartAlert();
}

void TALVENWindowController::restartAlert()
{
    QPointer<TALVENWindowController> self(this);
    showMessage(window_, QStringLiteral("Saving changes and exiting.\nPlease restart the app."), [self](int returnCode) {
        if (self)
            self->restartAlertDidEnd(returnCode);
    });
}

void TALVENWindowController::restartAlertDidEnd(int returnCode)
{
    // The application's normal end: the delegate is told, the scans are
    // cancelled and the background steps waited for.
    if (returnCode == Alert::FirstButtonReturn)
        terminate();
}
