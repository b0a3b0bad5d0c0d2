// Connects the application delegate to the launch events of Application.

#include "app/AppLaunch.h"

#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "platform/Application.h"

#include <QObject>
#include <QPointer>

namespace {

// Passes the launch events on to the delegate, for as long as both live.
class DelegateBridge : public QObject, public ApplicationDelegate {
public:
    DelegateBridge(TALVENAppDelegate* delegate, QObject* parent)
        : QObject(parent)
        , delegate_(delegate)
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
    void applicationWillTerminate() override
    {
        if (delegate_)
            delegate_->applicationWillTerminate();
    }

private:
    QPointer<TALVENAppDelegate> delegate_;
};

} // namespace

void attachApplicationDelegate(Application& application)
{
    auto* delegate = application.findObject<TALVENAppDelegate>();
    if (!delegate)
        return;
    application.setDelegate(new DelegateBridge(delegate, &application));
}

int vantoryMain(int argc, char** argv)
{
    return applicationMain(argc, argv, QString::fromLatin1(kMainInterfaceFile), registerApplicationClasses,
                           attachApplicationDelegate);
}
