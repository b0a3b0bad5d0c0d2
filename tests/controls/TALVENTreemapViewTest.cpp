// The map widget on the offscreen platform: edge levels give a map or
// "Nothing to show", renders arrive later and a newer one replaces an older
// one, the old image stays while a resize renders, clicks and keys choose
// entries, hostile names show literally, and the accessible list.
#include "controls/TALVENTreemapView.h"

#include "platform/Threads.h"
#include "scan/VNTFileContainer.h"
#include "tests/support/qt/HostileNames.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <set>
#include <vector>

namespace {

using Tree = std::shared_ptr<VNTFileContainer>;
using Status = VNTTreemapLayout::Status;
constexpr int kWaitMs = 20000;

Tree flat(std::size_t count, const std::function<uint64_t(std::size_t)>& size)
{
    Tree level = VNTFileContainer::make("/home/user", 0);
    level->reserveSubitems(count);
    for (std::size_t i = 0; i < count; ++i)
        level->appendItem("f" + std::to_string(i), size(i));
    return level;
}

// A shown map of that size with the level, once its render is on screen.
struct ShownMap {
    explicit ShownMap(QSize size)
    {
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The first render (of no level) goes by before the test's own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isRendering(); }, kWaitMs));
    }
    bool show(Tree level, const QString& path = QStringLiteral("/home/user"))
    {
        QSignalSpy shown(&view, &TALVENTreemapView::frameShown);
        view.setLevel(level, path);
        if (!shown.isEmpty())
            return false; // never inside the call: the render runs elsewhere
        return shown.wait(kWaitMs);
    }
    QPoint centreOf(std::string_view name) const
    {
        for (const auto& entry : view.largestEntries(1000))
            if (entry.name == name)
                return entry.rect.center();
        return {-1, -1};
    }
    TALVENTreemapView view;
};

// Renders still running when a test ends finish and are handed over (to no
// view) before the next test, so none is left for the end of the process.
class TALVENTreemapViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        QCoreApplication::processEvents();
    }
};

struct EdgeCase {
    const char* name;
    std::function<Tree()> make;
    QSize size;
    Status expected;
};

TEST_F(TALVENTreemapViewTest, EdgeLevelsShowAMapOrNothingToShow)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const std::vector<EdgeCase> cases = {
        {"NoLevel", [] { return Tree(); }, {400, 300}, Status::NothingToShow},
        {"EmptyFolder", [] { return VNTFileContainer::make("/e", 0); }, {400, 300}, Status::NothingToShow},
        {"OneEntry", [] { return flat(1, [](std::size_t) { return 1; }); }, {400, 300}, Status::Laid},
        {"ZeroByteFilesOnly", [] { return flat(500, [](std::size_t) { return 0; }); }, {400, 300},
         Status::NothingToShow},
        {"MillionEntries", [] { return flat(1000000, [](std::size_t i) { return i % 977; }); }, {800, 600},
         Status::Laid},
        {"SizesNearTwoToTheSixtyFour", [] { return flat(3, [=](std::size_t i) { return kMax - i; }); }, {400, 300},
         Status::Laid},
        {"HundredPixelsWide", [] { return flat(300, [](std::size_t i) { return i * i; }); }, {100, 400},
         Status::Laid},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShownMap map(c.size);
        ASSERT_TRUE(map.show(c.make()));
        EXPECT_EQ(map.view.frame().status, c.expected);
        EXPECT_TRUE(map.view.frameFitsSize());
        const QImage shot = map.view.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (c.expected == Status::Laid) {
            const QSize device = map.view.mapRect().size() * map.view.devicePixelRatioF();
            EXPECT_EQ(map.view.frame().image.size(), device);
            EXPECT_FALSE(map.view.largestEntries(5).isEmpty());
        } else {
            EXPECT_TRUE(map.view.frame().image.isNull());
            EXPECT_TRUE(map.view.largestEntries(5).isEmpty());
        }
    }
}

TEST_F(TALVENTreemapViewTest, ANewerLevelReplacesARenderStillRunning)
{
    ShownMap map({600, 400});
    Tree big = flat(1000000, [](std::size_t i) { return i + 1; });
    Tree small = flat(3, [](std::size_t i) { return i + 1; });
    QSignalSpy shown(&map.view, &TALVENTreemapView::frameShown);
    map.view.setLevel(big, QStringLiteral("/big"));
    map.view.setLevel(small, QStringLiteral("/small"));
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_EQ(map.view.frame().level, small);
    // Prove that the older render was dropped, not shown late: a third render
    // comes after it on the same road.
    map.view.setLevel(small, QStringLiteral("/small"));
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(map.view.frame().level, small);
}

TEST_F(TALVENTreemapViewTest, AResizeShowsTheOldImageScaledUntilTheNewOneIsReady)
{
    ShownMap map({600, 400});
    ASSERT_TRUE(map.show(flat(50, [](std::size_t i) { return i + 1; })));
    const int before = map.view.framesShown();
    QSignalSpy shown(&map.view, &TALVENTreemapView::frameShown);
    map.view.resize(900, 500);
    EXPECT_FALSE(map.view.frameFitsSize());
    // The frame in between is the old map, not an empty view.
    const QImage between = map.view.grab().toImage();
    const QColor window = map.view.palette().color(QPalette::Window);
    EXPECT_NE(between.pixelColor(450, 200), window);
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_GT(map.view.framesShown(), before);
    EXPECT_TRUE(map.view.frameFitsSize());
}

TEST_F(TALVENTreemapViewTest, ClicksAndKeysChooseEntries)
{
    // Four equal entries in a square map: a two-by-two grid of two folders
    // and two files.
    Tree level = VNTFileContainer::make("/home/user", 0);
    level->appendContainer("a", 0)->appendItem("inner", 100);
    level->appendContainer("b", 0)->appendItem("inner", 100);
    level->appendItem("c.txt", 100);
    level->appendItem("d.png", 100);
    ShownMap map({400, 400 + 40});
    ASSERT_TRUE(map.show(level));
    ASSERT_EQ(map.view.frame().layout->levelTileCount(), 4u);

    QSignalSpy selected(&map.view, &TALVENTreemapView::entrySelected);
    QSignalSpy activated(&map.view, &TALVENTreemapView::entryActivated);
    QSignalSpy preview(&map.view, &TALVENTreemapView::previewRequested);

    const QPoint a = map.centreOf("a");
    ASSERT_NE(a, QPoint(-1, -1));
    QTest::mouseClick(&map.view, Qt::LeftButton, {}, a);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).toByteArray(), "a");
    EXPECT_EQ(map.view.selectedName(), "a");
    EXPECT_TRUE(map.view.hasFocus());

    QTest::mouseDClick(&map.view, Qt::LeftButton, {}, a);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.takeFirst().at(0).toByteArray(), "a");

    // A click on a tile inside a folder chooses the folder of the level.
    const auto& tiles = map.view.frame().layout->tiles();
    for (const VNTTreemapTile& tile : tiles) {
        if (tile.depth == 1) {
            const VNTTreemapTile& parent = tiles[tile.parent];
            QTest::mouseClick(&map.view, Qt::LeftButton, {},
                              QPoint((tile.x0 + tile.x1) / 2, (tile.y0 + tile.y1) / 2));
            ASSERT_FALSE(selected.isEmpty());
            EXPECT_EQ(selected.takeLast().at(0).toByteArray().toStdString(), parent.item->itemName());
            break;
        }
    }

    // The arrows go round the grid and come back; Return opens a folder,
    // Space previews a file, and neither does anything to the other kind.
    map.view.setSelectedName("a");
    const QPoint start = map.centreOf("a");
    std::vector<std::string> visited;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        QTest::keyClick(&map.view, key);
        visited.push_back(map.view.selectedName());
    }
    EXPECT_EQ(visited.back(), "a");
    EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()).size(), 4u);
    EXPECT_EQ(map.centreOf("a"), start);

    activated.clear();
    QTest::keyClick(&map.view, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1);
    QTest::keyClick(&map.view, Qt::Key_Space);
    EXPECT_TRUE(preview.isEmpty());
    map.view.setSelectedName("c.txt");
    QTest::keyClick(&map.view, Qt::Key_Space);
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.takeFirst().at(0).toByteArray(), "c.txt");
    activated.clear();
    QTest::keyClick(&map.view, Qt::Key_Return);
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(TALVENTreemapViewTest, TheMapIsReachedByTab)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* view = new TALVENTreemapView;
    layout->addWidget(field);
    layout->addWidget(view);
    window.resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(TALVENTreemapViewTest, NamesShowLiterallyInTooltipsAndToAssistiveTechnology)
{
    std::vector<std::string> names;
    for (const auto& hostile : vantory::test::hostileNames())
        names.push_back(hostile.name);
    names.push_back("bad \xff\xfe utf8.txt");
    Tree level = VNTFileContainer::make("/home/<b>user</b>", 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        level->appendItem(names[i], 1000 + i);
    ShownMap map({900, 600});
    ASSERT_TRUE(map.show(level, QStringLiteral("/home/<b>user</b>")));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&map.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), int(names.size()));

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QPoint centre = map.centreOf(name);
        ASSERT_NE(centre, QPoint(-1, -1));
        const QString tip = map.view.toolTipAt(centre);
        const QString shown = TALVENTreemapRenderer::displayName(name);
        EXPECT_TRUE(tip.contains(shown));
        // One line for the path (the name's own line feed is a visible mark)
        // and one for the size and share.
        EXPECT_EQ(tip.count(QLatin1Char('\n')), 1);
        EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
        bool found = false;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            if (item->text(QAccessible::Name).startsWith(shown + QStringLiteral(", ")))
                found = true;
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(TALVENTreemapRenderer::displayName("bad \xff\xfe utf8.txt").contains(QChar(0xfffd)));
    EXPECT_TRUE(map.view.toolTipAt(map.centreOf(names[0])).startsWith(QStringLiteral("/home/<b>user</b>/")));

    // The items read name, size and share; the selected one says so.
    map.view.setSelectedName(names.back());
    QAccessibleInterface* first = list->child(0);
    EXPECT_TRUE(first->state().selected);
    EXPECT_TRUE(first->text(QAccessible::Name).endsWith(QStringLiteral("%")));
}

} // namespace
