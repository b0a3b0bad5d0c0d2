// Results made elsewhere as history records: an ncdu export, an archive piped
// from another machine, one of this machine, and files that cannot be
// imported; the record's host through the history file and the rule that
// records are compared only within one host and path. Then through the
// history section: File > Import's files and a drop on the list.

#include "history/TALVENHistoryImporter.h"

#include "controls/ControlsRegistration.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/Alert.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "scan/VNTTreeArchive.h"

#include "tests/support/qt/TALVENHistoryStoreTesting.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using vantory::test::TemporaryFolder;

// Inode 7 is listed twice, as a in the top folder and as b inside d, both marked as hard links, so
// its 3000 bytes must count once. With the asize of the two folders the expected total is 4096 +
// 3000 + 4096 = 11192; adding up dsize instead would give 12288.
const char kNcduExport[] =
    "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1798934928},\n"
    "[{\"name\":\"/srv/data\",\"asize\":4096,\"dsize\":4096,\"dev\":65024},\n"
    "{\"name\":\"a\",\"asize\":3000,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"d\",\"asize\":4096,\"dsize\":4096},\n"
    "{\"name\":\"b\",\"asize\":3000,\"dsize\":4096,\"ino\":7,\"hlnkc\":true,\"nlink\":2}]]]\n";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Writes a small result tree for /srv that claims to come from the given host, and returns the
// path of the archive. A failed write is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value, so the path comes back even then and the caller's import fails
// next.
std::string archiveFrom(const std::string& host, const TemporaryFolder& tmp, const std::string& name)
{
    auto root = VNTFileContainer::make("/srv", 0);
    root->setScanHost(host);
    root->setPrunedBelow(1000000);
    root->appendItem("big.iso", 5000000);
    // The gathered entry stands second, after big.iso, and the tests find it again as
    // subitems()[1] with its file count of 40.
    root->appendGathered(40, 123456);
    const std::string path = tmp.file(name);
    std::string error;
    EXPECT_TRUE(VNTTreeArchive::writeRootToFile(*root, path, &error)) << error;
    return path;
}

TEST(TALVENHistoryImporter, ExportsAndPipedResultsBecomeRecords)
{
    TemporaryFolder tmp, documents;
    tmp.writeText("server.json", kNcduExport);
    // The machine's real name is used both as the importer's argument and as the host written into
    // own.archive below, so the two match wherever the test runs.
    const QString local = TALVENHistoryImporter::localHostName();

    auto ncdu = TALVENHistoryImporter::importFile(q(tmp.file("server.json")), q(documents.path()), local);
    ASSERT_TRUE(ncdu.record) << ncdu.error.toStdString();
    EXPECT_EQ(ncdu.record->scanPath(), QStringLiteral("/srv/data"));
    // The export names no host. A null and an empty QString compare equal, so this accepts either.
    EXPECT_EQ(ncdu.record->scanHost(), QString());
    // 11192 bytes shown in units of 1000 give 11.19 KB; units of 1024 would give 10.93.
    EXPECT_EQ(ncdu.record->scanTotal(), QStringLiteral("11.19 KB"));
    std::string error;
    // Reads the copy in the documents folder through the record's key, not the file that was
    // imported, which shows that the import stored the tree where the record will look for it.
    auto stored = VNTTreeArchive::readRootFromFile(
        TALVENHistoryItem::scanFilePathForKey(q(documents.path()), ncdu.record->scanKey()).toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->valueOfSubitems(), 4096u + 3000u + 4096u);

    auto piped = TALVENHistoryImporter::importFile(q(archiveFrom("fileserver-2", tmp, "piped.archive")),
                                                   q(documents.path()), local);
    ASSERT_TRUE(piped.record) << piped.error.toStdString();
    EXPECT_EQ(piped.record->scanHost(), QStringLiteral("fileserver-2"));
    EXPECT_EQ(piped.record->displayPath(), QStringLiteral("fileserver-2:/srv"));
    stored = VNTTreeArchive::readRootFromFile(
        TALVENHistoryItem::scanFilePathForKey(q(documents.path()), piped.record->scanKey()).toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    // The pruning limit and the gathered count must survive the import, or the stored tree would
    // pass for a complete one.
    EXPECT_EQ(stored->prunedBelow(), 1000000u);
    EXPECT_EQ(stored->subitems()[1]->fileCount(), 40u);

    // A result of this very machine is a record like its own scans.
    auto own = TALVENHistoryImporter::importFile(q(archiveFrom(local.toStdString(), tmp, "own.archive")),
                                                 q(documents.path()), local);
    ASSERT_TRUE(own.record);
    // The archive does name a host, but it equals the local name given to the importer, so the
    // record keeps none and its path is shown without a prefix.
    EXPECT_EQ(own.record->scanHost(), QString());
    EXPECT_EQ(own.record->displayPath(), QStringLiteral("/srv"));

    tmp.writeText("broken.json", "[1,2,{},\n[{\"name\":\"/r\"},{\"name\":5}]]");
    for (const std::string& name : {std::string("broken.json"), std::string("missing.json")}) {
        auto bad = TALVENHistoryImporter::importFile(q(tmp.file(name)), q(documents.path()), local);
        EXPECT_FALSE(bad.record);
        EXPECT_TRUE(bad.error.startsWith(q(tmp.file(name)) + QStringLiteral(" cannot be imported: "))) << bad.error.toStdString();
    }
    // A named pipe is refused at once; reading it would wait for a writer.
    ASSERT_EQ(::mkfifo(tmp.file("pipe.json").c_str(), 0600), 0);
    auto pipe = TALVENHistoryImporter::importFile(q(tmp.file("pipe.json")), q(documents.path()), local);
    EXPECT_FALSE(pipe.record);
    EXPECT_EQ(pipe.error, q(tmp.file("pipe.json")) + QStringLiteral(" cannot be imported: it is a named pipe, not a regular file"));
    auto badLine = TALVENHistoryImporter::importFile(q(tmp.file("broken.json")), q(documents.path()), local);
    EXPECT_TRUE(badLine.error.contains(QStringLiteral("line 2"))) << badLine.error.toStdString();
}

TEST(TALVENHistoryImporter, TheHostIsStoredAndOnlySameHostAndPathCompare)
{
    TemporaryFolder documents;
    {
        // This store is destroyed at the end of the block, so the items checked afterwards can
        // come only from the history file. Adding alone does not write that file, which is why the
        // save is asserted.
        auto store = TALVENHistoryStoreTesting::storeOnFolder(q(documents.path()));
        auto remote = std::make_shared<TALVENHistoryItem>(QStringLiteral("/srv"), QStringLiteral("1 KB"));
        remote->setScanHost(QStringLiteral("fileserver-2"));
        store->addItem(remote);
        store->addItem(std::make_shared<TALVENHistoryItem>(QStringLiteral("/home"), QStringLiteral("2 KB")));
        ASSERT_TRUE(store->saveChanges());
    }
    auto store = TALVENHistoryStoreTesting::storeOnFolder(q(documents.path()));
    const auto items = store->allItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->scanHost(), QStringLiteral("fileserver-2"));
    EXPECT_TRUE(items[0]->description().endsWith(QStringLiteral("\nHOST: fileserver-2")));
    EXPECT_EQ(items[1]->scanHost(), QString());
    EXPECT_FALSE(items[1]->description().contains(QStringLiteral("HOST")));

    struct Case {
        QString hostA, pathA, hostB, pathB;
        bool same;
    };
    // Host and path must both match exactly. An empty host matches another empty one but not "a",
    // and /srv/x is not the same folder as /srv even on one host.
    for (const Case& c : {Case{"", "/srv", "", "/srv", true}, Case{"a", "/srv", "a", "/srv", true},
                          Case{"a", "/srv", "", "/srv", false}, Case{"a", "/srv", "b", "/srv", false},
                          Case{"a", "/srv", "a", "/srv/x", false}}) {
        // Each of these records gets a fresh key of its own, so the comparison cannot depend on
        // the keys.
        TALVENHistoryItem x(c.pathA, {}), y(c.pathB, {});
        x.setScanHost(c.hostA);
        y.setScanHost(c.hostB);
        EXPECT_EQ(x.isSameFolder(y), c.same) << c.hostA.toStdString() << c.pathA.toStdString() << " "
                                             << c.hostB.toStdString() << c.pathB.toStdString();
    }
}

TEST(TALVENHistoryImporter, TheSectionImportsFilesAndDropsAndShowsTheHost)
{
    registerControlClasses();
    TableView::registerInterfaceClasses();
    TALVENHistoryCellView::registerInterfaceClass();
    TemporaryFolder tmp, documents;
    auto store = TALVENHistoryStoreTesting::storeOnFolder(q(documents.path()));
    // Locals are destroyed in reverse order, so the section goes away before the store it was
    // given.
    auto section = std::make_unique<TALVENHistoryViewController>(*store);
    QWidget* view = section->view();
    ASSERT_TRUE(view);
    view->resize(800, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Connected before the first import so that no signal is missed. The count keeps growing
    // through the test, and each step waits for the next number: 1 for the archive, 2 for the
    // drop, 3 for the file that fails. The first argument is the error text, empty on success.
    QSignalSpy finished(section.get(), &TALVENHistoryViewController::importFinished);

    section->importFiles({q(archiveFrom("fileserver-2", tmp, "piped.archive"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(finished.at(0).at(0).toString(), QString());

    // A drop of an export on the list.
    tmp.writeText("server.json", kNcduExport);
    auto* table = qvariant_cast<TableView*>(section->property("tableView"));
    ASSERT_TRUE(table);
    // Qt gives a scroll area's viewport this object name, and drag events for the list arrive
    // there rather than at the frame around it. Without such a child the table itself is the
    // target.
    QWidget* target = table->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    if (!target)
        target = table;
    // The drag events keep just a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(q(tmp.file("server.json")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // sendEvent returns after the handler has run, so the answer can be read at once. The import
    // started by the drop ends later and has to be waited for.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 30000));

    ASSERT_EQ(section->historyArray().size(), 2u);
    QStringList shown;
    for (QWidget* cell : table->visibleViews())
        shown << qobject_cast<TALVENHistoryCellView*>(cell)->fullPathText();
    EXPECT_TRUE(shown.contains(QStringLiteral("fileserver-2:/srv"))) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/srv/data"))) << shown.join(", ").toStdString();

    // The records were saved: a new store reads them with their host.
    auto again = TALVENHistoryStoreTesting::storeOnFolder(q(documents.path()));
    QStringList hosts;
    for (const auto& item : again->allItems())
        hosts << item->displayPath();
    // Sorting makes the check independent of the order in the file; "/" comes before "f", so
    // /srv/data is first.
    hosts.sort();
    EXPECT_EQ(hosts, QStringList({QStringLiteral("/srv/data"), QStringLiteral("fileserver-2:/srv")}));

    // A file that is not a result: the alert names it, and nothing is added.
    tmp.writeText("notes.txt", "hello");
    section->importFiles({q(tmp.file("notes.txt"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }, 30000));
    EXPECT_TRUE(finished.at(2).at(0).toString().contains(QStringLiteral("notes.txt cannot be imported")));
    EXPECT_EQ(section->historyArray().size(), 2u);
    // Lets the event loop run a little longer, as the alert may appear after importFinished.
    QTest::qWait(50);
    // The alert may be attached to the window or to none, so both places are checked, and the
    // answer below tries them in the same order to leave no alert open.
    EXPECT_TRUE(Alert::visibleAlert(view->window()) || Alert::visibleAlert(nullptr));
    if (!Alert::answerVisibleAlert(view->window(), Alert::FirstButtonReturn))
        Alert::answerVisibleAlert(nullptr, Alert::FirstButtonReturn);
    // No background thread should still be running when the section, the store and the temporary
    // folders are destroyed.
    EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(30000)));
}

} // namespace
