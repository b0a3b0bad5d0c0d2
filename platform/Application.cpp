// Start-up and the desktop conventions the main window follows.

#include "platform/Application.h"

#include "platform/Threads.h"

#include "platform/NibLoader.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "VantoryBuildInfo.h"

Application::Application(QObject* parent)
    : QObject(parent)
{
}

Application::~Application()
{
    // The objects a file makes beside its top-level widget are that widget's
    // children and go with it, so each is checked again before deleting.
    QList<QPointer<QObject>> made;
    for (QObject* object : topLevelObjects_)
        made << object;
    for (const QPointer<QObject>& object : made) {
        if (object && !object->parent())
            delete object.data();
    }
}

bool Application::loadMainInterfaceFile(const QString& name)
{
    topLevelObjects_ = NibLoader::loadNibNamed(name, this);
    for (QObject* object : topLevelObjects_) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            mainWindow_ = widget;
            break;
        }
    }
    return !topLevelObjects_.isEmpty();
}

void Application::finishLaunching()
{
    if (mainWindow_)
        mainWindow_->show();
    const bool quitOnLastWindow = !delegate_ || delegate_->applicationShouldTerminateAfterLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    if (delegate_)
        delegate_->applicationDidFinishLaunching();
}

int Application::run()
{
    finishLaunching();
    const int code = QApplication::exec();
    terminate();
    return code;
}

bool Application::terminate()
{
    if (delegate_)
        delegate_->applicationWillTerminate();
    // The steps hand their results to the main thread without waiting for it,
    // so blocking it here cannot hold them up; what they queue is dropped with
    // the Qt application.
    backgroundWorkEnded_ = waitForBackgroundThreads(terminationTimeout_);
    return backgroundWorkEnded_;
}

bool Application::windowButtonsOnLeftInLayout(const QString& layout)
{
    const int colon = layout.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QStringList left = layout.left(colon).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& button : left) {
        const QString word = button.trimmed();
        if (word == QLatin1String("close") || word == QLatin1String("minimize") || word == QLatin1String("maximize"))
            return true;
    }
    return false;
}

bool Application::windowButtonsOnLeft()
{
    const QString configured = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("windowButtonLayout"));
    if (!configured.isEmpty())
        return windowButtonsOnLeftInLayout(configured);
    // Outside a desktop session (tests, a bare X server) there is no layout to ask for.
    if (qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP")
        || QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return false;
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.preferences"),
                     QStringLiteral("button-layout")});
    if (!gsettings.waitForFinished(1000) || gsettings.exitCode() != 0) {
        gsettings.kill();
        gsettings.waitForFinished(100);
        return false;
    }
    QString layout = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    if (layout.size() >= 2 && layout.startsWith(QLatin1Char('\'')) && layout.endsWith(QLatin1Char('\'')))
        layout = layout.mid(1, layout.size() - 2);
    return windowButtonsOnLeftInLayout(layout);
}

QIcon Application::applicationIcon()
{
    return QIcon::fromTheme(QStringLiteral(VANTORY_APP_ID),
                            QIcon(QStringLiteral(":/" VANTORY_APP_ID ".svg")));
}

int Application::answerInformationOptions(int argc, char** argv, std::FILE* out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--version") {
            std::fputs("vantory " VANTORY_VERSION "\n", out);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs("usage: vantory [Qt options] [FOLDER]\n"
                       "       vantory --help | --version\n"
                       "\n"
                       "Shows where disk space goes: the mounted drives, the home folder and any\n"
                       "folder measured into a tree of sizes, and the history of scans.\n"
                       "With a FOLDER (a path or a file: URL), scans it in the Folder Scan section;\n"
                       "when Vantory is running already, its window comes up and scans it.\n"
                       "\n"
                       "  --version   print the version\n"
                       "  -h, --help  print this text\n",
                       out);
            return 0;
        }
    }
    return -1;
}

int applicationMain(int argc, char** argv, const QString& mainInterfaceFile, const std::function<void()>& prepare,
                    const std::function<void(Application&)>& loaded, const std::function<int()>& beforeLoading)
{
    // Answered before Qt starts, so that they work without a display.
    if (const int code = Application::answerInformationOptions(argc, argv, stdout); code >= 0)
        return code;
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral(VANTORY_APP_NAME));
    QApplication::setApplicationDisplayName(QStringLiteral(VANTORY_APP_NAME));
    QApplication::setApplicationVersion(QStringLiteral(VANTORY_VERSION));
    // Docks and compositors match the window to its desktop entry by this
    // name; the icon is the theme's of the same name, else the built-in one.
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTORY_APP_ID));
    QApplication::setWindowIcon(Application::applicationIcon());

    if (prepare)
        prepare();
    if (beforeLoading) {
        if (const int code = beforeLoading(); code >= 0)
            return code;
    }
    int status = 0;
    {
        Application application;
        if (!application.loadMainInterfaceFile(mainInterfaceFile)) {
            qCritical("%s: the main interface file \"%s\" could not be loaded", VANTORY_APP_NAME,
                      qPrintable(mainInterfaceFile));
            return 1;
        }
        if (loaded)
            loaded(application);
        status = application.run();
        if (!application.backgroundWorkEnded()) {
            // A step stuck past the wait (a hung network file system) may still
            // reach the delegate, the window controller or Qt: end here, with
            // all of them standing, rather than free them under it.
            qWarning("%s: background work still running at exit; ending without tear-down", VANTORY_APP_NAME);
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
    }
    return status;
}
