// A test fixture that launches the main window as the entry point does,
// with the rate alert answered "Not now" and no program or page opened, and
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

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMessageBox>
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

class LaunchedMainWindow : public ::testing::Test {
protected:
    // Launches; `registerController` may put a stand-in in place of the
    // window controller's class.
    void launch(const std::function<void()>& registerController = {})
    {
        registerApplicationClasses();
        if (registerController)
            registerController();
        TALVENRate::setAlertRunner([](const Alert&) { return Alert::SecondButtonReturn; });
        Launcher::setUrlOpener([](const QUrl&) { return true; });
        Launcher::setProgramStarter([](const QString&, const QStringList&) { return true; });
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
        TALVENRate::setAlertRunner({});
        Launcher::setUrlOpener({});
        Launcher::setProgramStarter({});
    }

    std::unique_ptr<Application> application;
    TALVENWindowController* controller = nullptr;
    TALVENWindow* window = nullptr;
    TALVENAppDelegate* delegate = nullptr;
};
