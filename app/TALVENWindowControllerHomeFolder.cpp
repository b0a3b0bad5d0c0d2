// The window controller's home-folder setting: choosing another folder for
// the home-folder section or forgetting it, then the message that the
// application ends so that the change takes effect at the next start.

#include "app/TALVENWindowController.h"

#include "folders/TALVENHomeViewController.h"
#include "platform/Alert.h"
#include "platform/OpenPanel.h"

#include <QPointer>

void TALVENWindowController::customHomeFolder()
{
    OpenPanel panel = TALVENHomeViewController::homeFolderPanel();
    QPointer<TALVENWindowController> self(this);
    panel.beginSheetModalForWindow(window_, [self, panel](bool ok) {
        if (!ok || !self)
            return;
        if (!TALVENHomeViewController::storeHomeFolder(self->context().defaults(), panel.URL())) {
            // The folder went away after the panel closed: the stored
            // setting stays, and nothing quits.
            TALVENHomeViewController::showMessage(
                self->window_, QStringLiteral("The folder could not be used.\nPlease choose it again."), [](int) {});
            return;
        }
        self->restartAlert();
    });
}

void TALVENWindowController::removeHomeFolder()
{
    TALVENHomeViewController::forgetHomeFolder(context().defaults());
    restartAlert();
}

void TALVENWindowController::restartAlert()
{
    QPointer<TALVENWindowController> self(this);
    TALVENHomeViewController::showMessage(window_, QStringLiteral("Saving changes and exiting.\nPlease restart the app."),
                                          [self](int returnCode) {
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
