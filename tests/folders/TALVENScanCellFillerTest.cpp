// What a folder-scan cell shows for a row: bar colours and tooltips, name
// tooltips, icons, and a real cell from its interface file filled end to end.

#include "folders/FoldersRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanCellFiller.h"

#include <QPushButton>
#include <QToolButton>

#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Color = TALVENScanCellFiller::BarColor;

// The one name goes in for both leading constructor arguments, so a test built on these rows
// cannot tell which of the two the filler reads.
TALVENFolderObject row(const std::string& name, uint64_t size, bool isFolder)
{
    return TALVENFolderObject(name, name, VNTNumber::fromUnsigned(size), isFolder);
}

TEST(TALVENScanCellFiller, barColorFollowsTheShareWhenThePreferenceIsOn)
{
    // The colour column holds for the preference switched on; with it off, the loop expects blue
    // for the same share. Rounding to float matters near the limits: 0.8f widens to about
    // 0.80000001 and so already counts as yellow.
    struct Case {
        const char* name;
        float share;
        Color on;
    } cases[] = {
        {"0.79", 0.79f, Color::Blue},
        {"just below 0.8", 0.7999f, Color::Blue},
        {"0.8 as a float is above 0.8", 0.8f, Color::Yellow},
        {"0.85", 0.85f, Color::Yellow},
        // 0.9f is 0.89999998 once widened, so it stays yellow.
        {"0.9 as a float", 0.9f, Color::Yellow},
        {"0.95", 0.95f, Color::Red},
        {"the whole level", 1.0f, Color::Red},
        {"past the whole level", 1.5f, Color::Red},
        {"nothing", 0.0f, Color::Blue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TALVENScanCellFiller::barColor(c.share, 1), c.on) << c.name;
        EXPECT_EQ(TALVENScanCellFiller::barColor(c.share, 0), Color::Blue) << c.name << ", preference off";
    }
    // A negative value tells a check for non-zero apart from a check for greater than zero.
    EXPECT_EQ(TALVENScanCellFiller::barColor(0.95f, -1), Color::Red) << "any value but 0 is on";
}

TEST(TALVENScanCellFiller, shareIsTheRowsFractionOfTheFloatTotal)
{
    // 250 of 1000 gives 0.25 and a row as big as the total gives 1, so the result is a fraction
    // and not a percentage.
    EXPECT_FLOAT_EQ(TALVENScanCellFiller::shareOfTotal(row("a", 250, false), 1000.0f), 0.25f);
    EXPECT_FLOAT_EQ(TALVENScanCellFiller::shareOfTotal(row("a", 1000, false), 1000.0f), 1.0f);
    // A total of zero is not special-cased: 5 / 0.0f follows the floating-point rules and gives
    // infinity.
    EXPECT_TRUE(std::isinf(TALVENScanCellFiller::shareOfTotal(row("a", 5, false), 0.0f)));
}

TEST(TALVENScanCellFiller, nameToolTipFromTwentyOneUnits)
{
    // Twenty units is the longest name without a tooltip; from 21 on the whole name is returned,
    // not a shortened one. A null and an empty QString compare equal, so either would pass here.
    EXPECT_EQ(TALVENScanCellFiller::nameToolTip(QString(20, QLatin1Char('n'))), QString());
    EXPECT_EQ(TALVENScanCellFiller::nameToolTip(QString(21, QLatin1Char('n'))), QString(21, QLatin1Char('n')));
    // Counted in UTF-16 units: ten characters beyond the basic plane are twenty units.
    QString astral;
    // Each U+1F4C1 takes a surrogate pair, so ten rounds give 10 x 2 = 20 units, right at the
    // limit.
    for (int i = 0; i < 10; ++i)
        astral += QString::fromUcs4(U"\U0001F4C1");
    EXPECT_EQ(TALVENScanCellFiller::nameToolTip(astral), QString());
    // One plain letter more makes 21 units out of only 11 characters, and that is enough for a
    // tooltip.
    EXPECT_EQ(TALVENScanCellFiller::nameToolTip(astral + QLatin1Char('x')), astral + QLatin1Char('x'));
}

TEST(TALVENScanCellFiller, iconsAndTheirToolTips)
{
    // The rows vary the exact name, the folder flag and the size. The size matters only for a
    // folder named ".Trash", and the tooltip follows the folder flag alone.
    struct Case {
        const char* name;
        TALVENFolderObject row;
        const char* icon;
        const char* toolTip;
    } cases[] = {
        {"empty .Trash", row(".Trash", 0, true), "trash.png", "Drill down"},
        {"full .Trash", row(".Trash", 1, true), "trash_full.png", "Drill down"},
        {"other folder", row("Music", 0, true), "folder.png", "Drill down"},
        {"a .Trash-like folder", row(".trash", 10, true), "folder.png", "Drill down"},
        {"file", row("a.txt", 10, false), "file.png", "Quick look"},
        {"a file named .Trash", row(".Trash", 10, false), "file.png", "Quick look"},
    };
    for (const Case& c : cases) {
        // No place is passed here, so this covers only the name that counts as trash anywhere;
        // trashFoldersByPlace covers the rest.
        EXPECT_EQ(TALVENScanCellFiller::iconName(c.row).toStdString(), c.icon) << c.name;
        EXPECT_EQ(TALVENScanCellFiller::iconToolTip(c.row).toStdString(), c.toolTip) << c.name;
    }
    // A size beyond the signed range reads as negative, so such a .Trash looks empty.
    TALVENFolderObject huge(".Trash", ".Trash", VNTNumber::fromUnsigned(uint64_t{1} << 63), true);
    // 2^63 has just the top bit set, which a signed 64-bit reading turns into
    // -9223372036854775808.
    EXPECT_EQ(TALVENScanCellFiller::iconName(huge).toStdString(), "trash.png");
}

TEST(TALVENScanCellFiller, fillsACellFromItsInterfaceFile)
{
    registerFolderClasses();
    // The factory hands back a plain pointer, which the test takes over and deletes at its end.
    std::unique_ptr<TALVENFolderCellView> cell(
        TALVENFolderCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENFolderCell"), nullptr));
    ASSERT_TRUE(cell);
    // The checks below dereference these parts, so a missing one has to end the test here instead
    // of crashing it.
    ASSERT_TRUE(cell->folderName() && cell->folderSize() && cell->folderGraph() && cell->iconImage());

    // Two separate bars supply the expected colours, so the checks hold whatever shades the
    // setters choose.
    TALVENProgressBar yellow;
    yellow.setColorsYellow();
    TALVENProgressBar blue;
    blue.setColorsBlue();

    const std::string longName("a name of twenty-one!");
    ASSERT_EQ(longName.size(), 21u);
    // 850 of 1000 is a share of 0.85, which is yellow with the preference on. The same figure
    // comes back in the size text, the bar's length and its tooltip.
    TALVENScanCellFiller::fill(*cell, row(longName, 850, true), 1000.0f, 1, nullptr);
    EXPECT_EQ(cell->itemName(), longName);
    // The tooltip is markup that says the name as written.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(cell->folderName()->toolTip()).toPlainText().toStdString(), longName);
    // A KB counts as 1000 bytes: 850 / 1000 = 0.85, where 1024 would give 0.83.
    EXPECT_EQ(cell->folderSize()->text().toStdString(), "0.85 KB");
    EXPECT_FLOAT_EQ(cell->folderGraph()->barPercent(), 0.85f);
    EXPECT_EQ(cell->folderGraph()->fColor(), yellow.fColor());
    EXPECT_EQ(cell->folderGraph()->toolTip().toStdString(), "85%");
    EXPECT_TRUE(cell->allowsClickDrill());
    EXPECT_EQ(cell->iconImage()->toolTip().toStdString(), "Drill down");
    EXPECT_FALSE(cell->iconImage()->icon().isNull());

    // The same cell reused for a file row with the colours off: nothing of
    // the folder row is left behind.
    const std::string odd("\xff" "odd", 4);
    // The byte 0xff cannot occur in valid UTF-8, so a name decoded for display and encoded again
    // would no longer match. At four bytes the name is also too short for a tooltip, so the old
    // one has to be cleared.
    TALVENScanCellFiller::fill(*cell, row(odd, 50, false), 1000.0f, 0, nullptr);
    EXPECT_EQ(cell->itemName(), odd) << "the exact bytes, not their display form";
    EXPECT_EQ(cell->folderName()->toolTip(), QString());
    EXPECT_EQ(cell->folderGraph()->fColor(), blue.fColor());
    // 50 of 1000 is 5 percent, and a single digit is padded with a space to two places.
    EXPECT_EQ(cell->folderGraph()->toolTip().toStdString(), " 5%");
    EXPECT_FALSE(cell->allowsClickDrill());
    EXPECT_EQ(cell->iconImage()->toolTip().toStdString(), "Quick look");
}

TEST(TALVENScanCellFiller, anEmptyCellIsFilledWithoutItsParts)
{
    // Built directly instead of loaded from the interface file, this cell lacks its parts, and
    // fill has to cope with that. The flag starts as true so that the false afterwards can only
    // come from fill.
    TALVENFolderCellView cell;
    cell.setAllowsClickDrill(true);
    TALVENScanCellFiller::fill(cell, row("a", 1, false), 2.0f, 1, nullptr);
    EXPECT_FALSE(cell.allowsClickDrill());
}

} // namespace

// The trash icon's one rule: ".Trash" anywhere, "Trash" in the scanned
// folder's ".local/share", ".Trash-<uid>" and ".Trash" at a volume's top.
TEST(TALVENScanCellFiller, trashFoldersByPlace)
{
    using Place = TALVENScanCellFiller::TrashPlace;
    // The first value is volumeTop, the second homeShare.
    const Place nowhere{false, false};
    const Place volumeTop{true, false};
    const Place homeShare{false, true};
    // What follows ".Trash-" has to be digits, at least one: ".Trash-0" passes at a volume's top,
    // ".Trash-" and ".Trash-10a" do not. Case counts too, as "trash" shows.
    struct Case {
        const char* name;
        Place place;
        bool trash;
    } cases[] = {
        {".Trash", nowhere, true},        {".Trash", volumeTop, true},       {"Trash", homeShare, true},
        {"Trash", nowhere, false},        {"Trash", volumeTop, false},       {".Trash-1000", volumeTop, true},
        {".Trash-0", volumeTop, true},    {".Trash-1000", nowhere, false},   {".Trash-1000", homeShare, false},
        {".Trash-", volumeTop, false},    {".Trash-10a", volumeTop, false},  {"trash", homeShare, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.place.volumeTop ? " at a volume top" : "")
                     + (c.place.homeShare ? " in .local/share" : ""));
        EXPECT_EQ(TALVENScanCellFiller::isTrashFolder(c.name, c.place), c.trash);
        // Size 5 makes the folder non-empty, so a recognised trash folder shows the full icon.
        // This ties iconName to the answer of isTrashFolder.
        EXPECT_EQ(TALVENScanCellFiller::iconName(row(c.name, 5, true), c.place).toStdString(),
                  c.trash ? "trash_full.png" : "folder.png");
    }

    // The places of levels: "share" in ".local" right below the root, and "/".
    auto root = VNTFileContainer::make("/home/someone", 0);
    VNTFileContainer* local = root->appendContainer(".local", 0);
    VNTFileContainer* share = local->appendContainer("share", 0);
    // A second .local/share nested in the first: the names match, but this "share" is not two
    // levels below the root.
    VNTFileContainer* deeper = share->appendContainer(".local", 0)->appendContainer("share", 0);
    EXPECT_TRUE(TALVENScanCellFiller::trashPlaceOfLevel(*share, "/home/someone/.local/share").homeShare);
    // The path ends in .local/share here too, so the answer has to come from the level's position
    // in the tree and not from the path's ending.
    EXPECT_FALSE(TALVENScanCellFiller::trashPlaceOfLevel(*deeper, "/x/.local/share/.local/share").homeShare);
    EXPECT_FALSE(TALVENScanCellFiller::trashPlaceOfLevel(*local, "/home/someone/.local").homeShare);
    auto top = VNTFileContainer::make("/", 0);
    // The container stays the same in these three checks and just the path changes, so volumeTop
    // follows the path.
    EXPECT_TRUE(TALVENScanCellFiller::trashPlaceOfLevel(*top, "/").volumeTop);
    EXPECT_TRUE(TALVENScanCellFiller::trashPlaceOfLevel(*top, "/proc").volumeTop) << "a mount point";
    EXPECT_FALSE(TALVENScanCellFiller::trashPlaceOfLevel(*top, "/usr/share").volumeTop);
}
