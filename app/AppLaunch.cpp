// Connects the application delegate to the launch events of Application.

#include "app/AppLaunch.h"

#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "app/TALVENWindowController.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"
#include "platform/Application.h"
#include "platform/DocumentDirectory.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "VantoryBuildInfo.h"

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

void attachSingleInstance(Application& application, SingleInstance& instance, const QList<QUrl>& folders)
{
    QPointer<TALVENWindowController> controller = application.findObject<TALVENWindowController>();
    if (!controller)
        return;
    QObject::connect(&instance, &SingleInstance::activationRequested, controller,
                     [controller](const QList<QUrl>& asked, const QString& token) {
                         if (controller)
                             controller->activateWithFolders(asked, token);
                     });
    if (!folders.isEmpty()) {
        // After the window is up and the event loop runs.
        QTimer::singleShot(0, controller, [controller, folders] {
            if (controller)
                controller->scanFolders(folders);
        });
    }
}

namespace {

// Where the lock lives that stands in for the bus name: the session's
// runtime folder, else beside the stored scans.
QString instanceLockPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = documentDirectory();
    return folder + QStringLiteral("/" VANTORY_APP_ID ".lock");
}

QString activationToken()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (!token.isEmpty())
            return token;
    }
    return QString();
}

} // namespace

int vantoryMain(int argc, char** argv)
{
    // Made once Qt runs; it goes with the Application object, before the Qt
    // application and its bus connections.
    SingleInstance* instance = nullptr;
    QList<QUrl> folders;
    const auto claim = [&instance, &folders]() -> int {
        QStringList refused;
        folders = SingleInstance::folderArguments(QCoreApplication::arguments(), QDir::currentPath(), &refused);
        for (const QString& why : refused)
            std::fprintf(stderr, "vantory: %s\n", qPrintable(why));
        if (!refused.isEmpty() && folders.isEmpty())
            return 2;
        instance = new SingleInstance(QStringLiteral(VANTORY_APP_ID), QString(), instanceLockPath(),
                                      QCoreApplication::instance());
        const SingleInstance::Claim claimed = instance->claim(folders, activationToken());
        if (claimed == SingleInstance::Claim::First)
            return -1;
        delete instance;
        instance = nullptr;
        if (claimed == SingleInstance::Claim::HandedOver)
            return 0;
        std::fprintf(stderr,
                     "vantory: Vantory is running already (%s is locked), and without a session bus it cannot be "
                     "asked to show its window.\n",
                     qPrintable(instanceLockPath()));
        return 1;
    };
    const auto loaded = [&instance, &folders](Application& application) {
        attachApplicationDelegate(application);
        if (!instance)
            return;
        instance->setParent(&application);
        attachSingleInstance(application, *instance, folders);
    };
    return applicationMain(argc, argv, QString::fromLatin1(kMainInterfaceFile), registerApplicationClasses, loaded,
                           claim);
}
