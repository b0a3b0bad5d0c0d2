// A test fixture that launches the main window as the entry point does,
// with the rate alert answered "Not now", no program or page opened and a
// history of its own, and
// tears it down again; `relaunch()` plays a restart on the same user defaults.
#pragma once

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "app/TALVENRate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Launcher.h"
#include "platform/NibLoader.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The value as the user-defaults file on disk holds it now (what another
// process would read): the tagged JSON value, e.g. {"integer": "2"}; empty
// when the file lacks the key.
inline QJsonValue storedDefault(const char* key)
{
    QFile file(UserDefaults::standardFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject values =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("values")).toObject();
    return values.value(QString::fromLatin1(key));
}

inline QJsonValue storedInteger(int64_t value)
{
    return QJsonObject{{QStringLiteral("integer"), QString::number(value)}};
}

// The seams of a launch that asks nothing and opens nothing: the rate alert
// answered "Not now", no program started and no page opened; the history
// kept in `historyFolder` (the shared store when empty).
inline TALVENAppContext::Seams quietSeams(const QString& historyFolder = {})
{
    TALVENAppContext::Seams seams;
    seams.historyFolder = historyFolder;
    seams.alertRunner = [](const Alert&) { return Alert::SecondButtonReturn; };
    seams.urlOpener = [](const QUrl&) { return true; };
    seams.programStarter = [](const QString&, const QStringList&) { return true; };
    return seams;
}

// Has the main interface file make its delegate on the standard user
// defaults and notification centre with `seams`. Call after
// registerApplicationClasses(), which puts back the plain delegate.
inline void registerDelegateWithSeams(TALVENAppContext::Seams seams)
{
    NibLoader::registerObjectFactory(QStringLiteral("TALVENAppDelegate"), [seams](QObject* parent) -> QObject* {
        return new TALVENAppDelegate(UserDefaults::standardUserDefaults(), UserNotificationCenter::defaultCenter(),
                                     seams, parent);
    });
}

class LaunchedMainWindow : public ::testing::Test {
protected:
    // Launches; `registerController` may put a stand-in in place of the
    // window controller's class, and seams() are the delegate's.
    void launch(const std::function<void()>& registerController = {})
    {
        registerApplicationClasses();
        registerDelegateWithSeams(seams());
        if (registerController)
            registerController();
        application = std::make_unique<Application>();
        ASSERT_TRUE(application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile)));
        attachApplicationDelegate(*application);
        application->finishLaunching();
        controller = application->findObject<TALVENWindowController>();
        window = application->findObject<TALVENWindow>();
        delegate = application->findObject<TALVENAppDelegate>();
        ASSERT_TRUE(controller && window && delegate);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void quit()
    {
        if (window) {
            if (QMessageBox* box = Alert::visibleAlert(window))
                box->done(0);
        }
        application.reset();
        controller = nullptr;
        window = nullptr;
        delegate = nullptr;
    }

    void relaunch(const std::function<void()>& registerController = {})
    {
        quit();
        launch(registerController);
    }

    void SetUp() override
    {
        for (const char* key : {"TALVENRate_version_num", "TALVENRate_run_count", "frameForNonFullScreenMode",
                                "hiddenItemPreference", "largeFilePreference", "showNotificationPreference",
                                "notificationSoundPreference", "diskGraphColorPreference",
                                "folderGraphColorPreference"})
            UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        UserDefaults::standardUserDefaults().synchronize();
    }

    void TearDown() override
    {
        quit();
        registerApplicationClasses();
    }

    // What the delegate of the next launch is made with: quietSeams() on a
    // history of this test's own, kept across relaunches.
    virtual TALVENAppContext::Seams seams() const { return quietSeams(historyFolder_.path()); }

    QTemporaryDir historyFolder_;

    std::unique_ptr<Application> application;
    TALVENWindowController* controller = nullptr;
    TALVENWindow* window = nullptr;
    TALVENAppDelegate* delegate = nullptr;
};
