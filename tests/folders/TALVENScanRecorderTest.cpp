// The scan-and-store step on real folders: a result kept in a file of its
// own and a result recorded in the history, the notifications with the
// caller's texts, a cancel before the walk, stores that fail for real (a
// full file system, a history file that cannot be replaced, a missing
// folder), and a refused thread.

#include "folders/TALVENScanRecorder.h"

#include "folders/TALVENScanNotifier.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Bookmark.h"
#include "platform/DocumentDirectory.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/qt/TALVENHistoryStoreTesting.h"
#include "tests/support/std/FullFileSystem.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/ThreadlessChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantory::test::FullFileSystem;
using vantory::test::TemporaryFolder;

// Installed for one test: records what a scan's end would post.
class RecordingNotifier : public TALVENScanNotifier {
public:
    // Installing in the constructor and uninstalling in the destructor ties the hook to the
    // fixture's lifetime, so a scan in one test cannot post to the recorder of another.
    RecordingNotifier() { install(this); }
    ~RecordingNotifier() override { uninstall(this); }
    // "completed home /path 0.02 KB", with " key K" for a record.
    void showCompletedNotification(const ScanEnd& scan) override { record("completed " + describe(scan)); }
    void showCanceledNotification(const ScanEnd& scan) override { record("canceled " + describe(scan)); }
    // The total is taken as the text the scan's end supplies, so the tests check the caller's
    // wording and not a number formatted here. An empty scanKey adds nothing, which is how a test
    // sees that a scan has no record.
    static QString describe(const ScanEnd& scan)
    {
        return (scan.homeFolder ? QStringLiteral("home ") : QStringLiteral("folder ")) + scan.folder
               + QLatin1Char(' ') + scan.total + (scan.scanKey.isEmpty() ? QString() : QStringLiteral(" key ") + scan.scanKey);
    }
    // Returns a copy made under the lock, so a test can compare it at leisure even if a scan
    // thread adds another call meanwhile.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(const QString& call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call.toStdString());
    }
    // Mutable so that the const calls() can lock it. It guards calls_, which a scan's thread and
    // the test's thread may both touch.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Points the document directory somewhere else for one test.
class DataHome {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable changes. The change holds for the whole process, so
    // build this before asking for the document directory or making a store on it.
    explicit DataHome(const std::string& path)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            old_ = old;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    // Puts back exactly what was there: a variable that was set, even to an empty text, is set
    // again, and one that was absent is removed.
    ~DataHome()
    {
        if (old_)
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    // Empty when the variable was not set at all, which differs from holding an empty string.
    std::optional<std::string> old_;
};


// The bookmark checks compare resolved URLs with this one, so the scan and the comparison must
// both use this same local-file form.
QUrl urlOf(const TemporaryFolder& folder)
{
    return QUrl::fromLocalFile(QString::fromStdString(folder.path()));
}

// The archive reader takes a path as bytes, while the history record gives a QString. encodeName
// makes the conversion Qt itself uses for file names.
std::string bytesOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, so comparing
// with "an earlier result" fails both when the file was overwritten and when it was removed.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TALVENScanRecorderTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so config_ must stay above defaults_,
    // whose file lies inside it.
    TALVENScanRecorderTest() : defaults_(QString::fromStdString(config_.file("Vantory.conf")))
    {
        // The three files hold 5 + 6 + 7 = 18 bytes, the total the tests look for. As text that is
        // 0.018 KB, shown as "0.02 KB". Changing a size here means changing both expectations.
        folder_.writeFile("a/b/c", 5);
        folder_.writeFile("a/d", 6);
        folder_.writeFile("e", 7);
    }

    TemporaryFolder folder_;
    TemporaryFolder config_;
    TemporaryFolder results_;
    UserDefaults defaults_;
    // Declared last, so it is destroyed first and is uninstalled before the folders and defaults
    // go away.
    RecordingNotifier notifier_;
};

TEST_F(TALVENScanRecorderTest, AResultFileOfItsOwnIsReplacedWholeWithNoRecord)
{
    const std::string resultFile = results_.file("scanhome.archive");
    // An older file with other contents stands in the way, so the test covers replacing a result
    // and not just creating one.
    results_.writeText("scanhome.archive", "an earlier result");
    auto recorder = TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile));

    const TALVENScanRecorder::Outcome outcome = recorder->scanAndRecord(urlOf(folder_));

    EXPECT_TRUE(outcome.recorded()) << outcome.recordError.toStdString();
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.record, nullptr);
    ASSERT_TRUE(outcome.root);
    EXPECT_EQ(outcome.root->valueOfSubitems(), 18u);
    std::string error;
    // Reading the file back as an archive shows that the earlier text is gone entirely; leftovers
    // of it would not give a tree with the same total and root name.
    const auto stored = VNTTreeArchive::readRootFromFile(resultFile, &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->valueOfSubitems(), 18u);
    EXPECT_EQ(stored->itemName(), folder_.path());
    // Hidden files are listed too, so a temporary file with a leading dot would also make this
    // comparison fail.
    EXPECT_EQ(QDir(QString::fromStdString(results_.path())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("scanhome.archive")})
        << "no temporary file is left beside it";
    // "home" comes from saving to a file of its own, and the missing " key " part shows that no
    // history record was made.
    EXPECT_EQ(notifier_.calls(), (std::vector<std::string>{"completed home " + folder_.path() + " 0.02 KB"}));
}

TEST_F(TALVENScanRecorderTest, AScanRecordedInTheHistoryHasItsFileItsBookmarkAndASavedList)
{
    TemporaryFolder documents;
    // Must come before documentDirectory() is called below, or the store would work on the user's
    // real history. Being declared after documents, it restores the variable before that folder is
    // deleted.
    DataHome home(documents.path());
    auto store = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
    auto recorder = TALVENScanRecorder::recordingInHistory(*store, defaults_);

    const TALVENScanRecorder::Outcome outcome = recorder->scanAndRecord(urlOf(folder_));

    EXPECT_TRUE(outcome.recorded()) << outcome.recordError.toStdString();
    ASSERT_TRUE(outcome.record);
    EXPECT_EQ(outcome.record->scanPath().toStdString(), folder_.path());
    const auto stored = VNTTreeArchive::readRootFromFile(bytesOf(outcome.record->scanFilePath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueOfSubitems(), 18u);
    // The bookmark is looked up in the defaults under the record's key, so this checks that the
    // key in the record and the key used for the bookmark are the same one.
    EXPECT_EQ(Bookmark::URLByResolvingBookmarkForKey(defaults_, outcome.record->scanKey()), urlOf(folder_));
    // A second store on the same folder has to read its list from disk. Asking the first store
    // would pass even if the list existed in memory alone.
    const auto reread = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
    ASSERT_EQ(reread->allItems().size(), 1u) << "the list was saved";
    EXPECT_EQ(reread->allItems().front()->scanKey(), outcome.record->scanKey());
    // The notification names the folder and its total and leads to the record.
    EXPECT_EQ(notifier_.calls(), (std::vector<std::string>{"completed folder " + folder_.path() + " 0.02 KB key "
                                                           + outcome.record->scanKey().toStdString()}));
}

// Cancel pressed before the walk has begun: the scanner itself forgets
// such a cancel, the recorder does not.
TEST_F(TALVENScanRecorderTest, ACancelBeforeTheWalkStoresNothingInEitherWay)
{
    TemporaryFolder documents;
    DataHome home(documents.path());
    auto store = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
    results_.writeText("scanhome.archive", "an earlier result");
    const std::string resultFile = results_.file("scanhome.archive");
    // One recorder for each way of storing, both run through the same checks. Their order matters
    // below, where calls[0] is the home scan and calls[1] the folder scan.
    const std::shared_ptr<TALVENScanRecorder> recorders[] = {
        TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile)),
        TALVENScanRecorder::recordingInHistory(*store, defaults_),
    };
    for (const auto& recorder : recorders) {
        // The cancel comes before scanAndRecord, so the recorder has to remember it until the walk
        // starts.
        recorder->cancel();
        const TALVENScanRecorder::Outcome outcome = recorder->scanAndRecord(urlOf(folder_));
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.recorded());
        // A cancel is not an error: recorded() is false, yet there is no reason to show.
        EXPECT_TRUE(outcome.recordError.isEmpty());
        EXPECT_EQ(outcome.record, nullptr);
        EXPECT_TRUE(outcome.root);
    }
    EXPECT_EQ(contentsOf(resultFile), "an earlier result");
    EXPECT_TRUE(store->allItems().empty());
    // Not even an empty history list was written.
    EXPECT_FALSE(QFile::exists(store->itemArchivePath()));
    // Each names its folder and what was counted before the stop (the
    // first level, listed before the cancel is seen).
    const std::vector<std::string> calls = notifier_.calls();
    ASSERT_EQ(calls.size(), 2u);
    // rfind with position 0 matches at the start alone, so this is a prefix test. The total after
    // the folder is left unchecked, and the trailing space makes sure the folder name ends there.
    EXPECT_EQ(calls[0].rfind("canceled home " + folder_.path() + " ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("canceled folder " + folder_.path() + " ", 0), 0u) << calls[1];
    EXPECT_EQ(calls[1].find(" key "), std::string::npos) << "no record for a cancelled scan";
}

// A folder that cannot be opened is a failed scan, not an empty one: the
// earlier result file and the history stay as they were, nothing is
// notified as completed, and the reason comes back.
TEST_F(TALVENScanRecorderTest, AFolderThatCannotBeOpenedIsAFailedScanThatStoresNothing)
{
    TemporaryFolder documents;
    DataHome home(documents.path());
    auto store = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
    results_.writeText("scanhome.archive", "an earlier result");
    folder_.writeText("plain", "a file, not a folder");
    const std::string resultFile = results_.file("scanhome.archive");
    // The reasons are the system's own messages for a missing path and for a path that is not a
    // directory.
    struct Case {
        const char* name;
        std::string folder;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", folder_.file("does-not-exist"), "No such file or directory"},
        {"a file", folder_.file("plain"), "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(c.folder));
        // Both ways of storing run for each bad folder, first the result file, then the history.
        for (bool history : {false, true}) {
            auto recorder = history ? TALVENScanRecorder::recordingInHistory(*store, defaults_)
                                    : TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile));
            const TALVENScanRecorder::Outcome outcome = recorder->scanAndRecord(url);
            EXPECT_TRUE(outcome.failed());
            EXPECT_EQ(outcome.scanError.toStdString(), c.reason);
            EXPECT_FALSE(outcome.cancelled);
            EXPECT_FALSE(outcome.recorded());
            EXPECT_EQ(outcome.record, nullptr);
            // Even a failed scan hands back a root, so a caller has to ask failed() and cannot
            // take a non-null root as success.
            ASSERT_TRUE(outcome.root);

            // The two-step form never reaches its storing step.
            std::promise<TALVENScanRecorder::Outcome> scanned;
            // Atomic because the storing callback could run on another thread while the test reads
            // the flag.
            std::atomic<bool> stored{false};
            auto again = history ? TALVENScanRecorder::recordingInHistory(*store, defaults_)
                                 : TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile));
            // The start must be asserted: if it were refused, the first callback would not set the
            // promise and the get() below would wait for ever.
            ASSERT_TRUE(again->start(
                url, [&](TALVENScanRecorder::Outcome o) { scanned.set_value(std::move(o)); },
                [&](TALVENScanRecorder::Outcome) { stored = true; }));
            EXPECT_TRUE(scanned.get_future().get().failed());
            // The first callback alone does not prove that no second one follows. Waiting for the
            // thread to end makes the check of stored final, and keeps the captured locals alive
            // for as long as the callbacks may use them.
            ASSERT_TRUE(waitForBackgroundThreads(std::chrono::seconds(30)));
            EXPECT_FALSE(stored);
        }
    }
    EXPECT_EQ(contentsOf(resultFile), "an earlier result");
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_FALSE(QFile::exists(store->itemArchivePath()));
    EXPECT_TRUE(notifier_.calls().empty());
}

// Real failures, each with the reason the section shows.
TEST_F(TALVENScanRecorderTest, AResultThatCannotBeStoredComesBackWithTheReason)
{
    struct Case {
        const char* name;
        bool history;
        bool fullDisk;            // the result's folder is on a full file system (needs root)
        bool historyIsAFolder;    // "scanHistory.archive" cannot be replaced
        bool missingFolder;       // the result file's folder does not exist
        const char* reason;
        // A list that could not be saved still keeps its new record in memory, hence 1 in that
        // case. When the result itself could not be written, the record is not in the list, hence
        // 0.
        std::size_t recordsInMemory;
    };
    const Case cases[] = {
        {"result file on a full disk", false, true, false, false, "No space left on device", 0},
        {"history result on a full disk", true, true, false, false, "No space left on device", 0},
        {"history list cannot replace a folder", true, false, true, false, "Is a directory", 1},
        {"result file in a missing folder", false, false, false, true, "No such file or directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled for the full-disk cases alone. It is declared before the data home, so the
        // variable is restored before the file system goes away.
        std::optional<FullFileSystem> full;
        if (c.fullDisk) {
            full.emplace("data/Vantory");
            // Without the mount just this case is passed over, with a printed note. GTEST_SKIP
            // would leave the whole test and lose the cases that need no special rights.
            if (!full->mounted()) {
                std::cout << "[ SKIPPED ] " << c.name << ": " << full->whyNot() << "\n";
                continue;
            }
        }
        TemporaryFolder documents;
        DataHome home(full ? full->path() + "/data" : documents.path());
        // The missing folder "gone" is not created anywhere. On a full disk the result file goes
        // into the document directory, because that is the place on the full file system.
        const QString resultFile = c.missingFolder ? QString::fromStdString(results_.file("gone/scanhome.archive"))
                                   : full          ? documentDirectory() + QStringLiteral("/scanhome.archive")
                                                   : QString::fromStdString(results_.file("scanhome.archive"));
        auto store = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
        if (c.historyIsAFolder) {
            // A directory now stands where the list file belongs. Replacing it with a regular file
            // fails with "Is a directory", even for root, whom file permissions would not stop.
            ASSERT_TRUE(QDir().mkpath(store->itemArchivePath()));
        }
        auto recorder = c.history ? TALVENScanRecorder::recordingInHistory(*store, defaults_)
                                  : TALVENScanRecorder::savingToFile(resultFile);

        const TALVENScanRecorder::Outcome outcome = recorder->scanAndRecord(urlOf(folder_));

        EXPECT_FALSE(outcome.cancelled);
        EXPECT_FALSE(outcome.recorded());
        EXPECT_EQ(outcome.recordError.toStdString(), c.reason);
        ASSERT_TRUE(outcome.root) << "the result is handed back all the same";
        EXPECT_EQ(outcome.root->valueOfSubitems(), 18u);
        // Separates the failures: a result that was not written leaves no entry, while a list that
        // was not saved leaves its entry in memory.
        EXPECT_EQ(store->allItems().size(), c.recordsInMemory);
        if (c.history) {
            ASSERT_TRUE(outcome.record);
            // The bookmark is made before the result is stored, so a failed store does not take it
            // away.
            EXPECT_EQ(Bookmark::URLByResolvingBookmarkForKey(defaults_, outcome.record->scanKey()), urlOf(folder_))
                << "previews of the result on screen still work";
        }
        // Nothing half-written is left behind.
        QStringList left = QDir(documentDirectory()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        // The history's lock file is made by its first read, and stays.
        left.removeAll(QStringLiteral("scanHistory.archive.lock"));
        // When just the list fails, the scan's own file has already been written and stays, since
        // the record in memory refers to it. In the other cases no file may remain. The directory
        // standing in for the list is not counted, as entryList is asked for files alone.
        const QStringList expectedLeft = c.historyIsAFolder && outcome.record
                                             ? QStringList{QFileInfo(outcome.record->scanFilePath()).fileName()}
                                             : QStringList{};
        EXPECT_EQ(left, expectedLeft) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// In a child process as an unprivileged user whose process limit is already
// reached (the limit does not hold for root).
TEST_F(TALVENScanRecorderTest, WithoutAThreadNothingStartsAndNothingIsStored)
{
    ::chmod(results_.path().c_str(), 0777);
    // The folder was opened to everyone above, so that the file's absence at the end comes from
    // the refused thread and not from missing write permission.
    const std::string resultFile = results_.file("scanhome.archive");
    auto recorder = TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile));
    // The lambda runs in the child, whose changes to memory do not reach this process. All it
    // finds out therefore has to come back as one string in run.result.
    const vantory::test::UnprivilegedRun run = vantory::test::runWithoutAThread(
        results_.path(),
        [&] {
            bool called = false;
            const bool started = recorder->start(urlOf(folder_), [&called](TALVENScanRecorder::Outcome) { called = true; });
            return std::string(started ? "started" : "refused") + (called ? " called" : "") + " notified=" +
                   std::to_string(notifier_.calls().size()) + " running=" + std::to_string(backgroundThreadsRunning());
        });
    using Outcome = vantory::test::UnprivilegedRun::Outcome;
    // Failing to reach the folder says nothing about the recorder, so it skips the test. The other
    // two checks tell a crash in the child from a child that could not be set up.
    if (run.outcome == Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << results_.path() << ")";
    ASSERT_NE(run.outcome, Outcome::Failed) << "the refused thread ended the process";
    ASSERT_EQ(run.outcome, Outcome::Finished) << "could not become an unprivileged user with a process limit";
    // No " called" after "refused": the callback is not run when start() returns false, so the
    // caller must handle the refusal from the return value.
    EXPECT_EQ(run.result, "refused notified=0 running=0");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(resultFile)));
}

} // namespace

// In two steps the outcome comes first with nothing written yet (a history
// record already has its key and bookmark, for previews), then again once
// the result is stored; a cancelled scan has only the first step.
TEST_F(TALVENScanRecorderTest, TheOutcomeComesBeforeTheResultIsWrittenAndAgainAfter)
{
    TemporaryFolder documents;
    DataHome home(documents.path());
    auto store = TALVENHistoryStoreTesting::storeOnFolder(documentDirectory());
    const std::string resultFile = results_.file("scanhome.archive");
    struct Case {
        const char* name;
        std::shared_ptr<TALVENScanRecorder> recorder;
        bool cancel;
    };
    const Case cases[] = {
        {"own result file", TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile)), false},
        {"history", TALVENScanRecorder::recordingInHistory(*store, defaults_), false},
        {"cancelled", TALVENScanRecorder::savingToFile(QString::fromStdString(resultFile)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared anew for each case, and captured by reference in both callbacks. The wait for
        // the background threads has to succeed before they go out of scope.
        std::mutex mutex;
        std::vector<std::string> steps;
        auto note = [&](const std::string& step) {
            std::lock_guard lock(mutex);
            steps.push_back(step);
        };
        if (c.cancel)
            c.recorder->cancel();
        const bool started = c.recorder->start(
            urlOf(folder_),
            [&](TALVENScanRecorder::Outcome outcome) {
                // A history record names its own file; without a record the fixed result file is
                // the one to look for. In the first step neither may exist yet.
                const bool written = outcome.record ? QFile::exists(outcome.record->scanFilePath())
                                                    : QFile::exists(QString::fromStdString(resultFile));
                const bool bookmarked = outcome.record && !Bookmark::URLByResolvingBookmarkForKey(
                                                              defaults_, outcome.record->scanKey())
                                                              .isEmpty();
                // Builds one word for each thing that holds, so a single comparison checks them
                // all. The total is left out for a cancelled scan, since it depends on where the
                // walk stopped.
                note(std::string("scanned") + (outcome.cancelled ? " cancelled" : "") + (written ? " written" : "")
                     + (bookmarked ? " bookmarked" : "")
                     + (!outcome.cancelled && outcome.root->valueOfSubitems() == 18 ? " 18" : ""));
            },
            [&](TALVENScanRecorder::Outcome outcome) {
                const bool written = outcome.record ? QFile::exists(outcome.record->scanFilePath())
                                                    : QFile::exists(QString::fromStdString(resultFile));
                note(std::string("stored") + (outcome.recorded() ? " recorded" : "") + (written ? " written" : ""));
            });
        ASSERT_TRUE(started);
        // start() returns before the scan is done. Reading the steps earlier could miss the second
        // one, or miss an unwanted one after a cancel.
        ASSERT_TRUE(waitForBackgroundThreads(std::chrono::seconds(30)));
        std::lock_guard lock(mutex);
        if (c.cancel)
            EXPECT_EQ(steps, (std::vector<std::string>{"scanned cancelled"}));
        else if (std::string(c.name) == "history")
            EXPECT_EQ(steps, (std::vector<std::string>{"scanned bookmarked 18", "stored recorded written"}));
        else
            EXPECT_EQ(steps, (std::vector<std::string>{"scanned 18", "stored recorded written"}));
        // Removed so that the next case starts without a file. Otherwise the cancelled case would
        // find the one stored by the first case and note " written".
        QFile::remove(QString::fromStdString(resultFile));
    }
    // Three scans ran, but just the history case adds a record.
    ASSERT_EQ(store->allItems().size(), 1u);
}
