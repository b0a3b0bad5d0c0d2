// How long moving a folder of 100,000 files to the trash, and putting it
// back, holds the main thread of the real folder-scan section: the folder is
// made on disk beside a second tree of files, scanned, chosen and moved; the
// move (one rename), the tree without it and its totals are made on a
// background thread, and the rows of the level come back on the main one. A
// 1 ms main-thread timer measures the longest gap between its ticks. Also
// printed: the copy of the scanned tree without the folder, timed alone.
// Arguments: files in the big folder (100000), files elsewhere (200000).

#include "app/TALVENAppDelegate.h"
#include "folders/TALVENFolderTrash.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Alert.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "scan/VNTTreeEdit.h"
#include "bench/MainThreadStalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vantory::bench::spinFor;
using vantory::bench::spinUntil;
using vantory::bench::StallMeter;

using Clock = std::chrono::steady_clock;

// Differences of the steady clock, so a change of the system time during a run cannot bend a
// figure; the double keeps fractions of a millisecond.
double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Makes one folder level and `count` small files in it, and answers false at the first file that
// cannot be opened. The result of mkdir is not looked at: a folder that is already there is fine,
// and a missing one shows up as a failed open.
bool makeFiles(const std::string& folder, std::size_t count, const std::string& prefix)
{
    ::mkdir(folder.c_str(), 0755);
    // Sizes cycle through 1 to 10 bytes, so the level totals are not just a file count: file 0
    // gets 1 byte, file 9 gets 10, file 10 gets 1 again.
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = ::open((folder + "/" + prefix + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        (void)::write(fd, "0123456789", 1 + i % 10);
        ::close(fd);
    }
    return true;
}

// The index in scanArray() is used by main as the row to select in the table, so both have to be
// in the same order. Answers -1 when no row has the name.
int rowNamed(const TALVENFolderSection& section, const std::string& name)
{
    const auto& rows = section.scanArray();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->folderName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering even when the output goes to a pipe or a file, so each figure appears as soon
    // as it is measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t bigFolder = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const std::size_t others = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200000;
    QTemporaryDir home;
    // Settings, data and caches go to the temporary folder instead of the user's own. This has to
    // come before the application and the delegate are made, since they may look the paths up
    // early.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        setenv(name, dir.toLocal8Bit().constData(), 1);
    }
    // A platform chosen by the caller is kept. Qt picks its platform plugin while QApplication is
    // constructed, so the variable must be set before that.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantory"));

    const std::string top = home.filePath(QStringLiteral("scanned")).toStdString();
    auto start = Clock::now();
    ::mkdir(top.c_str(), 0755);
    bool made = makeFiles(top + "/many", bigFolder, "f");
    ::mkdir((top + "/rest").c_str(), 0755);
    // Splits the other files into folders of at most 1000: 2500 files become d0 and d1 with 1000
    // each and d2 with 500. `made` ends the loop at the first failure.
    for (std::size_t folder = 0; made && folder * 1000 < others; ++folder)
        made = makeFiles(top + "/rest/d" + std::to_string(folder), std::min<std::size_t>(1000, others - folder * 1000), "g");
    if (!made) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    std::printf("fixture: %zu files in many/, %zu elsewhere, made in %.0f ms\n", bigFolder, others, millisSince(start));

    QTemporaryDir storeFolder;
    UserNotificationCenter center(QStringLiteral("unix:path=/nonexistent/vantory-bench/bus"));
    UserDefaults defaults(home.filePath(QStringLiteral("bench.conf")));
    TALVENAppDelegate delegate(defaults, center);
    delegate.setHiddenItemPreference(4);
    delegate.setLargeFilePreference(4);
    auto store = std::make_unique<TALVENHistoryStore>(storeFolder.path());
    // The trash lies in the same temporary folder as the scanned tree, so the move can be a rename
    // within one file system rather than a copy.
    auto trash = std::make_shared<const Trash>(Trash::Places{home.filePath(QStringLiteral("Trash")).toStdString(), ::getuid()});

    // Only a timed step that runs out of time changes this. The block below ends the section's
    // life before the last wait for background threads.
    int status = 0;
    {
        TALVENSectionServices services = delegate.context().folderServices();
        // The bench's trash has to be in place before the section is built from these services.
        services.trash = TALVENTrashServices{trash, {}};
        TALVENScanViewController section(services, *store);
        QWidget* view = section.view();
        if (!view) {
            std::fprintf(stderr, "the folder-scan section's interface file did not load\n");
            return 1;
        }
        view->resize(1100, 700);
        view->show();
        QWidget* window = view->window();
        int installed = 0;
        // Connected before the scan is started, so that a result installed early is still counted.
        QObject::connect(&section, &TALVENFolderSection::resultInstalled, [&installed] { ++installed; });
        section.scanButtonPressed();
        // The order matters: the panel must be visible before a folder can be chosen in it, and
        // only then can a result arrive, for which ten minutes are allowed.
        if (!spinUntil([&] { return OpenPanel::visiblePanel(window) != nullptr; }, 10000) ||
            !OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(top)) ||
            !spinUntil([&] { return installed > 0; }, 600000)) {
            std::fprintf(stderr, "the scan did not finish\n");
            return 1;
        }
        // Work left over from the scan would compete with the timings below, so it is waited for,
        // and the events it posted get 50 ms to run.
        waitForBackgroundThreads(std::chrono::seconds(60));
        spinFor(50);

        const auto root = section.scanResults();
        const VNTFileItem* many = VNTTreeEdit::find(*root, {"many"});
        // The best of three copies, as the one least disturbed by other work. Each time is taken
        // before `copied` goes out of scope, so freeing the copy is not part of it.
        const double copy = [&] {
            double best = 1e300;
            for (int i = 0; i < 3; ++i) {
                const auto begin = Clock::now();
                auto copied = VNTTreeEdit::copy(*root, {many});
                best = std::min(best, millisSince(begin));
            }
            return best;
        }();
        std::printf("the scanned tree copied without many/ (background work): %.1f ms\n", copy);

        TALVENFolderTrash* actions = section.trashActions();
        TableView* table = qobject_cast<TableView*>(section.property("tableView").value<QObject*>());
        int finished = 0;
        QObject::connect(actions, &TALVENFolderTrash::finished, [&finished] { ++finished; });
        // `before` is read ahead of `act`, so a finish signalled from inside the call counts too.
        // The step is over once a new finish has come and the level is no longer being built.
        auto timed = [&](const char* what, const std::function<void()>& act) {
            StallMeter meter;
            const int before = finished;
            meter.start();
            const auto begin = Clock::now();
            act();
            const bool ok = spinUntil([&] { return finished > before && !section.isBuildingLevel(); }, 120000);
            const double shown = millisSince(begin);
            // The meter runs 20 ms longer than the time shown, to catch a stall right after the
            // rows return.
            spinFor(20);
            const double stall = meter.stop();
            std::printf("%s: %.1f ms until the rows are back, longest main-thread stall %.1f ms (%.1f ms of it "
                        "running); level total %s\n",
                        what, shown, stall, meter.busyInWorst(),
                        TALVENViewController::buildString(VNTNumber::fromDouble(section.scanTotal())).toUtf8().constData());
            // After a timeout the figures are still printed and the run goes on, but the exit
            // status becomes 1.
            if (!ok)
                status = 1;
        };
        const int row = rowNamed(section, "many");
        if (!table || row < 0) {
            std::fprintf(stderr, "no row for many/\n");
            return 1;
        }
        table->selectRowIndexes(row);
        actions->moveSelectedToTrash();
        // The confirmation is awaited outside the timing, so the measured move starts with the
        // answer to it.
        if (!spinUntil([&] { return Alert::visibleAlert(window) != nullptr; }, 10000)) {
            std::fprintf(stderr, "no confirmation\n");
            return 1;
        }
        timed("move many/ to the trash", [&] { Alert::answerVisibleAlert(window, Alert::FirstButtonReturn); });
        struct stat st {};
        // After a completed move this prints "no" and then "yes".
        std::printf("many/ at its place: %s; in the trash: %s\n", ::lstat((top + "/many").c_str(), &st) == 0 ? "yes" : "no",
                    ::lstat((home.filePath(QStringLiteral("Trash/files/many")).toStdString()).c_str(), &st) == 0 ? "yes" : "no");
        timed("undo", [&] { actions->undoMoveToTrash(); });
        waitForBackgroundThreads(std::chrono::seconds(60));
    }
    // The section is gone by now; work it left behind ends here, while the store, the delegate and
    // the temporary folders still exist.
    waitForBackgroundThreads(std::chrono::seconds(60));
    return status;
}
