// Frames per second of the main window's two full-screen animations (in and
// out) with the folder-scan table showing a level of 1,000,000 rows, on the
// display the process runs on (Xvfb in the runner script). With --shots DIR
// it also photographs the screen: the preference sheet, and the window
// before, during the second phase in, in full screen, during the second
// phase out, and after.
//
// The application runs as it starts for the user, on a private home whose
// newest recorded scan is a folder of that many files.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "app/TALVENRate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowController.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/NibLoader.h"
#include "platform/TableView.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTTreeArchive.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Counts the frames the window paints and the longest gap between two.
class FrameCounter : public QObject {
public:
    // The filter sits on the window object alone, so paint events delivered to its child widgets
    // are not counted and a frame does not add one count per widget.
    explicit FrameCounter(QWidget* window) { window->installEventFilter(this); }

    void start()
    {
        frames_ = 0;
        longestGapMs_ = 0;
        clock_.start();
        lastFrameMs_ = 0;
    }
    int frames() const { return frames_; }
    double longestGapMs() const { return longestGapMs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The clock is invalid until the first start(), which keeps paints from before the first
        // transition out of the figures.
        if (event->type() == QEvent::Paint && clock_.isValid()) {
            const double now = clock_.nsecsElapsed() / 1e6;
            // lastFrameMs_ is 0 after start(), so the first gap runs from the start of the phase:
            // a first paint at 30 ms counts as a 30 ms gap. The time after the last paint does not
            // enter.
            longestGapMs_ = std::max(longestGapMs_, now - lastFrameMs_);
            lastFrameMs_ = now;
            ++frames_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer clock_;
    int frames_ = 0;
    double lastFrameMs_ = 0;
    double longestGapMs_ = 0;
};

struct PhaseResult {
    double seconds = 0;     // as asked
    double elapsedMs = 0;   // as run
    int frames = 0;
    double longestGapMs = 0;
};

// Set once by main() from --shots. While it is empty, shoot() returns at once and the run only
// measures.
QString shotsFolder;

void shoot(const char* name)
{
    if (shotsFolder.isEmpty())
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // No client may read a Wayland screen; Weston's own screenshooter
        // (weston --debug) writes wayland-screenshot-<time>.png instead.
        const QString folder = QDir(shotsFolder).filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        // The folder is passed as the working directory, which is where the picture lands, so each
        // shot gets a folder of its own name. The process is detached: true means it started, not
        // that the picture is written.
        const bool started = QProcess::startDetached(QStringLiteral("weston-screenshooter"), {}, folder);
        std::printf("shot %s: %s\n", qPrintable(folder), started ? "screenshooter started" : "no screenshooter");
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString path = QDir(shotsFolder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // Window id 0 grabs the whole screen, not just this window. A missing screen and a failed save
    // both end in the message below.
    if (screen && screen->grabWindow(0).save(path))
        std::printf("shot %s\n", qPrintable(path));
    else
        std::printf("shot %s could not be taken\n", name);
}

bool makeRecord(int files)
{
    auto root = VNTFileContainer::make("/bench/many", 0);
    // The sizes vary without a random source, so each run builds the same tree: file 0 has 1,000
    // bytes, file 1 has 105,729, and file 48 wraps round to 27,992. The cast is needed because the
    // product passes the range of int well before a million files.
    for (int i = 0; i < files; ++i)
        root->appendItem("file-" + std::to_string(i) + ".dat", 1000 + (uint64_t(i) * 104729) % 5000000);
    auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/bench/many"), QStringLiteral("bench"));
    // The tree is written before the record is stored, so a failed write leaves no record pointing
    // at an absent file.
    if (!VNTTreeArchive::writeRootToFile(*root, QFile::encodeName(record->scanFilePath()).toStdString()))
        return false;
    TALVENHistoryStore& store = TALVENHistoryStore::sharedStore();
    store.addItem(record);
    return store.saveChanges().ok();
}

// Runs one toggle and measures each of its two phases.
std::vector<PhaseResult> runTransition(TALVENWindow* window, FrameCounter& counter, const char* secondPhaseShot)
{
    std::vector<PhaseResult> phases;
    QElapsedTimer clock;
    // Both handlers are connected before the toggle, so a phase that starts within that call is
    // still seen. Each start appends a result and resets the counter; the matching finish fills in
    // the last result.
    auto started = QObject::connect(window, &TALVENWindow::frameAnimationStarted, window,
                                    [&](const QRectF&, const QRectF&, double seconds) {
                                        phases.push_back({seconds, 0, 0, 0});
                                        counter.start();
                                        clock.start();
                                        // The new phase is already in the list, so a size of 2
                                        // means the second one is starting. seconds * 500 is half
                                        // its length in milliseconds: 0.4 s gives 200 ms. The shot
                                        // runs on the main thread, so its cost falls within the
                                        // phase being measured.
                                        if (phases.size() == 2 && secondPhaseShot)
                                            QTimer::singleShot(int(seconds * 500), window,
                                                               [secondPhaseShot] { shoot(secondPhaseShot); });
                                    });
    auto finished = QObject::connect(window, &TALVENWindow::frameAnimationFinished, window, [&](const QRectF&) {
        // A finish with no start before it has no result to fill, and back() on an empty vector is
        // undefined.
        if (phases.empty())
            return;
        phases.back().elapsedMs = clock.nsecsElapsed() / 1e6;
        phases.back().frames = counter.frames();
        phases.back().longestGapMs = counter.longestGapMs();
    });
    window->toggleFullScreen();
    // On a timeout the phases gathered so far are still returned; one that never finished keeps an
    // elapsed time of 0.
    if (!QTest::qWaitFor([&] { return !window->fullScreenTransitionRunning(); }, 20000))
        std::printf("the transition did not end\n");
    // The handlers hold references to this function's locals, so they must be gone before it
    // returns; the window lives on and is toggled again.
    QObject::disconnect(started);
    QObject::disconnect(finished);
    return phases;
}

// The rate is frames over the time actually run, not the time asked: 30 frames in 500 ms print as
// 60.0. An elapsed time of 0 prints 0.0 instead of dividing by it.
void report(const char* what, const std::vector<PhaseResult>& phases)
{
    for (size_t i = 0; i < phases.size(); ++i) {
        const PhaseResult& p = phases[i];
        // The phase's own paint is not a frame of the animation when it
        // lands at its very start; frames over the time run is what is seen.
        std::printf("%s phase %zu: %.3f s asked, %.0f ms run, %d frames, %.1f frames per second, longest gap %.1f ms\n",
                    what, i + 1, p.seconds, p.elapsedMs, p.frames, p.elapsedMs > 0 ? p.frames * 1000.0 / p.elapsedMs : 0.0,
                    p.longestGapMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int files = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--shots" && i + 1 < argc)
            shotsFolder = QString::fromLocal8Bit(argv[++i]);
        else
            files = std::max(1, std::atoi(argv[i]));
    }

    // A private home: the recorded scan, the user defaults and the caches.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        setenv(name, dir.toLocal8Bit().constData(), 1);
    }
    if (!shotsFolder.isEmpty())
        QDir().mkpath(shotsFolder);

    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantory"));
    registerApplicationClasses();
    // The delegate answers the rate prompt "Not now" without a dialog.
    NibLoader::registerObjectFactory(QStringLiteral("TALVENAppDelegate"), [](QObject* parent) -> QObject* {
        TALVENAppContext::Seams seams;
        seams.alertRunner = [](const Alert&) { return Alert::SecondButtonReturn; };
        return new TALVENAppDelegate(UserDefaults::standardUserDefaults(), UserNotificationCenter::defaultCenter(),
                                     std::move(seams), parent);
    });
    Application application;
    if (!makeRecord(files)) {
        std::fprintf(stderr, "cannot record the %d-file scan\n", files);
        return 1;
    }
    if (!application.loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile))) {
        std::fprintf(stderr, "the main interface file did not load\n");
        return 1;
    }
    attachApplicationDelegate(application);
    application.finishLaunching();
    auto* controller = application.findObject<TALVENWindowController>();
    auto* window = application.findObject<TALVENWindow>();
    if (!controller || !window || !controller->scanViewController()) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    if (!QTest::qWaitForWindowExposed(window))
        std::printf("the window was not exposed\n");
    TableView* table = controller->scanViewController()->findChild<TableView*>(QStringLiteral("tableView"));
    if (!table)
        table = controller->scanViewController()->view()->findChild<TableView*>(QStringLiteral("tableView"));
    if (!table || !QTest::qWaitFor([&] { return table->numberOfRows() == files; }, 120000)) {
        std::fprintf(stderr, "the folder-scan table did not get %d rows\n", files);
        return 1;
    }
    controller->outlineTable()->selectRowIndexes(TALVENWindowController::FolderScan, false);
    window->setGeometry(200, 100, 1000, 700);
    QTest::qWait(800);
    std::printf("platform %s, screen %dx%d, folder table of %d rows on screen\n",
                qPrintable(QGuiApplication::platformName()), QGuiApplication::primaryScreen()->geometry().width(),
                QGuiApplication::primaryScreen()->geometry().height(), table->numberOfRows());

    controller->showPreferenceSheet();
    QTest::qWait(800);
    shoot("sheet");
    controller->closePreferenceSheet();
    QTest::qWait(400);
    shoot("before");

    FrameCounter counter(window);
    const std::vector<PhaseResult> in = runTransition(window, counter, "during-second-phase-in");
    QTest::qWait(600);
    shoot("full-screen");
    const std::vector<PhaseResult> out = runTransition(window, counter, "during-second-phase-out");
    QTest::qWait(900);
    shoot("after");

    report("enter", in);
    report("leave", out);
    std::printf("after: window at %d,%d %dx%d, full screen %s\n", window->x(), window->y(), window->width(),
                window->height(), window->isFullScreen() ? "yes" : "no");
    return in.size() == 2 && out.size() == 2 ? 0 : 1;
}
