// Connects the application delegate to the launch events of Application.

#include "app/AppLaunch.h"

#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"
#include "platform/Application.h"

#include <QObject>
#include <QPointer>

namespace {

// Every object of class T that the main interface file made, and those they
// made in turn (the window controller's sections).
template <class T>
QList<T*> madeObjects(const Application& application)
{
    QList<T*> found;
    for (QObject* top : application.topLevelObjects()) {
        if (auto* object = qobject_cast<T*>(top))
            found << object;
        found << top->findChildren<T*>();
    }
    return found;
}

// Passes the launch events on to the delegate, for as long as both live.
class DelegateBridge : public QObject, public ApplicationDelegate {
public:
    DelegateBridge(TALVENAppDelegate* delegate, Application& application)
        : QObject(&application)
        , delegate_(delegate)
        , application_(application)
    {
    }

    void applicationDidFinishLaunching() override
    {
        if (delegate_)
            delegate_->applicationDidFinishLaunching();
    }
    bool applicationShouldTerminateAfterLastWindowClosed() override
    {
        return !delegate_ || delegate_->applicationShouldTerminateAfterLastWindowClosed();
    }
    // The scans still running are cancelled as if their Cancel was pressed,
    // so that their steps end while everything they report to stands.
    void applicationWillTerminate() override
    {
        if (delegate_)
            delegate_->applicationWillTerminate();
        cancelScans(application_);
    }

private:
    QPointer<TALVENAppDelegate> delegate_;
    Application& application_;
};

} // namespace

void cancelScans(const Application& application)
{
    for (TALVENScanViewController* section : madeObjects<TALVENScanViewController>(application))
        section->cancelScan();
    for (TALVENHomeViewController* section : madeObjects<TALVENHomeViewController>(application))
        section->cancelScan();
}

void attachApplicationDelegate(Application& application)
{
    auto* delegate = application.findObject<TALVENAppDelegate>();
    if (!delegate)
        return;
    application.setDelegate(new DelegateBridge(delegate, application));
}

int vantoryMain(int argc, char** argv)
{
    return applicationMain(argc, argv, QString::fromLatin1(kMainInterfaceFile), registerApplicationClasses,
                           attachApplicationDelegate);
}
