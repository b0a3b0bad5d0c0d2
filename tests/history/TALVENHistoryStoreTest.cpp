// The history store on real files in a temporary folder: loading, saving,
// removal with the result files and bookmarks, the reports to the installed
// listener, a save that fails, an unreadable history kept aside, use from
// several threads, two stores (two processes) on one history, and result
// files that lost their records.

#include "history/TALVENHistoryStore.h"

#include "history/TALVENHistoryListener.h"
#include "platform/DocumentDirectory.h"
#include "platform/UserDefaults.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"
#include "scan/VNTTreeArchive.h"

#include "tests/support/qt/TALVENHistoryStoreTesting.h"
#include "tests/support/std/CallRecorder.h"
#include "tests/support/std/FullFileSystem.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantory::test::TemporaryFolder;
using ItemPointer = TALVENHistoryStore::ItemPointer;

// Installed for one test: records, in order, every report of the store,
// from whatever thread.
class RecordingListener : public TALVENHistoryListener, public vantory::test::CallRecorder {
public:
    // By the time this body runs, both base parts are built, so a report arriving right after
    // install finds a working recorder. The destructor uninstalls before those parts go away.
    RecordingListener() { install(this); }
    ~RecordingListener() override { uninstall(this); }
    void historyStoreUpdated() override { record("historyStoreUpdated"); }
    // The entry is the method name, one space and the key. Tests compare whole entries or look for
    // the prefix up to that space, so a change here has to be made in the expected strings too.
    void reloadHistoryDelete(const QString& key) override { record("reloadHistoryDelete " + key.toStdString()); }
};

// An unopenable file gives nullopt and an empty one gives empty bytes, so a comparison can tell a
// file that vanished from one that was emptied.
std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure here
// therefore ends this helper and marks the test failed, but the calling code goes on. The
// destructor of the QFile closes it, which flushes the bytes before the caller reads them back.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The records a history file holds, read without a store (which would move
// an unreadable file aside); nothing when it cannot be read.
std::optional<std::vector<ItemPointer>> recordsInFile(const QString& path)
{
    VNTKeyedUnarchiver unarchiver;
    // The decoder builds a record through this function, looked up by the class name stored in the
    // file. Here it is registered by hand because no store takes part in the reading.
    unarchiver.registerClass(TALVENHistoryItem::kClassName, [](VNTKeyedUnarchiver& coder) -> std::shared_ptr<void> {
        return TALVENHistoryItem::decodeWithCoder(coder);
    });
    const auto root = unarchiver.decodeRootFromFile(QFile::encodeName(path).toStdString());
    // Two failures give the same answer: an archive that does not decode, and one that decodes to
    // something other than a list.
    if (!root || !root->array())
        return std::nullopt;
    std::vector<ItemPointer> items;
    for (const VNTArchiveValue& value : *root->array())
        items.push_back(value.objectOfClass<TALVENHistoryItem>(TALVENHistoryItem::kClassName));
    return items;
}

// The calls the recorder got after its first `count`.
std::vector<std::string> callsAfter(const vantory::test::CallRecorder& recorder, std::size_t count)
{
    const std::vector<std::string> calls = recorder.calls();
    return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(std::min(count, calls.size())),
                                    calls.end());
}

std::vector<QString> keysOf(const std::vector<ItemPointer>& items)
{
    // Keys come out in list order with duplicates kept, so comparing two results checks order and
    // count as well as content. An empty pointer becomes a marker text, which turns a wrong entry
    // into a readable mismatch instead of a crash.
    std::vector<QString> keys;
    for (const ItemPointer& item : items)
        keys.push_back(item ? item->scanKey() : QStringLiteral("<not a record>"));
    return keys;
}

QDateTime at(int seconds)
{
    // A fixed base keeps the dates independent of the clock, and only their differences matter to
    // the tests: at(30) is 29 seconds after at(1).
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

// Members are destroyed in reverse order, so the listener is uninstalled before the folder object
// goes. Stores opened inside a test body are locals and end before both. Google Test builds a new
// fixture object for each test, so no history carries over from one to the next.
class TALVENHistoryStoreTest : public ::testing::Test {
protected:

    QString folder() const { return QString::fromStdString(documents_.path()); }
    QString historyPath() const { return folder() + QStringLiteral("/scanHistory.archive"); }
    // Built from the test's own folder, because a record's own scanFilePath() points beside the
    // shared store's history, as the singleton test below checks.
    QString resultPath(const ItemPointer& item) const
    {
        return TALVENHistoryItem::scanFilePathForKey(folder(), item->scanKey());
    }
    // Each call builds another store on the same folder. A second call therefore sees what reached
    // the disk and nothing that the first store holds only in memory.
    std::unique_ptr<TALVENHistoryStore> openStore() const { return TALVENHistoryStoreTesting::storeOnFolder(folder()); }

    // A record dated `seconds` after a fixed moment, with its result file.
    ItemPointer recordWithResult(const QString& path, int seconds)
    {
        // The record is not added to a store here. The caller does that, so a test decides the
        // list order separately from the dates.
        auto item = std::make_shared<TALVENHistoryItem>(path, QStringLiteral("1.00 KB"));
        item->setScanDate(at(seconds));
        writeBytes(resultPath(item), "result");
        return item;
    }

    TemporaryFolder documents_;
    RecordingListener recorder_;
};

TEST(TALVENHistoryStoreSingletonTest, OneSharedStoreAndNoOther)
{
    std::vector<std::future<TALVENHistoryStore*>> firstCalls;
    // The async policy forces a thread per call, so eight threads and the main thread compete to
    // be the first to ask for the shared store. Without the policy the library could defer the
    // calls until get() and run them one after another.
    for (int i = 0; i < 8; ++i)
        firstCalls.push_back(std::async(std::launch::async, [] { return &TALVENHistoryStore::sharedStore(); }));
    TALVENHistoryStore* shared = &TALVENHistoryStore::sharedStore();
    // get() waits for its thread, and all eight addresses must equal the one the main thread got.
    for (auto& call : firstCalls)
        EXPECT_EQ(call.get(), shared);
    EXPECT_EQ(shared->itemArchivePath(), documentDirectory() + QStringLiteral("/scanHistory.archive"));

    try {
        // The constructor is reachable but has to throw. If it returned, FAIL would record the
        // failure and leave the test at once.
        TALVENHistoryStore store;
        FAIL() << "a store was built";
    } catch (const TALVENHistoryStore::SingletonError& error) {
        EXPECT_STREQ(error.name(), "Singleton");
        EXPECT_STREQ(error.what(), "Use +[TALVENHistoryStore sharedStore]");
    }

    // A record of the shared store keeps its result beside the history.
    TALVENHistoryItem item(QStringLiteral("/data"), QStringLiteral("5.00 KB"));
    EXPECT_EQ(QFileInfo(item.scanFilePath()).absolutePath(), QFileInfo(shared->itemArchivePath()).absolutePath());
    EXPECT_EQ(QFileInfo(item.scanFilePath()).fileName(), item.scanKey() + QStringLiteral(".archive"));
}

TEST_F(TALVENHistoryStoreTest, WithoutAHistoryFileTheListIsEmptyAndRemovalDoesNothing)
{
    auto store = openStore();
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_EQ(store->getMostRecentScan(), nullptr);
    EXPECT_EQ(store->itemForKey(QStringLiteral("0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23")), nullptr);
    EXPECT_TRUE(store->unreadableArchivePath().isEmpty());

    // With nothing to remove there is no report and no save, so the call must not leave an empty
    // history file behind.
    store->removeAllScans();
    EXPECT_TRUE(recorder_.calls().empty());
    EXPECT_FALSE(QFileInfo::exists(historyPath()));
}

TEST_F(TALVENHistoryStoreTest, AddingChangesTheFileOnlyWhenSaved)
{
    auto store = openStore();
    const ItemPointer first = recordWithResult(QStringLiteral("/srv/a"), 1);
    store->addItem(first);
    ASSERT_TRUE(store->saveChanges());
    const std::optional<QByteArray> before = contentsOf(historyPath());
    // Without this check two unreadable files would compare equal below, nullopt against nullopt,
    // and the test would pass for the wrong reason.
    ASSERT_TRUE(before);

    const ItemPointer second = recordWithResult(QStringLiteral("/srv/b"), 2);
    store->addItem(second);
    // The second record is in memory now, yet the bytes on disk must be those of the first save.
    EXPECT_EQ(contentsOf(historyPath()), before);
    EXPECT_EQ(keysOf(store->allItems()), keysOf({first, second}));
    // Two additions and one save have happened by now. Two entries therefore show that an addition
    // reports and a save does not.
    EXPECT_EQ(recorder_.calls(), (std::vector<std::string>{"historyStoreUpdated", "historyStoreUpdated"}));

    ASSERT_TRUE(store->saveChanges());
    EXPECT_NE(contentsOf(historyPath()), before);
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({first, second}));
}

TEST_F(TALVENHistoryStoreTest, SavedListReadsBackWithTheSameRecords)
{
    auto store = openStore();
    const ItemPointer unicode = recordWithResult(QStringLiteral("/home/jo/Fotos ü/日本"), 5);
    const ItemPointer plain = recordWithResult(QStringLiteral("/srv"), 3);
    auto empty = std::make_shared<TALVENHistoryItem>();  // every field empty but the key, which a record needs
    empty->setScanKey(TALVENHistoryItem::UUIDString());
    store->addItem(unicode);
    store->addItem(plain);
    store->addItem(unicode);  // the same record twice comes back as one object twice
    store->addItem(empty);
    ASSERT_TRUE(store->saveChanges());

    const std::vector<ItemPointer> read = openStore()->allItems();
    const std::vector<ItemPointer> written = store->allItems();
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i]->scanPath(), written[i]->scanPath());
        EXPECT_EQ(read[i]->scanTotal(), written[i]->scanTotal());
        EXPECT_EQ(read[i]->scanKey(), written[i]->scanKey());
        EXPECT_EQ(read[i]->scanDate(), written[i]->scanDate());
        EXPECT_EQ(read[i]->scanPath().isNull(), written[i]->scanPath().isNull());
    }
    EXPECT_EQ(read[0], read[2]);
    EXPECT_FALSE(read[3]->scanDate().isValid());
}

TEST_F(TALVENHistoryStoreTest, RemovingARecordDeletesItsResultSavesAndReports)
{
    auto store = openStore();
    const ItemPointer kept = recordWithResult(QStringLiteral("/srv/kept"), 1);
    const ItemPointer removed = recordWithResult(QStringLiteral("/srv/removed"), 2);
    store->addItem(kept);
    store->addItem(removed);
    ASSERT_TRUE(store->saveChanges());

    store->removeItem(removed);
    EXPECT_FALSE(QFileInfo::exists(resultPath(removed)));
    EXPECT_TRUE(QFileInfo::exists(resultPath(kept)));
    EXPECT_EQ(keysOf(store->allItems()), keysOf({kept}));
    // The test does not call saveChanges() after the removal, so the shorter list on disk must
    // have been written by removeItem itself.
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({kept}));
    EXPECT_EQ(recorder_.calls().back(), "reloadHistoryDelete " + removed->scanKey().toStdString());
}

TEST_F(TALVENHistoryStoreTest, RemovingARecordWhoseResultIsGoneStillRemovesIt)
{
    auto store = openStore();
    const ItemPointer item = recordWithResult(QStringLiteral("/srv/gone"), 1);
    store->addItem(item);
    ASSERT_TRUE(store->saveChanges());
    // Deletes the result behind the store's back. A missing result file must not stop the removal,
    // the save or the report.
    ASSERT_TRUE(QFile::remove(resultPath(item)));

    store->removeItem(item);
    EXPECT_TRUE(store->allItems().empty());
    // Removing the last record leaves a readable history holding an empty list; the file itself is
    // not deleted.
    EXPECT_EQ(recordsInFile(historyPath())->size(), 0u);
    EXPECT_EQ(recorder_.calls().back(), "reloadHistoryDelete " + item->scanKey().toStdString());
}

TEST_F(TALVENHistoryStoreTest, RemovalIsByIdentityNotByKey)
{
    auto store = openStore();
    const ItemPointer item = recordWithResult(QStringLiteral("/srv/a"), 1);
    auto twin = std::make_shared<TALVENHistoryItem>(*item);  // another object, the same key
    store->addItem(item);
    store->addItem(twin);
    // The list is now item, twin, item. Removing item has to take out both of its places and leave
    // the twin in the middle, although the twin's key is the same.
    store->addItem(item);

    store->removeItem(item);
    const std::vector<ItemPointer> left = store->allItems();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], twin);
}

// A damaged record whose key names another stored file ("scanhome" is the
// home result, scanhome.archive) is left out on load and never deletes it.
TEST_F(TALVENHistoryStoreTest, RecordsWithKeysOfAnotherFormAreLeftOutAndDeleteNothing)
{
    writeBytes(folder() + QStringLiteral("/scanhome.archive"), "the home result");
    writeBytes(folder() + QStringLiteral("/scanHistory.archive.archive"), "another file");
    const ItemPointer good = recordWithResult(QStringLiteral("/srv/good"), 1);
    {
        auto store = openStore();
        for (const char* key : {"scanhome", "scanHistory.archive", "../scanhome"}) {
            auto bad = std::make_shared<TALVENHistoryItem>(QStringLiteral("/srv/bad"), QStringLiteral("1 KB"));
            bad->setScanKey(QString::fromLatin1(key));
            store->addItem(bad);
            store->removeItem(bad);
            store->addItem(bad);
        }
        store->addItem(good);
        ASSERT_TRUE(store->saveChanges());
    }
    auto store = openStore();
    EXPECT_EQ(keysOf(store->allItems()), keysOf({good}));
    store->removeAllScans();
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_EQ(contentsOf(folder() + QStringLiteral("/scanhome.archive")), QByteArray("the home result"));
    EXPECT_EQ(contentsOf(folder() + QStringLiteral("/scanHistory.archive.archive")), QByteArray("another file"));
    EXPECT_FALSE(QFileInfo::exists(resultPath(good)));
}

TEST_F(TALVENHistoryStoreTest, RemovingByKeyNeedsTheExactKey)
{
    auto store = openStore();
    const ItemPointer item = recordWithResult(QStringLiteral("/srv/a"), 1);
    store->addItem(item);
    ASSERT_TRUE(store->saveChanges());
    const std::optional<QByteArray> saved = contentsOf(historyPath());
    const std::size_t callsBefore = recorder_.calls().size();

    // Four near misses: a key no record has, the right key in lower case, a null string, and the
    // right key with a trailing space. None may match, so the lookup neither folds case nor trims.
    for (const QString& key : {QStringLiteral("00000000-0000-4000-8000-000000000000"), item->scanKey().toLower(),
                               QString(), item->scanKey() + QLatin1Char(' ')}) {
        SCOPED_TRACE(key.toStdString());
        store->removeItemWithKey(key);
        EXPECT_EQ(store->allItems().size(), 1u);
        EXPECT_EQ(store->itemForKey(key), nullptr);
    }
    // Unchanged bytes, an unchanged number of reports and a surviving result file together show
    // that a miss does no work at all.
    EXPECT_EQ(contentsOf(historyPath()), saved);
    EXPECT_EQ(recorder_.calls().size(), callsBefore);
    EXPECT_TRUE(QFileInfo::exists(resultPath(item)));

    // The exact key still works after the misses, and itemForKey hands out the stored object
    // itself, since pointers are compared.
    EXPECT_EQ(store->itemForKey(item->scanKey()), item);
    store->removeItemWithKey(item->scanKey());
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_FALSE(QFileInfo::exists(resultPath(item)));
}

TEST_F(TALVENHistoryStoreTest, RemovingAllDeletesSavesAndReportsOneRecordAtATime)
{
    auto store = openStore();
    // The dates 3, 1, 2 differ from the order of adding. The expected reports below follow the
    // order of adding, so removal goes by list order and not by age.
    const std::vector<ItemPointer> items = {recordWithResult(QStringLiteral("/a"), 3),
                                            recordWithResult(QStringLiteral("/b"), 1),
                                            recordWithResult(QStringLiteral("/c"), 2)};
    for (const ItemPointer& item : items)
        store->addItem(item);
    ASSERT_TRUE(store->saveChanges());

    // At each report: that record's file is gone, the later ones are still
    // there, and the history on disk already lacks it.
    std::vector<std::string> failures;
    std::size_t reports = 0;
    // Runs inside each report, which lets the test look at the disk between two removals. Problems
    // are gathered as text and compared after the run, so a failure shows every step that went
    // wrong. Reports other than deletions are skipped.
    recorder_.onCall = [&](const std::string& call) {
        if (call.rfind("reloadHistoryDelete ", 0) != 0)
            return;
        const std::size_t n = reports++;
        // For report n, files 0 to n must be gone and later ones present. At report 0 that means a
        // missing first file, two remaining files, two records in the saved history and two in
        // memory.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (QFileInfo::exists(resultPath(items[i])) != (i > n))
                failures.push_back("report " + std::to_string(n) + ": result file " + std::to_string(i));
        const auto onDisk = recordsInFile(historyPath());
        if (!onDisk || keysOf(*onDisk) != keysOf(std::vector<ItemPointer>(items.begin() + static_cast<long>(n) + 1, items.end())))
            failures.push_back("report " + std::to_string(n) + ": saved list");
        // The store is not locked while it reports.
        if (store->allItems().size() != items.size() - n - 1)
            failures.push_back("report " + std::to_string(n) + ": list");
    };
    store->removeAllScans();
    // The callback refers to locals of this test, while the recorder lives on in the fixture until
    // after they are gone.
    recorder_.onCall = nullptr;

    EXPECT_EQ(failures, std::vector<std::string>{});
    // The three updates come from the additions above. Removing all adds just one deletion report
    // per record and no further update.
    std::vector<std::string> expected = {"historyStoreUpdated", "historyStoreUpdated", "historyStoreUpdated"};
    for (const ItemPointer& item : items)
        expected.push_back("reloadHistoryDelete " + item->scanKey().toStdString());
    EXPECT_EQ(recorder_.calls(), expected);
    EXPECT_TRUE(store->allItems().empty());
    EXPECT_EQ(recordsInFile(historyPath())->size(), 0u);
}

TEST_F(TALVENHistoryStoreTest, MostRecentScanIsTheNewestWhateverTheOrder)
{
    auto store = openStore();
    EXPECT_EQ(store->getMostRecentScan(), nullptr);
    // A record with an invalid date takes part in the search and must not win, although it stands
    // before the newest one in the list.
    auto undated = std::make_shared<TALVENHistoryItem>(QStringLiteral("/undated"), QString());
    undated->setScanDate(QDateTime());
    // The newest moment, 30, occurs twice, at positions 2 and 4. The check below expects position
    // 2, so on a tie the record added earlier wins.
    const std::vector<ItemPointer> items = {recordWithResult(QStringLiteral("/middle"), 20), undated,
                                            recordWithResult(QStringLiteral("/newest"), 30),
                                            recordWithResult(QStringLiteral("/oldest"), 10),
                                            recordWithResult(QStringLiteral("/also newest"), 30)};
    for (const ItemPointer& item : items)
        store->addItem(item);

    EXPECT_EQ(store->getMostRecentScan(), items[2]);
    // Finding the newest must not sort the store's own list.
    EXPECT_EQ(keysOf(store->allItems()), keysOf(items));
}

TEST_F(TALVENHistoryStoreTest, UnreadableHistoryIsKeptAsideAndNeverSavedOver)
{
    // A good history with one record, to damage in several ways.
    ItemPointer old = recordWithResult(QStringLiteral("/srv/old"), 1);
    {
        auto store = openStore();
        store->addItem(old);
        ASSERT_TRUE(store->saveChanges());
    }
    const QByteArray good = *contentsOf(historyPath());
    QByteArray laterVersion = good;
    laterVersion[8] = char(VNTArchiveFormat::kVersion + 1);
    const std::string textRoot =
        VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) { a.encodeText("", "not a list"); });
    const std::string foreignEntry = VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) {
        a.beginArray("", 1);
        a.beginObject("", "VNTFileItem");
        a.encodeText("itemName", "x");
        a.endObject();
        a.endArray();
    });

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("this is not an archive")},
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() - 3)},
        {"later version", laterVersion},
        {"root not a list", QByteArray::fromStdString(textRoot)},
        {"list with another class", QByteArray::fromStdString(foreignEntry)},
    };
    QStringList setAside;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(historyPath(), c.bytes);

        auto store = openStore();
        EXPECT_TRUE(store->allItems().empty());
        const QString aside = store->unreadableArchivePath();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_EQ(QFileInfo(aside).absolutePath(), folder());
        EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("scanHistory.archive.unreadable-")));
        EXPECT_FALSE(setAside.contains(aside));
        setAside << aside;
        EXPECT_EQ(contentsOf(aside), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(historyPath()));

        // The next save writes a new history as usual and leaves the old bytes alone.
        const ItemPointer fresh = recordWithResult(QStringLiteral("/srv/new"), 2);
        store->addItem(fresh);
        ASSERT_TRUE(store->saveChanges());
        EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({fresh}));
        EXPECT_EQ(contentsOf(aside), c.bytes);
    }
    // Every earlier copy is still there with its own bytes.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(contentsOf(setAside[static_cast<qsizetype>(i)]), cases[i].bytes) << cases[i].name;
}

// A history file that is a named pipe must not keep the window from
// appearing: it is refused at once, like any unreadable history.
TEST_F(TALVENHistoryStoreTest, AHistoryThatIsANamedPipeIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(historyPath()).constData(), 0600), 0);
    auto opening = std::async(std::launch::async, [this] { return openStore()->allItems().size(); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::close(::open(QFile::encodeName(historyPath()).constData(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "loading the history waited on the pipe";
    }
    EXPECT_EQ(opening.get(), 0u);
}

// A save that fails says why and leaves both the list and the file on disk
// as they were: a folder where the history file belongs, and a full disk (a
// tmpfs filled to the last byte; needs root, as in CI).
TEST_F(TALVENHistoryStoreTest, AFailedSaveSaysWhyAndChangesNothing)
{
    struct Case {
        const char* name;
        bool fullDisk;
        const char* reasonAtTheEnd;
    };
    const Case cases[] = {
        {"a folder in the file's place", false, ": Is a directory"},
        {"a full disk", true, ": No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<vantory::test::FullFileSystem> full;
        std::unique_ptr<TALVENHistoryStore> store;
        QByteArray before;
        if (c.fullDisk) {
            full.emplace("", false);
            if (!full->mounted()) {
                // Moves on to the next case instead of using GTEST_SKIP, which would leave the
                // whole test and mark it skipped although the folder case has run.
                std::cout << "[ SKIPPED ] " << c.name << ": " << full->whyNot() << "\n";
                continue;
            }
            // A history written before the disk filled up.
            store = TALVENHistoryStoreTesting::storeOnFolder(QString::fromStdString(full->path()));
            store->addItem(recordWithResult(QStringLiteral("/srv/kept"), 1));
            ASSERT_TRUE(store->saveChanges());
            before = *contentsOf(store->itemArchivePath());
            // Filled only after the first save, so there is a whole older file for the failing
            // save to endanger.
            full->fill();
        } else {
            store = openStore();
            // Made after the store is opened, so loading meets an empty folder and the directory
            // gets in the way of the save alone.
            ASSERT_TRUE(QDir().mkpath(historyPath()));
        }
        const std::vector<QString> keysBefore = keysOf(store->allItems());
        // The result file goes into the fixture's folder, not onto the full disk, so writing it
        // succeeds and the save below is the step that fails.
        store->addItem(recordWithResult(QStringLiteral("/srv/new"), 2));
        const std::vector<QString> keysAfterAdd = keysOf(store->allItems());

        const TALVENHistoryStore::SaveResult saved = store->saveChanges();

        EXPECT_FALSE(saved);
        EXPECT_FALSE(saved.ok());
        // Only the ending is checked: it carries the system's reason, and the text before it is
        // left open.
        EXPECT_TRUE(saved.error().endsWith(QString::fromLatin1(c.reasonAtTheEnd))) << saved.error().toStdString();
        EXPECT_EQ(keysOf(store->allItems()), keysAfterAdd) << "the list in memory stays";
        EXPECT_EQ(keysAfterAdd.size(), keysBefore.size() + 1);
        if (c.fullDisk)
            EXPECT_EQ(contentsOf(store->itemArchivePath()), before) << "the old file stays whole";
        else
            EXPECT_TRUE(QFileInfo(historyPath()).isDir());
        // The store goes first, then the directory that stood in the history's place. In the full
        // disk case no such directory exists and rmdir has nothing to do.
        store.reset();
        QDir().rmdir(historyPath());
    }
}

TEST_F(TALVENHistoryStoreTest, AddsFromScanningThreadsWhileTheMainThreadReadsAndRemoves)
{
    auto store = openStore();
    // Reporting back into the store from the report would deadlock if the
    // store were locked while it reports.
    recorder_.onCall = [&store](const std::string&) { (void)store->allItems(); };

    // Four threads with 25 records each add 100 in total, the figure the final count starts from.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> scanners;
    for (int t = 0; t < kThreads; ++t)
        scanners.emplace_back([&store, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto item = std::make_shared<TALVENHistoryItem>(QStringLiteral("/t%1/%2").arg(t).arg(i),
                                                                QStringLiteral("1 KB"));
                store->addItem(item);
                store->saveChanges();
            }
        });
    int removed = 0;
    for (int round = 0; round < 50; ++round) {
        // Only this thread removes, so a record found here is still listed when its key is used,
        // and the counter matches the real removals. Early rounds may find an empty list and count
        // nothing.
        if (const ItemPointer newest = store->getMostRecentScan()) {
            store->removeItemWithKey(newest->scanKey());
            ++removed;
        }
        (void)store->itemForKey(QStringLiteral("none"));
    }
    for (std::thread& scanner : scanners)
        scanner.join();
    recorder_.onCall = nullptr;

    // The threads have ended, so this save writes the settled list. If all 50 rounds removed a
    // record, 50 remain, and memory, file and a newly opened store must agree on that number.
    ASSERT_TRUE(store->saveChanges());
    const std::size_t left = store->allItems().size();
    EXPECT_EQ(left, static_cast<std::size_t>(kThreads * kPerThread - removed));
    EXPECT_EQ(recordsInFile(historyPath())->size(), left);
    EXPECT_EQ(openStore()->allItems().size(), left);
}

// The way two Vantory windows lost each other's records: A records Beta, B
// (same home) records gamma, then A deletes Beta. Each save reads the file
// again under its lock, so the file ends with gamma, and each store's list
// follows what the other did.
TEST_F(TALVENHistoryStoreTest, TwoStoresOnOneHistoryKeepEachOthersRecords)
{
    auto a = openStore();
    auto b = openStore();
    const ItemPointer beta = recordWithResult(QStringLiteral("/srv/Beta"), 1);
    const ItemPointer gamma = recordWithResult(QStringLiteral("/srv/gamma"), 2);

    a->addItem(beta);
    ASSERT_TRUE(a->saveChanges());
    b->addItem(gamma);
    ASSERT_TRUE(b->saveChanges());
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({gamma, beta})) << "B's own, then A's";
    EXPECT_EQ(keysOf(b->allItems()), keysOf({gamma, beta})) << "B took in A's record";

    const std::size_t before = recorder_.calls().size();
    a->removeItem(beta);
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({gamma})) << "A's delete kept B's new record";
    EXPECT_EQ(keysOf(a->allItems()), keysOf({gamma}));
    EXPECT_TRUE(QFileInfo::exists(resultPath(gamma)));
    EXPECT_EQ(callsAfter(recorder_, before), (std::vector<std::string>{"historyStoreUpdated",
                                                           "reloadHistoryDelete " + beta->scanKey().toStdString()}))
        << "A's list changed by B's record, then by its own removal";

    // B saves for a record of its own: Beta, which A removed, does not come back.
    const ItemPointer delta = recordWithResult(QStringLiteral("/srv/delta"), 3);
    b->addItem(delta);
    ASSERT_TRUE(b->saveChanges());
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({gamma, delta}));
    EXPECT_EQ(keysOf(b->allItems()), keysOf({gamma, delta}));
    EXPECT_EQ(keysOf(openStore()->allItems()), keysOf({gamma, delta}));
}

// Two stores on one history, each adding, saving and removing on its own
// thread at the same time: every record either added is in the file at the
// end unless it was removed, and none removed comes back.
TEST_F(TALVENHistoryStoreTest, TwoStoresRacingLoseNothing)
{
    auto a = openStore();
    auto b = openStore();
    constexpr int kPerStore = 40;
    auto work = [](TALVENHistoryStore& store, const QString& name, std::vector<QString>& kept) {
        for (int i = 0; i < kPerStore; ++i) {
            auto item = std::make_shared<TALVENHistoryItem>(QStringLiteral("/%1/%2").arg(name).arg(i),
                                                            QStringLiteral("1 KB"));
            store.addItem(item);
            ASSERT_TRUE(store.saveChanges());
            if (i % 3 == 0)
                store.removeItem(item);
            else
                kept.push_back(item->scanKey());
        }
    };
    std::vector<QString> keptByA;
    std::vector<QString> keptByB;
    std::thread first([&] { work(*a, QStringLiteral("a"), keptByA); });
    std::thread second([&] { work(*b, QStringLiteral("b"), keptByB); });
    first.join();
    second.join();

    std::vector<QString> expected = keptByA;
    expected.insert(expected.end(), keptByB.begin(), keptByB.end());
    std::sort(expected.begin(), expected.end());
    std::vector<QString> onDisk = keysOf(*recordsInFile(historyPath()));
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, expected);
    // After one more save each, both lists are the file's.
    ASSERT_TRUE(a->saveChanges());
    ASSERT_TRUE(b->saveChanges());
    for (TALVENHistoryStore* store : {a.get(), b.get()}) {
        std::vector<QString> listed = keysOf(store->allItems());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
    }
}

// A deleted record takes its folder bookmark out of the user defaults; the
// other records' bookmarks and settings stay. Each record tells the bytes
// its result file takes.
TEST_F(TALVENHistoryStoreTest, RemovingARecordRemovesItsBookmarkAndStoredSizesAreTheFiles)
{
    TemporaryFolder config;
    UserDefaults defaults(QString::fromStdString(config.file("Vantory.conf")));
    auto store = TALVENHistoryStoreTesting::storeOnFolder(folder(), &defaults);
    const ItemPointer gone = recordWithResult(QStringLiteral("/srv/gone"), 1);
    const ItemPointer stays = recordWithResult(QStringLiteral("/srv/stays"), 2);
    writeBytes(resultPath(stays), QByteArray(12345, 'x'));
    for (const ItemPointer& item : {gone, stays}) {
        defaults.setObject(QByteArray("bookmark of ") + item->scanPath().toUtf8(), item->scanKey());
        store->addItem(item);
    }
    defaults.setInteger(1, QStringLiteral("hiddenItemPreference"));
    ASSERT_TRUE(store->saveChanges());

    EXPECT_EQ(store->storedSizeOfItem(*gone), std::optional<uint64_t>(6));
    EXPECT_EQ(store->storedSizeOfItem(*stays), std::optional<uint64_t>(12345));

    store->removeItemWithKey(gone->scanKey());
    EXPECT_EQ(store->storedSizeOfItem(*gone), std::nullopt);
    UserDefaults reread(defaults.filePath());
    EXPECT_FALSE(reread.objectForKey(gone->scanKey()).isValid());
    EXPECT_EQ(reread.dataForKey(stays->scanKey()), QByteArray("bookmark of /srv/stays"));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("hiddenItemPreference")), 1);
}

// Result files that no record names become records again, with the folder
// and the total of the tree in them and the file's time; what is not such a
// file, is too new or cannot be read is left alone.
TEST_F(TALVENHistoryStoreTest, ResultFilesWithoutARecordAreTakenBack)
{
    auto writeTree = [this](const QString& key, const std::string& folderPath, uint64_t bytes, int secondsAgo) {
        auto root = VNTFileContainer::make(folderPath, 0);
        root->appendItem("a.bin", bytes);
        root->appendContainer("sub", 0)->appendItem("b.bin", 1000);
        // Not through scanFilePathForKey, which names no file for "scanhome".
        const QString path = folder() + QLatin1Char('/') + key + QStringLiteral(".archive");
        EXPECT_TRUE(VNTTreeArchive::writeRootToFile(*root, QFile::encodeName(path).toStdString()));
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
        const timeval times[2] = {{static_cast<time_t>(when.toSecsSinceEpoch()), 0},
                                  {static_cast<time_t>(when.toSecsSinceEpoch()), 0}};
        EXPECT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
        return QDateTime::fromSecsSinceEpoch(when.toSecsSinceEpoch());
    };
    // One record that names its file; the history then set aside as damaged
    // would leave it without one.
    const ItemPointer recorded = recordWithResult(QStringLiteral("/srv/recorded"), 1);
    {
        auto store = openStore();
        store->addItem(recorded);
        ASSERT_TRUE(store->saveChanges());
    }
    const QString lost = TALVENHistoryItem::UUIDString();
    const QString fresh = TALVENHistoryItem::UUIDString();
    const QString damaged = TALVENHistoryItem::UUIDString();
    const QDateTime lostDate = writeTree(lost, "/home/u/Music \xff", 2500, 3600);
    writeTree(fresh, "/home/u/fresh", 1, 5);
    writeBytes(TALVENHistoryItem::scanFilePathForKey(folder(), damaged), "not an archive");
    writeTree(QStringLiteral("scanhome"), "/home/u", 1, 3600);

    auto store = openStore();
    const std::size_t before = recorder_.calls().size();
    EXPECT_EQ(store->takeBackOrphanedResults(std::chrono::seconds(60)), 1);

    ASSERT_EQ(store->allItems().size(), 2u);
    const ItemPointer back = store->itemForKey(lost);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->scanPath(), QString::fromUtf8("/home/u/Music \xff"));
    EXPECT_EQ(back->scanTotal(), QStringLiteral("3.50 KB"));
    EXPECT_EQ(back->scanDate(), lostDate);
    EXPECT_EQ(keysOf(*recordsInFile(historyPath())), keysOf({recorded, back})) << "saved";
    EXPECT_EQ(callsAfter(recorder_, before), std::vector<std::string>{"historyStoreUpdated"});
    EXPECT_TRUE(QFileInfo::exists(TALVENHistoryItem::scanFilePathForKey(folder(), damaged))) << "left for the user";

    // Once taken back, it is a record like any other; a second pass finds nothing.
    EXPECT_EQ(store->takeBackOrphanedResults(std::chrono::seconds(60)), 0);
    EXPECT_EQ(store->takeBackOrphanedResults(std::chrono::seconds(0)), 1) << "the new one, without the age rule";
    EXPECT_NE(store->itemForKey(fresh), nullptr);
}

} // namespace
