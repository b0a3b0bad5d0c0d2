// The folder-scan section driven for real on the offscreen platform: the open
// panel answered with a fixture folder, the scan, the rows and labels, the
// history record with its result file and bookmark, drilling, sorting,
// unreadable records, and a restart showing the newest record. (A cancelled
// scan, on a held fixture, is in TALVENScanSectionPathsTest.)

#include "controls/TALVENTreemapView.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENFolderMap.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryImporter.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/DocumentDirectory.h"
#include "platform/OpenPanel.h"
#include "platform/PreviewPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"
#include "tests/folders/FolderSectionFixture.h"
#include "history/TALVENHistoryStore.h"
#include "tests/support/std/FullFileSystem.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/ThreadlessChild.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;
using vantory::test::shown;
using vantory::test::text;

constexpr int kWaitMs = 30000;

class TALVENScanViewControllerTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        preferences_.folderGraphColor = 1;
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    }

    // A section with its view on screen, as in its tab.
    TALVENScanViewController& makeSection()
    {
        return showSection(std::make_unique<TALVENScanViewController>(services(), *store_));
    }

    // Presses Scan, answers the panel with `folder`, runs `whileRunning`
    // once the scan has started, and waits for the result.
    bool scan(TALVENScanViewController& section, const std::string& folder,
              const std::function<void()>& whileRunning = {})
    {
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        section.scanButtonPressed();
        QWidget* window = section.view()->window();
        if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs))
            return false;
        if (!OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder)))
            return false;
        if (!QTest::qWaitFor([&] { return section.isScanRunningNow(); }, kWaitMs))
            return false;
        if (whileRunning)
            whileRunning();
        // A completed result is shown first and recorded after; a
        // cancelled one is not recorded, and leaves the result before it
        // (under its own folder) or no level at all.
        const QUrl scanned = QUrl::fromLocalFile(QString::fromStdString(folder));
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs)
               && QTest::qWaitFor([&] {
                      return stored.count() > 0 || !section.drillResults() || section.scanFolder() != scanned;
                  }, kWaitMs);
    }

    bool waitForStartLoad(TALVENScanViewController& section)
    {
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        (void)section.view();
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs);
    }

    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

// A small tree whose every row and total is known.
void makeFixture(const TemporaryFolder& folder)
{
    folder.writeFile("big.bin", 5000);
    folder.writeFile("Sub/inner.txt", 3000);
    folder.writeFile("Sub/Deeper/x", 100);
    folder.writeFile(".hidden", 10);
    folder.writeFile("small", 1);            // not above the 1-byte threshold: no row
    folder.makeFolder(".Trash");
    folder.writeFile(".config/settings", 20);
}

TEST_F(TALVENScanViewControllerTest, scansRecordsBrowsesAndComesBackAfterARestart)
{
    TemporaryFolder folder;
    makeFixture(folder);
    const std::string path = folder.path();
    const uint64_t exactTotal = 5000 + 3000 + 100 + 10 + 1 + 20;

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    EXPECT_TRUE(section.scanArray().empty()) << "no record yet: nothing to show";
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "");
    EXPECT_EQ(text(outlet<QLabel>(section, "dateLabel")), "");
    EXPECT_EQ(outlet<TALVENButton>(section, "sortButton")->title().toStdString(), "Sort by name");

    ASSERT_TRUE(scan(section, path));
    EXPECT_FALSE(section.isScanRunningNow());
    EXPECT_FALSE(section.lockDrillDown());

    // Rows, largest first; the total counts the 1-byte file that has no row.
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub", ".config", ".hidden", ".Trash"}));
    EXPECT_FLOAT_EQ(section.scanTotal(), static_cast<float>(exactTotal));
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "8.13 KB");
    EXPECT_EQ(text(section.folderNameField()), path);
    EXPECT_EQ(section.drillDownPath(), path);
    EXPECT_NE(text(outlet<QLabel>(section, "dateLabel")), "");
    EXPECT_FALSE(shown(outlet<QWidget>(section, "backButton")));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "folderLabel")));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "scanButton")));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "sortButton")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "cancelButton")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "scanProgress")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "scanCountLabel")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "noteLabel")));

    // The record, its result file and its bookmark.
    const auto records = store_->allItems();
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records.front();
    EXPECT_EQ(record->scanPath().toStdString(), path);
    EXPECT_EQ(record->scanTotal().toStdString(), "8.13 KB");
    EXPECT_EQ(section.uuid(), record->scanKey());
    std::string error;
    const auto stored = VNTTreeArchive::readRootFromFile(QFile::encodeName(record->scanFilePath()).toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->valueOfSubitems(), exactTotal);
    EXPECT_EQ(stored->itemName(), path);
    const QUrl bookmarked =
        Bookmark::URLByResolvingBookmarkForKey(*defaults_, record->scanKey());
    EXPECT_EQ(bookmarked.toLocalFile().toStdString(), path);
    ASSERT_TRUE(notifier_.waitFor(1));
    EXPECT_EQ(notifier_.notifications().front(),
              "completed folder " + path + " 8.13 KB key " + record->scanKey().toStdString());

    // The cells: a file previews, a folder drills.
    TALVENFolderCellView* first = cellAt(section, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->itemName(), "big.bin");
    EXPECT_FALSE(first->allowsClickDrill());
    EXPECT_EQ(first->itemPath(), path + "/big.bin");
    first->clickedName();
    TALVENQuicklookController& quickLook = *quicklook_;
    EXPECT_EQ(quickLook.scanURL().toLocalFile().toStdString(), path) << "access through the record's bookmark";
    ASSERT_FALSE(quickLook.qlArray().empty());
    EXPECT_EQ(quickLook.qlArray().front(), path + "/big.bin");
    EXPECT_EQ(rowNames(section).size(), 5u) << "a preview does not drill";
    TALVENFolderCellView* sub = cellAt(section, 1);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->allowsClickDrill());
    sub->clickedName();
    EXPECT_EQ(section.drillDownPath(), path + "/Sub");
    EXPECT_EQ(text(section.folderNameField()), path + "/Sub");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "3.10 KB");
    EXPECT_TRUE(shown(outlet<QWidget>(section, "backButton")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "folderLabel")));

    // Name order, then a new level comes back in size order.
    section.sortClicked();
    EXPECT_FALSE(section.sortBySizeFlag());
    EXPECT_EQ(outlet<TALVENButton>(section, "sortButton")->title().toStdString(), "Sort by size");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"Deeper", "inner.txt"}));
    section.drillDownOneLevel("Deeper");
    EXPECT_EQ(section.drillDownPath(), path + "/Sub/Deeper");
    EXPECT_TRUE(section.sortBySizeFlag());
    EXPECT_EQ(outlet<TALVENButton>(section, "sortButton")->title().toStdString(), "Sort by name");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"x"}));

    // A name no folder of the level has is refused; the level stays.
    section.drillDownOneLevel("nothing here");
    section.drillDownOneLevel("x");   // a file
    EXPECT_EQ(section.drillDownPath(), path + "/Sub/Deeper");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"x"}));

    // Up twice to the top; once more does nothing.
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), path + "/Sub");
    EXPECT_TRUE(shown(outlet<QWidget>(section, "backButton")));
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), path);
    EXPECT_EQ(text(section.folderNameField()), path);
    EXPECT_FALSE(shown(outlet<QWidget>(section, "backButton")));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "folderLabel")));
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), path);
    EXPECT_EQ(rowNames(section).size(), 5u);

    // A threshold change applies on refresh: hidden items now need 1000 bytes.
    preferences_.hiddenItem = 3;
    section.refreshTable();
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub", ".Trash"}));
    preferences_.hiddenItem = 4;

    // A restarted section shows the newest record at its top level.
    TALVENScanViewController& restarted = makeSection();
    ASSERT_TRUE(waitForStartLoad(restarted));
    EXPECT_EQ(rowNames(restarted), (std::vector<std::string>{"big.bin", "Sub", ".config", ".hidden", ".Trash"}));
    EXPECT_EQ(restarted.uuid(), record->scanKey());
    EXPECT_EQ(text(restarted.folderNameField()), path);
    EXPECT_EQ(text(outlet<QLabel>(restarted, "dateLabel")),
              TALVENViewController::formatDate(record->scanDate()).toStdString());
    EXPECT_EQ(restarted.scanFolder().toLocalFile().toStdString(), path);
    restarted.drillDownOneLevel("Sub");
    EXPECT_EQ(rowNames(restarted), (std::vector<std::string>{"inner.txt", "Deeper"}));
}

// What cannot be shown says why, once, naming the cause: Properties with no
// file manager on the bus, a file deleted since the scan, and a file of a
// scan whose folder is gone (which previewed nothing, without a word).
TEST_F(TALVENScanViewControllerTest, whatCannotBeShownSaysWhyOnce)
{
    auto folder = std::make_unique<TemporaryFolder>();
    makeFixture(*folder);
    const std::string path = folder->path();
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, path));
    QWidget* window = section.view()->window();
    auto message = [&]() -> std::string {
        if (!QTest::qWaitFor([&] { return Alert::visibleAlert(window) != nullptr; }, kWaitMs))
            return "no message";
        const std::string text = Alert::visibleAlert(window)->informativeText().remove(QChar(0x200B)).toStdString();
        EXPECT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));
        EXPECT_EQ(Alert::visibleAlert(window), nullptr) << "one message";
        return text;
    };
    auto previewShown = [] {
        return PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel()->isVisible();
    };
    // The panel is the process's one: an earlier test may have left it up.
    if (previewShown())
        PreviewPanel::sharedPreviewPanel()->orderOut();

    if (sessionBus_) {
        // The private session bus has no file manager.
        ASSERT_TRUE(cellAt(section, 1));
        cellAt(section, 1)->showInfo();
        EXPECT_EQ(message(), "The properties of \u201c" + path + "/Sub\u201d cannot be shown: no file manager offers it "
                             "on the session bus (org.freedesktop.FileManager1). Install one that does, such as the "
                             "nautilus, dolphin, nemo or thunar package.");
    }

    ASSERT_TRUE(QFile::remove(QString::fromStdString(path + "/big.bin")));
    ASSERT_EQ(cellAt(section, 0)->itemName(), "big.bin");
    cellAt(section, 0)->clickedName();
    EXPECT_EQ(message(), "\u201cbig.bin\u201d is no longer in \u201c" + path
                             + "\u201d: it was moved, renamed or deleted since the scan.");
    EXPECT_FALSE(previewShown()) << "no other file is shown in its place";

    folder.reset();
    cellAt(section, 0)->clickedName();
    EXPECT_EQ(message(), "The folder \u201c" + path + "\u201d of this scan is gone: it was moved, renamed or deleted "
                         "since the scan, so its files cannot be previewed.");
    EXPECT_FALSE(previewShown());
}

TEST_F(TALVENScanViewControllerTest, anUnreadableRecordShowsANoteAndKeepsTheRecord)
{
    struct Case {
        const char* name;
        const char* content;   // nullptr: no result file at all
    } cases[] = {
        {"missing result file", nullptr},
        {"damaged result file", "not an archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
        for (const auto& item : store_->allItems())
            store_->removeItem(item);
        auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/somewhere/gone"), QStringLiteral("1.00 KB"));
        if (c.content) {
            QFile file(record->scanFilePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        store_->addItem(record);
        ASSERT_TRUE(store_->saveChanges());

        // At start.
        TALVENScanViewController& section = makeSection();
        ASSERT_TRUE(waitForStartLoad(section));
        EXPECT_TRUE(section.scanArray().empty());
        EXPECT_FALSE(section.drillResults());
        EXPECT_EQ(text(section.folderNameField()), "/somewhere/gone");
        EXPECT_EQ(text(outlet<QLabel>(section, "noteLabel")),
                  TALVENScanViewController::unreadableResultText().toStdString());
        EXPECT_TRUE(shown(outlet<QWidget>(section, "noteLabel")));
        EXPECT_FALSE(section.lockDrillDown());
        EXPECT_EQ(section.uuid(), record->scanKey());

        // And when loaded from the history; the record and its file stay.
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        section.loadHistoryItem(record->scanKey());
        ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
        EXPECT_TRUE(section.scanArray().empty());
        EXPECT_TRUE(store_->itemForKey(record->scanKey()));
        EXPECT_EQ(QFile::exists(record->scanFilePath()), c.content != nullptr);

        // An unknown key changes nothing.
        section.loadHistoryItem(QStringLiteral("00000000-0000-0000-0000-000000000000"));
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        QCoreApplication::processEvents();
        EXPECT_EQ(installed.count(), 1);
        sections_.clear();
    }
}

TEST_F(TALVENScanViewControllerTest, loadingARecordShowsItsTopLevelAndItsDate)
{
    // A level of 999999999 bytes: the label rounds through the float total
    // to 1.00 GB while the record made from the exact total reads 1000.00 MB.
    auto root = VNTFileContainer::make("/", 0);
    root->appendItem("a", 999999000);
    VNTFileContainer* x = root->appendContainer("x", 0);
    x->appendItem("y", 999);
    auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/"), QStringLiteral("1000.00 MB"));
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, QFile::encodeName(record->scanFilePath()).toStdString()));
    store_->addItem(record);

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForStartLoad(section));
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "1.00 GB");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"a", "x"}));

    // Drilling at the top of "/": paths begin with a single slash.
    section.drillDownOneLevel("x");
    EXPECT_EQ(section.drillDownPath(), "/x");
    EXPECT_EQ(text(section.folderNameField()), "/x");
    TALVENFolderCellView* cell = cellAt(section, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->itemPath(), "/x/y");
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), "/");
    EXPECT_EQ(text(section.folderNameField()), "/");
    TALVENFolderCellView* top = cellAt(section, 1);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->itemPath(), "//x") << "the folder path, a slash and the name";
}

// A pruned result piped from another machine and imported: it loads like any
// record, its gathered files are one row, and the note says where it was
// scanned and that it is pruned.
TEST_F(TALVENScanViewControllerTest, anImportedServerResultSaysWhereItIsFromAndThatItIsPruned)
{
    TemporaryFolder files;
    auto root = VNTFileContainer::make("/srv", 0);
    root->setScanHost("fileserver-2");
    root->setPrunedBelow(1000000);
    root->appendItem("big.iso", 5000000);
    root->appendGathered(40, 123456);
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, files.file("piped.archive")));
    const auto imported = TALVENHistoryImporter::importFile(QString::fromStdString(files.file("piped.archive")),
                                                            documentDirectory(), QStringLiteral("this-desktop"));
    ASSERT_TRUE(imported.record) << imported.error.toStdString();
    store_->addItem(imported.record);

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForStartLoad(section));
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.iso", "40 smaller files"}));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "noteLabel")));
    EXPECT_EQ(text(outlet<QLabel>(section, "noteLabel")),
              "Scanned on fileserver-2. Pruned: files under 1.00 MB are one entry per folder.");

    // Its files are on that machine: a preview says so, once.
    QWidget* window = section.view()->window();
    ASSERT_TRUE(cellAt(section, 0));
    cellAt(section, 0)->clickedName();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alert::visibleAlert(window) != nullptr; }, kWaitMs));
    EXPECT_EQ(Alert::visibleAlert(window)->informativeText().remove(QChar(0x200B)).toStdString(),
              "This scan was made on \u201cfileserver-2\u201d: its files are on that machine, so they cannot be "
              "previewed here.");
    EXPECT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));
}

// Names are bytes: a folder and a file whose names are not UTF-8 keep their
// exact bytes through the rows, the drill path and the cells' item paths.
TEST_F(TALVENScanViewControllerTest, namesThatAreNotUtf8KeepTheirBytes)
{
    TemporaryFolder folder;
    const std::string odd("caf\xe9", 4);
    const std::string file("f\xff.txt", 6);
    folder.writeFile(odd + "/" + file, 50);
    folder.writeFile("plain.txt", 10);

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{odd, "plain.txt"}));
    TALVENFolderCellView* cell = cellAt(section, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->itemName(), odd);
    cell->clickedFolder();
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/" + odd);
    EXPECT_EQ(section.folderPath(), folder.path() + "/" + odd);
    TALVENFolderCellView* inner = cellAt(section, 0);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->itemPath(), folder.path() + "/" + odd + "/" + file);
    // The preview lists the real folder through those bytes (a click after
    // the double-click interval: one within it is the rest of the drill's).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    inner->clickedName();
    const auto& items = quicklook_->qlArray();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front(), folder.path() + "/" + odd + "/" + file);
}

// Between the end of a background step and the main thread showing its
// result, drilling is refused; afterwards it works again.
TEST_F(TALVENScanViewControllerTest, drillingIsRefusedWhileAResultIsBeingInstalled)
{
    auto root = VNTFileContainer::make("/data", 0);
    root->appendContainer("x", 0)->appendItem("y", 5);
    auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/data"), QStringLiteral("0.01 KB"));
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, QFile::encodeName(record->scanFilePath()).toStdString()));
    store_->addItem(record);

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForStartLoad(section));
    section.drillDownOneLevel("x");
    ASSERT_EQ(section.drillDownPath(), "/data/x");

    section.loadHistoryItem(record->scanKey());
    // The read is done and the result queued, but not yet shown.
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    EXPECT_TRUE(section.lockDrillDown());
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), "/data/x");
    QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
    EXPECT_FALSE(section.lockDrillDown());
    EXPECT_EQ(section.drillDownPath(), "/data");
    section.drillDownOneLevel("x");
    EXPECT_EQ(section.drillDownPath(), "/data/x");
}

// On the oldest system the cells come from their file one by one and the
// buttons take the standard look.
TEST_F(TALVENScanViewControllerTest, onTheOldestSystemCellsAreLoadedFromTheirFile)
{
    preferences_.run10p7 = true;

    TemporaryFolder folder;
    folder.writeFile("a.bin", 10);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    for (const char* button : {"backButton", "sortButton", "scanButton", "cancelButton"})
        EXPECT_TRUE(outlet<TALVENButton>(section, button)->run10p7Mode()) << button;
    ASSERT_TRUE(scan(section, folder.path()));
    TALVENFolderCellView* cell = cellAt(section, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->identifier().toStdString(), "TALVENScanCell");
    ASSERT_TRUE(cell->folderSize());
    EXPECT_EQ(cell->folderSize()->text().toStdString(), "0.01 KB");
    EXPECT_EQ(cell->myViewController(), &section);
}

// A result file that cannot be written leaves the scan unrecorded, yet it is
// shown, and its key (with the bookmark stored under it) is the one used for
// previews. The document directory is pointed at /proc, where not even root
// can make a file.
TEST_F(TALVENScanViewControllerTest, aResultThatCannotBeWrittenIsShownButNotRecorded)
{
    const QString documents = documentDirectory();
    const QString saved = documents + QStringLiteral(".saved");
    ASSERT_TRUE(QDir().rename(documents, saved));
    struct Restore {
        QString documents, saved;
        ~Restore()
        {
            QFile::remove(documents);
            QDir().rename(saved, documents);
        }
    } restore{documents, saved};
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), documents));

    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    ASSERT_TRUE(scan(section, folder.path()));
    EXPECT_EQ(rowNames(section).size(), 5u);
    EXPECT_TRUE(store_->allItems().empty());
    ASSERT_FALSE(section.uuid().isEmpty());
    EXPECT_FALSE(QFile::exists(documents + QLatin1Char('/') + section.uuid() + QStringLiteral(".archive")));
    EXPECT_EQ(Bookmark::URLByResolvingBookmarkForKey(*defaults_, section.uuid())
                  .toLocalFile()
                  .toStdString(),
              folder.path());
    const std::string note = text(outlet<QLabel>(section, "noteLabel"));
    EXPECT_TRUE(note.starts_with("The scan could not be recorded: ") && note.size() > 33) << note;
    EXPECT_TRUE(shown(outlet<QWidget>(section, "noteLabel")));
}

// Real failures of each of the two writes: the result file on a full disk
// (a tmpfs filled to the last byte; needs root, as in CI), and the history
// list that cannot replace what is in its place.
TEST_F(TALVENScanViewControllerTest, aScanThatCannotBeRecordedSaysWhyAndStaysOnScreen)
{
    struct Case {
        const char* name;
        bool fullDisk;
        const char* note;
    };
    const Case cases[] = {
        {"the document directory is full", true, "The scan could not be recorded: No space left on device"},
        {"the history file cannot be replaced", false, "The scan could not be recorded: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<vantory::test::FullFileSystem> full;
        std::optional<QByteArray> oldDataHome;
        if (c.fullDisk) {
            full.emplace("data/Vantory");
            if (!full->mounted()) {
                std::cout << "[ SKIPPED ] " << c.name << ": " << full->whyNot() << "\n";
                continue;
            }
            oldDataHome = qgetenv("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(full->path() + "/data"));
        } else {
            ASSERT_TRUE(QDir().mkpath(store_->itemArchivePath()));
        }
        TemporaryFolder folder;
        makeFixture(folder);
        TALVENScanViewController& section = makeSection();
        ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        const bool scanned = scan(section, folder.path());
        if (oldDataHome)
            qputenv("XDG_DATA_HOME", *oldDataHome);
        QDir().rmdir(store_->itemArchivePath());
        ASSERT_TRUE(scanned);

        EXPECT_EQ(text(outlet<QLabel>(section, "noteLabel")), c.note);
        EXPECT_TRUE(shown(outlet<QWidget>(section, "noteLabel")));
        // The result stays on screen and can be browsed.
        EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub", ".config", ".hidden", ".Trash"}));
        EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "8.13 KB");
        EXPECT_FALSE(section.isScanRunningNow());
        EXPECT_TRUE(shown(outlet<QWidget>(section, "scanButton")));
        section.drillDownOneLevel("Sub");
        EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));
        sections_.clear();
    }
}

// In a child process as an unprivileged user whose process limit is already
// reached (the limit does not hold for root): loading a record needs a
// thread; without one the section says so and keeps what it shows.
TEST_F(TALVENScanViewControllerTest, withoutAThreadALoadIsRefusedWithANote)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_EQ(store_->allItems().size(), 1u);
    const QString key = store_->allItems().front()->scanKey();
    // The map draws the result's labels on a thread of its own; a fork while
    // it holds the font lock would leave the child waiting for them forever.
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));

    vantory::test::TemporaryFolder reachable;
    ::chmod(reachable.path().c_str(), 0755);
    const vantory::test::UnprivilegedRun run = vantory::test::runWithoutAThread(
        reachable.path(),
        [&] {
            section.loadHistoryItem(key);
            return text(outlet<QLabel>(section, "noteLabel")) + "|" + std::to_string(rowNames(section).size()) + "|" +
                   (section.lockDrillDown() ? "locked" : "free");
        });
    using Outcome = vantory::test::UnprivilegedRun::Outcome;
    if (run.outcome == Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << reachable.path() << ")";
    ASSERT_NE(run.outcome, Outcome::Failed) << "the refused thread ended the process";
    ASSERT_EQ(run.outcome, Outcome::Finished) << "could not become an unprivileged user with a process limit";
    EXPECT_EQ(run.result, TALVENScanViewController::noThreadForLoadText().toStdString() + "|5|free");
}

// The same for a scan: it does not start, the section says why, and the
// result on screen stays with Scan ready for another try.
TEST_F(TALVENScanViewControllerTest, withoutAThreadAScanDoesNotStartAndSaysSo)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    ASSERT_TRUE(scan(section, folder.path()));
    const QString key = section.uuid();
    // No map render may be running when the process forks (see above).
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));

    vantory::test::TemporaryFolder reachable;
    ::chmod(reachable.path().c_str(), 0755);
    const vantory::test::UnprivilegedRun run = vantory::test::runWithoutAThread(
        reachable.path(),
        [&] {
            section.scanButtonPressed();
            QWidget* window = section.view()->window();
            if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs))
                return std::string("no open panel");
            if (!OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder.path())))
                return std::string("the folder could not be chosen");
            QLabel* note = outlet<QLabel>(section, "noteLabel");
            (void)QTest::qWaitFor([&] { return note && !note->text().isEmpty(); }, kWaitMs);
            return text(note) + "|" + std::to_string(rowNames(section).size()) + "|" +
                   (section.isScanRunningNow() ? "running" : "idle") + "|" +
                   (shown(outlet<QWidget>(section, "scanButton")) ? "Scan shown" : "Scan hidden") + "|" +
                   (shown(outlet<QWidget>(section, "cancelButton")) ? "Cancel shown" : "Cancel hidden") + "|" +
                   (section.uuid() == key ? "same result" : "another result");
        });
    using Outcome = vantory::test::UnprivilegedRun::Outcome;
    if (run.outcome == Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << reachable.path() << ")";
    ASSERT_NE(run.outcome, Outcome::Failed) << "the refused thread ended the process";
    ASSERT_EQ(run.outcome, Outcome::Finished) << "could not become an unprivileged user with a process limit";
    EXPECT_EQ(run.result, TALVENScanViewController::noThreadForScanText().toStdString() +
                              "|5|idle|Scan shown|Cancel hidden|same result");
}

TEST_F(TALVENScanViewControllerTest, aCellIsMadeOnlyForARowThatExists)
{
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    TableView* table = outlet<TableView>(section, "tableView");
    ASSERT_TRUE(table);
    EXPECT_EQ(section.numberOfRowsInTableView(table), 0);
    EXPECT_EQ(section.viewForTableColumn(table, 0, 0), nullptr);
    EXPECT_EQ(section.viewForTableColumn(table, 0, -1), nullptr);
}

TEST(TALVENScanViewControllerTexts, liveLineAndNotes)
{
    VNTScanProgress progress;
    progress.entries = 1234;
    progress.bytes = 2500000;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TALVENScanViewController::progressText(progress).toStdString(), "1,234 items, 2.50 MB");
    EXPECT_EQ(TALVENScanViewController::unreadableFoldersText(1).toStdString(), "1 folder could not be read.");
    EXPECT_EQ(TALVENScanViewController::unreadableFoldersText(3).toStdString(), "3 folders could not be read.");
    QLocale::setDefault(QLocale::system());
}

} // namespace

namespace {

// The map beside the rows: it shows the level on screen, its click selects
// the row and its double click drills as the row would, and its button hides
// it and keeps the choice.
TEST_F(TALVENScanViewControllerTest, theMapShowsTheLevelAndChoosesRows)
{
    defaults_->removeObjectForKey(TALVENFolderMap::shownKey());
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    TALVENFolderMap* map = section.folderMap();
    ASSERT_NE(map, nullptr);
    TALVENTreemapView* view = map->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(map->isShown()) << "shown when no choice is stored";
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view->level() == section.drillResults() && view->frame().level == section.drillResults() &&
               !view->isRendering();
    }, kWaitMs));
    ASSERT_EQ(view->frame().status, VNTTreemapLayout::Status::Laid);
    // The rows and the map take the page's spare height, not the labels above.
    QWidget* rowsFrame = outlet<QFrame>(section, "scrollView");
    ASSERT_TRUE(rowsFrame);
    EXPECT_GT(rowsFrame->height(), section.view()->height() / 2)
        << rowsFrame->height() << " of " << section.view()->height();

    // A click on the map selects the same entry in the table, and the
    // table's selection is the map's outline.
    QPoint sub;
    for (const auto& entry : view->largestEntries(20))
        if (entry.name == "Sub")
            sub = entry.rect.center();
    ASSERT_FALSE(sub.isNull());
    QTest::mouseClick(view, Qt::LeftButton, {}, sub);
    TableView* table = outlet<TableView>(section, "tableView");
    ASSERT_GE(table->selectedRow(), 0);
    EXPECT_EQ(section.scanArray()[std::size_t(table->selectedRow())]->folderName(), "Sub");
    table->selectRowIndexes(0);
    EXPECT_EQ(view->selectedName(), section.scanArray()[0]->folderName());

    // A double click drills into the folder, and the map follows.
    QTest::mouseDClick(view, Qt::LeftButton, {}, sub);
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.drillDownPath() && section.drillDownPath()->ends_with("/Sub"); },
                                kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame().level == section.drillResults(); }, kWaitMs));

    // The button hides it and the choice is kept.
    ASSERT_NE(map->toggleButton(), nullptr);
    map->toggleButton()->click();
    EXPECT_FALSE(map->isShown());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(defaults_->integerForKey(TALVENFolderMap::shownKey()), 0);
    EXPECT_EQ(map->toggleButton()->text(), QStringLiteral("Show Map"));
    map->toggleButton()->click();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(defaults_->integerForKey(TALVENFolderMap::shownKey()), 1);
    defaults_->removeObjectForKey(TALVENFolderMap::shownKey());
}

} // namespace
