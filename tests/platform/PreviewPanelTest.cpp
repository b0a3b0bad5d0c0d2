/*
 * Drives the shared preview panel the way an application and its user do, with real files, key
 * presses and a chain of controllers. Items reach the panel through a data source, set directly or
 * by the controller that takes control, and the panel then picks a page for the item. Items are
 * shown from the event loop, so tests wait for the change signal before they read the page or its
 * labels, which they find by object name. The panel outlives the tests, so whatever a test
 * attaches to it must be detached before that object is destroyed.
 */
#include "platform/PreviewPanel.h"

#include "platform/PlainText.h"
#include "tests/support/qt/HostileNames.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using vantory::test::TemporaryFolder;

// The list is public so that a test can change it under an open panel, which is told of it by
// reloadData() or by setting the source again. The index goes straight to at(), so the panel must
// ask only for indices within the current count.
class ListSource : public PreviewPanelDataSource {
public:
    QList<QUrl> items;
    int numberOfPreviewItemsInPreviewPanel(PreviewPanel*) override { return static_cast<int>(items.size()); }
    QUrl previewItemAtIndex(PreviewPanel*, int index) override { return items.at(index); }
};

// Keeps the keys the panel passes on. Returning true says the event was used; everything but a key
// press is declined, so releases are not recorded.
class KeyDelegate : public PreviewPanelDelegate {
public:
    QList<int> keys;
    bool handleEvent(PreviewPanel*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        keys.append(static_cast<QKeyEvent*>(event)->key());
        return true;
    }
};

// Takes control like the application's preview controller: becomes the data
// source on begin, lets go on end.
class Controller : public PreviewPanelController {
public:
    // Asked on every call, so a test can make a controller decline or accept between two showings.
    bool accepts = true;
    // The panel holds a pointer to this member while the controller is in control, so control must
    // end before the controller goes out of scope.
    ListSource source;
    // The calls in order, each with the controller's name, such as "first:begin", so that one
    // comparison shows both who was called and how often.
    QStringList log;
    QString name;
    explicit Controller(QString n) : name(std::move(n)) {}
    bool acceptsPreviewPanelControl(PreviewPanel*) override { return accepts; }
    void beginPreviewPanelControl(PreviewPanel* panel) override
    {
        log << name + ":begin";
        panel->setDataSource(&source);
    }
    void endPreviewPanelControl(PreviewPanel* panel) override
    {
        log << name + ":end";
        // Clears the panel's pointer to the member source, which would otherwise stay behind when
        // the controller is destroyed.
        panel->setDataSource(nullptr);
    }
};

// Takes the path as UTF-8, so it suits only names that are valid UTF-8; other names are given as
// path bytes, as PathSource does.
QUrl fileUrl(const TemporaryFolder& tmp, const std::string& name)
{
    return QUrl::fromLocalFile(QString::fromStdString(tmp.file(name)));
}

// Gives each test the shared panel and a fresh folder, with a source that is ready but not yet
// attached. A test sets it on the panel itself or lets a controller bring its own.
class PreviewPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel = PreviewPanel::sharedPreviewPanel();
        tmp.writeText("a.txt", "alpha\n");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(QString::fromStdString(tmp.file("b.png"))));
        tmp.makeFolder("c");
        // One item for each kind of page: text, a picture, a folder with only its facts, and a
        // path that is never created. The tests rely on this order.
        source.items = {fileUrl(tmp, "a.txt"), fileUrl(tmp, "b.png"), fileUrl(tmp, "c"), fileUrl(tmp, "gone")};
    }

    // Puts the shared panel back to closed, with no source, no delegate and index 0, because the
    // next test gets the same one. The source is a member of the fixture and dies with it.
    // Controllers local to a test are already gone when this runs, so a test that uses them has to
    // end their control itself.
    void TearDown() override
    {
        panel->orderOut();
        panel->setDataSource(nullptr);
        panel->setDelegate(nullptr);
        panel->setCurrentPreviewItemIndex(0);
        PreviewPanel::responderChain().setBase({});
    }

    // Runs `action` and waits until the panel has shown an item.
    bool shows(const std::function<void()>& action)
    {
        // wait() counts only signals that arrive while it waits, so the panel must report the item
        // from the event loop after the action returns. An action that shows nothing new therefore
        // costs the full five seconds and gives false.
        QSignalSpy spy(panel, &PreviewPanel::currentPreviewItemChanged);
        action();
        return spy.wait(5000);
    }

    // The stack's current page tells which kind of view was chosen, without looking at what it
    // holds.
    QString page() const
    {
        return panel->findChild<QStackedWidget*>(QStringLiteral("previewStack"))->currentWidget()->objectName();
    }

    // The name must be that of a label in the panel, since the result of findChild is used
    // unchecked.
    QString label(const char* name) const { return panel->findChild<QLabel*>(QLatin1String(name))->text(); }

    TemporaryFolder tmp;
    ListSource source;
    // Borrowed, not owned: the panel is the shared one and must not be deleted here.
    PreviewPanel* panel = nullptr;
};

TEST_F(PreviewPanelTest, SharedPanelIsMadeOnceAndKept)
{
    // SetUp has already asked for the panel, so it must exist by now, and asking again must give
    // the same object.
    EXPECT_TRUE(PreviewPanel::sharedPreviewPanelExists());
    EXPECT_EQ(PreviewPanel::sharedPreviewPanel(), panel);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(PreviewPanelTest, ShowsHidesAndToggles)
{
    panel->makeKeyAndOrderFront();
    EXPECT_TRUE(panel->isVisible());
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());

    PreviewPanel::toggleSharedPreviewPanel();
    EXPECT_TRUE(panel->isVisible());
    PreviewPanel::toggleSharedPreviewPanel();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(PreviewPanelTest, ArrowKeysPageThroughTheItems)
{
    // The source is set without any controller, so paging is tested apart from the question of who
    // is in control.
    panel->setDataSource(&source);
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(panel->currentPreviewItem(), source.items[0]);
    EXPECT_EQ(page(), QStringLiteral("textPage"));
    EXPECT_EQ(label("itemCounter"), QStringLiteral("1 of 4"));

    struct Step {
        Qt::Key key;
        int index;
        const char* page;
    };
    // The index each key should lead to, starting from 0: Left stays at 0, three times Right goes
    // to 3, and two times Left comes back to 1. The folder at 2 and the missing file at 3 share
    // the info page.
    const Step steps[] = {
        {Qt::Key_Left, 0, "textPage"}, // no wrap at the start
        {Qt::Key_Right, 1, "imagePage"},
        {Qt::Key_Right, 2, "infoPage"},
        {Qt::Key_Right, 3, "infoPage"},
        {Qt::Key_Left, 2, "infoPage"},
        {Qt::Key_Left, 1, "imagePage"},
    };
    for (const Step& s : steps) {
        const int before = panel->currentPreviewItemIndex();
        // A key that leaves the index alone shows no new item, and waiting for one would time out,
        // so only real moves go through shows().
        if (s.index != before)
            ASSERT_TRUE(shows([&] { QTest::keyClick(panel, s.key); })) << s.index;
        else
            QTest::keyClick(panel, s.key);
        EXPECT_EQ(panel->currentPreviewItemIndex(), s.index);
        EXPECT_EQ(panel->currentPreviewItem(), source.items[s.index]);
        EXPECT_EQ(page(), QLatin1String(s.page)) << s.index;
    }

    // No wrap at the end either; the missing item says so.
    ASSERT_TRUE(shows([&] { panel->setCurrentPreviewItemIndex(3); }));
    QTest::keyClick(panel, Qt::Key_Right);
    // Lets anything the key may have queued run first, so that a late move past the end would be
    // seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->currentPreviewItemIndex(), 3);
    EXPECT_EQ(label("infoName"), QStringLiteral("gone"));
    EXPECT_EQ(label("infoKind"), QStringLiteral("This item cannot be found."));
}

TEST_F(PreviewPanelTest, ReloadClampsTheIndexAndShowsNoItemsWhenEmpty)
{
    panel->setDataSource(&source);
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    ASSERT_TRUE(shows([&] { panel->setCurrentPreviewItemIndex(3); }));

    // Four items shrink to one while index 3 is current. The index must drop to 0, the last one
    // left, and the picture that was second is now shown.
    source.items = {source.items[1]};
    ASSERT_TRUE(shows([&] { panel->reloadData(); }));
    EXPECT_EQ(panel->currentPreviewItemIndex(), 0);
    EXPECT_EQ(page(), QStringLiteral("imagePage"));

    source.items.clear();
    ASSERT_TRUE(shows([&] { panel->reloadData(); }));
    EXPECT_EQ(page(), QStringLiteral("emptyPage"));
    // With no items the index stays 0 although nothing is there, so the current item has to be an
    // empty URL and not a call to the source.
    EXPECT_TRUE(panel->currentPreviewItem().isEmpty());
    QTest::keyClick(panel, Qt::Key_Right); // nothing to page to, nothing breaks
    EXPECT_EQ(panel->currentPreviewItemIndex(), 0);
}

TEST_F(PreviewPanelTest, EscapeAndSpaceCloseItOtherKeysGoToTheDelegate)
{
    KeyDelegate delegate;
    panel->setDelegate(&delegate);
    // The panel is shown anew in each round because the key of the round before closed it. The
    // letter is pressed first, while the panel is up, and must not close it.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) {
        panel->makeKeyAndOrderFront();
        ASSERT_TRUE(panel->isVisible());
        QTest::keyClick(panel, Qt::Key_A);
        EXPECT_TRUE(panel->isVisible());
        QTest::keyClick(panel, key);
        EXPECT_FALSE(panel->isVisible()) << key;
    }
    // One letter from each round and nothing else: the panel uses Escape and Space itself and does
    // not pass them on.
    EXPECT_EQ(delegate.keys, (QList<int>{Qt::Key_A, Qt::Key_A}));
}

TEST_F(PreviewPanelTest, ControlGoesToTheFirstControllerOfTheChainThatAccepts)
{
    Controller declines(QStringLiteral("declines"));
    declines.accepts = false;
    Controller first(QStringLiteral("first"));
    first.source.items = {source.items[0]};
    Controller second(QStringLiteral("second"));
    second.source.items = {source.items[1]};
    // The null entry stands for a responder that is not there; the search must step over it and go
    // on to the next.
    QList<PreviewPanelController*> chain{&declines, nullptr, &first, &second};
    // The chain is given as a function, so the panel can ask for it again at each showing and see
    // controllers that have changed their mind.
    PreviewPanel::responderChain().setBase([&chain] { return chain; });

    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(panel->currentController(), &first);
    EXPECT_EQ(panel->dataSource(), &first.source);
    EXPECT_EQ(panel->currentPreviewItem(), source.items[0]);

    // Bringing it front again with the same chain changes nothing.
    panel->makeKeyAndOrderFront();
    // A second begin, or an end in between, would show in the log, so this proves that the
    // controller kept control all along.
    EXPECT_EQ(first.log, QStringList{QStringLiteral("first:begin")});

    // Closing ends control; the next showing asks the chain afresh.
    panel->orderOut();
    EXPECT_EQ(panel->currentController(), nullptr);
    EXPECT_EQ(panel->dataSource(), nullptr);
    // First now declines, so the next showing has to pass it over and reach second, which shows
    // that the earlier choice was not remembered.
    first.accepts = false;
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(panel->currentController(), &second);
    EXPECT_EQ(panel->currentPreviewItem(), source.items[1]);

    // A controller that takes over while the panel is open ends the other's control.
    first.accepts = true;
    // The panel is already open, so nothing asks the chain by itself after the flag changes; this
    // call does.
    panel->updateController();
    EXPECT_EQ(second.log, (QStringList{QStringLiteral("second:begin"), QStringLiteral("second:end")}));
    EXPECT_EQ(panel->currentController(), &first);
    // A controller that declines is asked but never begun, so it must not be ended either.
    EXPECT_TRUE(declines.log.isEmpty());
    panel->orderOut(); // the controllers end with this test
    EXPECT_EQ(first.log.back(), QStringLiteral("first:end"));
}

TEST_F(PreviewPanelTest, TextViewHoldsOnlyTheStartOfABigFile)
{
    std::string text;
    // Grows line by line to just over 3,000,000 bytes, so the size named in the note starts with
    // "3.".
    for (int i = 0; text.size() < 3000000; ++i)
        text += "row " + std::to_string(i) + " of a long log\n";
    tmp.writeText("big.log", text);
    // Sparse: ten gigabytes that take no room on disk.
    const std::string hugePath = tmp.file("huge.txt");
    const int fd = ::open(hugePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets only the length, 10,000,000,000 bytes. A panel that read the whole file would run far
    // past the five seconds that shows() allows.
    ASSERT_EQ(::ftruncate(fd, 10'000'000'000), 0);
    ::close(fd);
    source.items = {fileUrl(tmp, "big.log"), fileUrl(tmp, "huge.txt")};
    panel->setDataSource(&source);

    // Looked up once before the panel is shown and used after, so the text view must be made with
    // the panel and not with each item.
    const auto* view = panel->findChild<QPlainTextEdit*>(QStringLiteral("previewText"));
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(page(), QStringLiteral("textPage"));
    // The view may hold at most 65,536 characters of the three million; the next check shows that
    // they are the file's first ones.
    EXPECT_LE(view->toPlainText().size(), 64 * 1024);
    EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("row 0 of a long log\nrow 1 ")));
    EXPECT_TRUE(label("textNote").contains(QStringLiteral("3.")));

    ASSERT_TRUE(shows([&] { QTest::keyClick(panel, Qt::Key_Right); }));
    EXPECT_EQ(page(), QStringLiteral("textPage"));
    // The note gives the size of the whole file in units of 1000, so 10,000,000,000 bytes are
    // "10.00 GB", not the part that was read.
    EXPECT_TRUE(label("textNote").contains(QStringLiteral("10.00 GB")));
}

TEST_F(PreviewPanelTest, OtherItemsShowTheirFacts)
{
    // 2500 bytes are 2.50 KB in units of 1000; units of 1024 would give 2.44 and fail below.
    tmp.writeFile("data.bin", 2500);
    ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0644), 0);
    source.items = {fileUrl(tmp, "data.bin"), fileUrl(tmp, "c"), fileUrl(tmp, "pipe")};
    panel->setDataSource(&source);
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(page(), QStringLiteral("infoPage"));
    EXPECT_EQ(label("infoName"), QStringLiteral("data.bin"));
    EXPECT_EQ(label("infoKind"), QStringLiteral("Binary data"));
    EXPECT_TRUE(label("infoSize").startsWith(QStringLiteral("2.50 KB"))) << label("infoSize").toStdString();
    EXPECT_TRUE(label("infoDate").startsWith(QStringLiteral("Modified ")));
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("infoIcon"))->pixmap().isNull());

    ASSERT_TRUE(shows([&] { QTest::keyClick(panel, Qt::Key_Right); }));
    EXPECT_EQ(label("infoName"), QStringLiteral("c"));
    EXPECT_EQ(label("infoKind"), QStringLiteral("Folder"));
    // A folder has no size to show, so its label is hidden and not left with the file's size from
    // before. isHidden() asks about the label itself, whatever the state of its parents.
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("infoSize"))->isHidden());

    // A named pipe shows its facts and an icon; nothing opens it (that would wait for a writer).
    ASSERT_TRUE(shows([&] { QTest::keyClick(panel, Qt::Key_Right); }));
    EXPECT_EQ(label("infoName"), QStringLiteral("pipe"));
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("infoIcon"))->pixmap().isNull());
}

} // namespace

namespace {

// Gives its items as path bytes only, as the application's controller does
// for names that are not UTF-8.
class PathSource : public PreviewPanelDataSource {
public:
    // Paths as raw bytes, which a QString could not carry unchanged when they are not valid UTF-8.
    std::vector<std::string> paths;
    int numberOfPreviewItemsInPreviewPanel(PreviewPanel*) override { return static_cast<int>(paths.size()); }
    // Empty on purpose: the panel can reach the file only through the path bytes, so the test
    // fails if it relies on the URL.
    QUrl previewItemAtIndex(PreviewPanel*, int) override { return QUrl(); }
    std::string previewItemPathAtIndex(PreviewPanel*, int index) override { return paths.at(index); }
};

TEST_F(PreviewPanelTest, ItemsGivenAsPathBytesShowFilesWhoseNamesAreNotUtf8)
{
    // The byte E9 followed by a full stop is not valid UTF-8. The full stop also ends the hex
    // escape, which would take in further hex digits.
    const std::string name = "caf\xe9.txt";
    tmp.writeText(name, "bytes survive\n");
    PathSource bytes;
    bytes.paths = {tmp.file(name), tmp.file("a.txt")};
    panel->setDataSource(&bytes);
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    EXPECT_EQ(page(), QStringLiteral("textPage"));
    EXPECT_EQ(panel->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("bytes survive\n"));
    EXPECT_EQ(panel->currentPreviewItemPath(), tmp.file(name));
    // The URL made from the path carries the odd byte percent-encoded as %E9, so it still names
    // the same file.
    EXPECT_TRUE(panel->currentPreviewItem().toEncoded().endsWith("/caf%E9.txt"))
        << panel->currentPreviewItem().toEncoded().toStdString();

    // The URL form of the same name cannot say it: the panel finds nothing there.
    source.items = {QUrl::fromLocalFile(QString::fromUtf8(tmp.file(name).c_str()))};
    ASSERT_TRUE(shows([&] { panel->setDataSource(&source); }));
    EXPECT_EQ(label("infoKind"), QStringLiteral("This item cannot be found."));
    // This source gives only URLs and none that leads to a file, so the path from the source
    // before must not linger.
    EXPECT_TRUE(panel->currentPreviewItemPath().empty());
}

// Inserted responders are kept apart from the base chain: first goes in before there is a base and
// is still there after one is set. TearDown resets only the base, so the test has to remove both
// inserted ones itself.
TEST_F(PreviewPanelTest, InsertedControllersComeRightAfterTheFirstOfTheChain)
{
    Controller window(QStringLiteral("window")), other(QStringLiteral("other"));
    Controller first(QStringLiteral("first")), second(QStringLiteral("second"));
    using List = QList<PreviewPanelController*>;

    PreviewPanel::insertResponderAfterFirst(&first);
    EXPECT_EQ(PreviewPanel::responders(), List({&first})) << "with no chain the inserted one leads";
    PreviewPanel::responderChain().setBase([&] { return List{&window, &other}; });
    EXPECT_EQ(PreviewPanel::responders(), List({&window, &first, &other}));
    PreviewPanel::insertResponderAfterFirst(&second);
    // The latest inserted comes right behind the chain's first, ahead of those inserted earlier:
    // second pushes first from place 1 to place 2.
    EXPECT_EQ(PreviewPanel::responders(), List({&window, &second, &first, &other}));

    // The window declines, so the latest inserted controller takes the panel;
    // removing it ends its control.
    window.accepts = false;
    // No wait is needed here, since control passes within the call itself; only showing the item
    // takes the event loop.
    panel->makeKeyAndOrderFront();
    EXPECT_EQ(panel->currentController(), &second);
    PreviewPanel::removeResponder(&second);
    EXPECT_EQ(second.log, QStringList({QStringLiteral("second:begin"), QStringLiteral("second:end")}));
    // Removing the one in control leaves the panel with no controller, although first is still in
    // the chain and would accept.
    EXPECT_EQ(panel->currentController(), nullptr);
    PreviewPanel::removeResponder(&first);
    EXPECT_EQ(PreviewPanel::responders(), List({&window, &other}));
}

// Holding the space bar sends one press and then repeats: only the press
// counts, wherever the repeats land, or the panel would flicker open and shut.
TEST_F(PreviewPanelTest, TheSpaceBarTogglesOnItsPressNotOnItsRepeats)
{
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The last argument marks the event as an auto-repeat, the only thing that sets it apart from
    // the press.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));

    // False means that the caller should go on handling the event. Another key, the release of the
    // space bar and a null event are all declined, and none of them opens the panel.
    EXPECT_FALSE(PreviewPanel::handleSpaceBar(&letter));
    EXPECT_FALSE(PreviewPanel::handleSpaceBar(&release));
    EXPECT_FALSE(PreviewPanel::handleSpaceBar(nullptr));
    EXPECT_FALSE(panel->isVisible());

    EXPECT_TRUE(PreviewPanel::handleSpaceBar(&press));
    EXPECT_TRUE(panel->isVisible());
    for (int i = 0; i < 5; ++i) {
        // A repeat is reported as handled, so the caller doesn't act on it, but it must not toggle
        // the panel.
        EXPECT_TRUE(PreviewPanel::handleSpaceBar(&repeat));
        // The panel takes the keyboard when it opens: the repeats reach it too.
        QKeyEvent panelRepeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        // Delivered straight to the panel, so the check doesn't depend on where the focus is. The
        // event is a fresh one that isn't const, since sendEvent needs one whose accepted flag can
        // be changed.
        QCoreApplication::sendEvent(panel, &panelRepeat);
    }
    EXPECT_TRUE(panel->isVisible()) << "a repeat closed the panel";
    // A simulated key click is a press without the repeat mark, so this one does count.
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_FALSE(panel->isVisible()) << "a new press closes it";
}

TEST_F(PreviewPanelTest, AControllerThatJoinsTheChainWhileThePanelIsUpTakesItOver)
{
    // Opened with nobody to ask: the empty page.
    ASSERT_TRUE(shows([&] { PreviewPanel::toggleSharedPreviewPanel(); }));
    EXPECT_EQ(page(), QStringLiteral("emptyPage"));
    EXPECT_EQ(panel->currentController(), nullptr);

    Controller late(QStringLiteral("late"));
    // A source with one item of its own, so that what appears next can only have come from this
    // controller.
    late.source.items = {source.items[0]};
    ASSERT_TRUE(shows([&] { PreviewPanel::insertResponderAfterFirst(&late); }));
    EXPECT_EQ(panel->currentController(), &late);
    EXPECT_EQ(panel->currentPreviewItem(), source.items[0]);
    EXPECT_EQ(panel->findChild<QPlainTextEdit*>(QStringLiteral("previewText"))->toPlainText(), QStringLiteral("alpha\n"));
    // The controller is local to the test, so it has to leave the chain, which also ends its
    // control, before it goes out of scope.
    PreviewPanel::removeResponder(&late);
    EXPECT_EQ(panel->currentController(), nullptr);
}

// Takes the panel fixture and adds only the parameter interface. TestWithParam would bring in a
// second ::testing::Test base beside the one from PreviewPanelTest.
class PreviewPanelHostileNameTest : public PreviewPanelTest,
                                    public ::testing::WithParamInterface<vantory::test::HostileName> {};

// A name is shown, never read: no markup, no second line, no title
// placeholder, and however long it is the panel keeps its size.
TEST_P(PreviewPanelHostileNameTest, ShowsTheNameAsPlainTextWithinTheScreen)
{
    const std::string& bytes = GetParam().name;
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once: four control bytes and nine characters make 13. Such contents lead to the info
    // page, where the name is shown.
    tmp.writeText(bytes, std::string("\0\1\2\3 not text", 13));
    const QString name = QFile::decodeName(QByteArray::fromStdString(bytes));
    source.items = {QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(tmp.file(bytes))))};
    panel->setDataSource(&source);
    ASSERT_TRUE(shows([&] { panel->makeKeyAndOrderFront(); }));
    // Makes sure the panel is on the hostile item, or the checks below would pass on an empty
    // page.
    ASSERT_EQ(panel->currentPreviewItem(), source.items[0]);

    const QString line = PlainText::singleLine(name);
    const QSize screen = panel->screen()->availableSize();
    const QSize panelSize = panel->size();
    // Goes through all the labels on all the pages, so a label added later is held to the same
    // rules without a change here.
    for (const QLabel* shown : panel->findChildren<QLabel*>()) {
        // With Qt's default format a name that looks like markup would be shown as rich text, so
        // the format must be set to plain.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText) << shown->objectName().toStdString();
        if (shown->text().isEmpty())
            continue; // the icon
        EXPECT_FALSE(shown->text().contains(QLatin1Char('\n'))) << shown->objectName().toStdString();
        // One line of the label's own font, not a seven-times font or an image.
        EXPECT_LE(shown->sizeHint().height(), 2 * shown->fontMetrics().lineSpacing() + 8)
            << shown->objectName().toStdString();
        EXPECT_LE(shown->sizeHint().width(), screen.width()) << shown->objectName().toStdString();
    }
    EXPECT_LE(panel->sizeHint().width(), screen.width());
    EXPECT_LE(panel->sizeHint().height(), screen.height());
    EXPECT_LE(panel->minimumSizeHint().width(), screen.width());
    EXPECT_LE(panel->minimumSizeHint().height(), screen.height());
    // Gives a delayed layout the chance to resize the window before the size is compared.
    QTest::qWait(20);
    EXPECT_EQ(panel->size(), panelSize);

    // The name itself is all there, as written.
    const auto* infoName = panel->findChild<QLabel*>(QStringLiteral("infoName"));
    EXPECT_EQ(page(), QStringLiteral("infoPage"));
    // A name below 60 characters must be shown whole. A longer one is cut in the middle, so its
    // first and last eight characters, which often hold the file's extension, must still be there.
    if (name.size() < 60) {
        EXPECT_EQ(infoName->text(), line);
    } else {
        EXPECT_TRUE(infoName->text().contains(QChar(0x2026))) << "shortened in the middle";
        EXPECT_TRUE(infoName->text().startsWith(line.left(8)));
        EXPECT_TRUE(infoName->text().endsWith(line.right(8)));
    }
    // The caption may show a shortened form, but the name it keeps is the original, line breaks
    // included.
    EXPECT_EQ(PlainText::fittedLabelText(panel->findChild<QLabel*>(QStringLiteral("itemCaption"))), name);
    ASSERT_TRUE(panel->windowHandle());
    EXPECT_EQ(panel->windowHandle()->title(), line) << "the title as the window shows it";
}

// Runs the test once for each hostile name; the labels end up in the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, PreviewPanelHostileNameTest, ::testing::ValuesIn(vantory::test::hostileNames()),
                         [](const ::testing::TestParamInfo<vantory::test::HostileName>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
