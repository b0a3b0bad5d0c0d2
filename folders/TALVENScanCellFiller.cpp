// What a folder cell shows for its row.

#include "folders/TALVENScanCellFiller.h"

#include "controls/TALVENProgressBar.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENViewController.h"
#include "platform/ImageView.h"
#include "platform/PlainText.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <sys/stat.h>

namespace {

// Icons are read once and shared: a table reloads every visible cell on
// each sort and drill.
const QIcon& iconNamed(const QString& name)
{
    // The table is not locked, which is why this stays on the main thread. The reference returned
    // points into it and a later insertion may move the entries, so callers use it at once or copy
    // the icon.
    static QHash<QString, QIcon> icons;
    auto it = icons.find(name);
    if (it == icons.end())
        it = icons.insert(name, ImageView::iconAtEveryScale(QStringLiteral(":/") + name));
    return it.value();
}

} // namespace

float TALVENScanCellFiller::shareOfTotal(const TALVENFolderObject& row, float total)
{
    // Despite the word percent, the callers treat this as a fraction: barColor() compares it with
    // 0.8 and 0.9, and the tooltip is built by toolTipForFraction().
    return static_cast<float>(row.sizeAsPercent(static_cast<double>(total)).doubleValue());
}

TALVENScanCellFiller::BarColor TALVENScanCellFiller::barColor(float share, int32_t folderGraphColorPreference)
{
    if (folderGraphColorPreference == 0)
        return BarColor::Blue;
    // Comparing as double decides the edges. 0.9f widens to about 0.89999998, so it stays below
    // 0.9 and is yellow; 0.8f widens to about 0.80000001 and is yellow too.
    const double wide = static_cast<double>(share);
    if (wide >= 0.9)
        return BarColor::Red;
    if (wide >= 0.8)
        return BarColor::Yellow;
    return BarColor::Blue;
}

QString TALVENScanCellFiller::nameToolTip(const QString& displayName)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two: ten of
    // them and one letter reach 21.
    return displayName.size() >= 21 ? displayName : QString();
}

TALVENScanCellFiller::TrashPlace TALVENScanCellFiller::trashPlaceOfLevel(const VNTFileContainer& level,
                                                                          const std::string& levelPath)
{
    TrashPlace place{};
    const VNTFileContainer* parent = level.parentContainer();
    // The last two conditions require the folder above ".local" to be the root of the tree. With
    // /home/ann scanned, /home/ann/.local/share qualifies and /home/ann/old/.local/share does not.
    place.homeShare = parent && level.itemName() == "share" && parent->itemName() == ".local"
                      && parent->parentContainer() && !parent->parentContainer()->parentContainer();
    // A mount point lies on another device than the folder above it.
    struct stat here {};
    struct stat above {};
    // The parent of "/" is "/" itself, so comparing devices would never find it to be a mount
    // point; it is decided by its path.
    if (levelPath == "/") {
        place.volumeTop = true;
    } else if (!levelPath.empty() && ::stat(levelPath.c_str(), &here) == 0
               && ::stat((levelPath + "/..").c_str(), &above) == 0) {
        // If either folder cannot be examined, or the path is empty, volumeTop stays false and
        // ".Trash-1000" there counts as an ordinary folder.
        place.volumeTop = here.st_dev != above.st_dev;
    }
    return place;
}

bool TALVENScanCellFiller::isTrashFolder(std::string_view name, TrashPlace place)
{
    if (name == ".Trash")
        return true;
    if (place.homeShare && name == "Trash")
        return true;
    constexpr std::string_view prefix = ".Trash-";
    // The name must be longer than the prefix: for ".Trash-" alone the number would be empty, and
    // the digit test below would accept it. ".Trash-1000" passes, ".Trash-10a" does not.
    if (place.volumeTop && name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        const std::string_view uid = name.substr(prefix.size());
        return uid.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return false;
}

QString TALVENScanCellFiller::iconName(const TALVENFolderObject& row, TrashPlace place)
{
    // Files are settled first, so a plain file named ".Trash" keeps the file icon.
    if (!row.folderIsDirectory())
        return QStringLiteral("file.png");
    // Full or empty is judged by the row's measured size, not by a count of entries.
    if (isTrashFolder(row.folderName(), place))
        return row.folderSizeAsNumber().longLongValue() > 0 ? QStringLiteral("trash_full.png")
                                                            : QStringLiteral("trash.png");
    return QStringLiteral("folder.png");
}

QString TALVENScanCellFiller::shareText(float share)
{
    return QStringLiteral("%1 of the folder").arg(TALVENProgressBar::toolTipForFraction(share).trimmed());
}

QString TALVENScanCellFiller::iconToolTip(const TALVENFolderObject& row)
{
    return row.folderIsDirectory() ? QStringLiteral("Drill down") : QStringLiteral("Quick look");
}

QString TALVENScanCellFiller::linkSharesText(const VNTHardLinkShares& shares)
{
    if (!shares.linkedElsewhere)
        return QString();
    // Both figures are written as disk usage, whatever measure the rows themselves use.
    const auto text = [](uint64_t bytes) {
        return TALVENViewController::buildString(VNTNumber::fromUnsigned(bytes), VNTSizeMeasure::DiskUsage);
    };
    return QStringLiteral("Its tree: %1\nOnly in it: %2 (the rest is shared through hard links)")
        .arg(text(shares.tree), text(shares.unique));
}

QIcon TALVENScanCellFiller::markedIcon(const QString& name, VNTUnreadableMarks::Mark mark)
{
    if (mark == VNTUnreadableMarks::Mark::None)
        return iconNamed(name);
    static QHash<QString, QIcon> marked;
    // The suffix keeps the two marks of one icon apart in the table: "folder.png!" and
    // "folder.png.".
    const QString key = name + (mark == VNTUnreadableMarks::Mark::Unreadable ? QStringLiteral("!") : QStringLiteral("."));
    auto it = marked.find(key);
    if (it != marked.end())
        return it.value();
    QIcon icon;
    // The mark is drawn anew at each size, in proportion to it, instead of one picture being
    // scaled for all of them.
    for (const int side : {16, 24, 32, 48, 64, 96}) {
        QPixmap pixmap(side, side);
        // A new pixmap has undefined contents, so it is cleared before the icon is painted over
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        iconNamed(name).paint(&painter, QRect(0, 0, side, side));
        if (mark == VNTUnreadableMarks::Mark::Unreadable) {
            // At side 32 the badge is 17.6 wide and begins at 14.4, so it ends exactly in the
            // lower right corner.
            const qreal badge = side * 0.55;
            const QRectF circle(side - badge, side - badge, badge, badge);
            painter.setPen(QPen(QColor(255, 255, 255), qMax<qreal>(1.0, side / 24.0)));
            painter.setBrush(QColor(214, 48, 49));
            // The inset leaves room for the outer half of a one pixel outline, the width used up
            // to side 24.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
            QFont font = painter.font();
            font.setBold(true);
            // At side 32 the badge of 17.6 gives 14 pixels; the lower bound of 7 keeps the sign
            // from shrinking further at small sizes.
            font.setPixelSize(qMax(7, static_cast<int>(badge * 0.8)));
            painter.setFont(font);
            painter.drawText(circle, Qt::AlignCenter, QStringLiteral("!"));
        } else {
            // At side 32 the dot is 9.6 wide and begins at 20.8, which leaves a margin of 1.6 to
            // the right and below.
            const qreal dot = side * 0.3;
            const QRectF circle(side - dot - side * 0.05, side - dot - side * 0.05, dot, dot);
            painter.setPen(QPen(QColor(60, 60, 60), qMax<qreal>(1.0, side / 32.0)));
            painter.setBrush(QColor(235, 190, 90));
            painter.drawEllipse(circle);
        }
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return marked.insert(key, icon).value();
}

QString TALVENScanCellFiller::markToolTip(VNTUnreadableMarks::Mark mark, const QString& reason)
{
    switch (mark) {
    case VNTUnreadableMarks::Mark::Unreadable:
        return reason.isEmpty() ? QStringLiteral("Could not be read") : QStringLiteral("Could not be read: ") + reason;
    case VNTUnreadableMarks::Mark::Below:
        return QStringLiteral("Something inside could not be read");
    case VNTUnreadableMarks::Mark::None:
        break;
    }
    return QString();
}

void TALVENScanCellFiller::fill(TALVENFolderCellView& cell, const TALVENFolderObject& row, float total,
                                int32_t folderGraphColorPreference, TALVENViewController* owner, TrashPlace place)
{
    cell.setItemName(row.folderName());
    // The rule looks at the whole name, not at what the button shows of it.
    if (QPushButton* name = cell.folderName())
        name->setToolTip(PlainText::toolTip(nameToolTip(TALVENViewController::displayText(row.folderName()))));
    // Worked out once, so the spoken text, the bar's length, its colour and its tooltip all agree.
    const float share = shareOfTotal(row, total);
    cell.setSizeAndShare(QString::fromStdString(row.folderSizeAsString()), shareText(share));
    if (TALVENProgressBar* bar = cell.folderGraph()) {
        bar->setBarPercent(share);
        // Blue is set first because the cell may have been filled for another row before; a red
        // bar would otherwise stay red. That is also why the Blue case below has nothing to do.
        bar->setColorsBlue();
        switch (barColor(share, folderGraphColorPreference)) {
        case BarColor::Blue:
            break;
        case BarColor::Yellow:
            bar->setColorsYellow();
            break;
        case BarColor::Red:
            bar->setColorsRed();
            break;
        }
        bar->setToolTip(TALVENProgressBar::toolTipForFraction(share));
        bar->update();
    }

    cell.setAllowsClickDrill(row.folderIsDirectory());
    if (QToolButton* icon = cell.iconImage()) {
        // This sets the icon without a mark, so a markedIcon() has to be put on the cell after
        // fill(), and again after each refill.
        icon->setIcon(iconNamed(iconName(row, place)));
        icon->setToolTip(iconToolTip(row));
    }
    cell.setMyViewController(owner);
}
