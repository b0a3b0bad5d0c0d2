// The application's entry: makes the Qt application, loads the main
// interface file (which makes the application delegate and the window
// controller), shows its window and runs the event loop. Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>

// What the application tells the object that plays its delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // After the main window is up and before the event loop starts.
    virtual void applicationDidFinishLaunching() {}
    // True: closing the last window ends the application.
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    // When the event loop has ended, before anything is destroyed: the place
    // to cancel work that runs on background threads.
    virtual void applicationWillTerminate() {}
};

class Application : public QObject {
    Q_OBJECT

public:
    explicit Application(QObject* parent = nullptr);
    // Destroys what the main interface file made.
    ~Application() override;

    // Loads "<name>.ui" with this object as owner and keeps what it made;
    // false when the file made nothing. The first top-level widget is the
    // main window; it is not shown yet.
    bool loadMainInterfaceFile(const QString& name);
    QWidget* mainWindow() const { return mainWindow_; }
    const QList<QObject*>& topLevelObjects() const { return topLevelObjects_; }

    // The first object of class T the main interface file made, or nullptr.
    template <class T>
    T* findObject() const
    {
        for (QObject* top : topLevelObjects_) {
            if (auto* found = qobject_cast<T*>(top))
                return found;
            if (auto* found = top->findChild<T*>())
                return found;
        }
        return nullptr;
    }

    // Not owned; may be null.
    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationDelegate* delegate() const { return delegate_; }

    // Shows the main window, then tells the delegate the launch is done and
    // applies its answer about the last window.
    void finishLaunching();
    // finishLaunching(), the event loop, then terminate().
    int run();

    // The end of the process, before anything is destroyed: tells the
    // delegate (applicationWillTerminate(), which cancels what it has
    // running), then waits up to terminationTimeout() for the background
    // steps to end, so that none of them reaches an object that is being
    // freed. Answers backgroundWorkEnded().
    bool terminate();
    // True after terminate() when no background step was left running. When
    // false, what the interface file made must not be destroyed: a step still
    // running may reach it.
    bool backgroundWorkEnded() const { return backgroundWorkEnded_; }
    std::chrono::milliseconds terminationTimeout() const { return terminationTimeout_; }
    void setTerminationTimeout(std::chrono::milliseconds timeout) { terminationTimeout_ = timeout; }

    // Where the desktop puts the close, minimise and maximise buttons: the
    // user default "windowButtonLayout" when set, else GNOME's
    // "button-layout" setting in a desktop session with gsettings; in the text
    // (e.g. "close,minimize,maximize:" or "appmenu:minimize,close") buttons
    // before the colon are on the left.
    static bool windowButtonsOnLeft();
    static bool windowButtonsOnLeftInLayout(const QString& layout);

    // The icon theme's icon named by the application id (installed under
    // share/icons/hicolor), else the copy compiled into the program.
    static QIcon applicationIcon();

    // --version and --help, which need no display: prints the answer to
    // `out` and answers 0; -1 when neither is among the arguments.
    static int answerInformationOptions(int argc, char** argv, std::FILE* out);

private:
    QList<QObject*> topLevelObjects_;
    QPointer<QWidget> mainWindow_;
    ApplicationDelegate* delegate_ = nullptr;
    std::chrono::milliseconds terminationTimeout_{std::chrono::seconds(5)};
    bool backgroundWorkEnded_ = false;
};

// main() in one call: the Qt application with the given arguments, then
// `prepare` (register classes), `beforeLoading` (when given: a code of 0 or
// more ends the process with it there, as a second start handed to the
// running one does), the main interface file, `launched` (connect the
// delegate), run. Answers the process's exit code; 1 when the main
// interface file cannot be loaded. When background steps are still running
// after the bounded wait, the process ends at once without destroying the
// delegate and the window controller (they live until the process ends).
int applicationMain(int argc, char** argv, const QString& mainInterfaceFile, const std::function<void()>& prepare,
                    const std::function<void(Application&)>& loaded,
                    const std::function<int()>& beforeLoading = {});
