// The drive cell: what it shows for its row, and its eject, reveal and
// properties requests, all made with the row's mount point bytes.

#include "drives/TALVENDriveCellView.h"

#include "drives/TALVENDriveObject.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/ImageView.h"
#include "platform/NibLoader.h"
#include "platform/PlainText.h"
#include "platform/SystemLog.h"
#include "platform/VolumeEject.h"
#include "platform/VolumeIcon.h"
#include "platform/VolumeRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <cmath>

namespace {

// Copies a drive row into the cell's widgets and keeps what the later actions need. fill() stores
// the mount point bytes, the eject flags and the shown name, so it has to run before ejectDrive(),
// showInFinder() or showInfo() can act for a row. Text on screen is decoded from bytes, while
// platform requests get the stored bytes, so a path that is not valid UTF-8 reaches them
// unaltered. An eject answers through a callback that can arrive after the cell has changed rows
// or gone.
QString decoded(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string startupDiskName()
{
    // An unreadable file and one that yields no name both leave the string empty, and the result
    // is then "/".
    QFile file(QStringLiteral("/etc/os-release"));
    std::string name;
    if (file.open(QIODevice::ReadOnly))
        name = VolumeRules::osReleaseName(file.readAll().toStdString());
    return name.empty() ? std::string("/") : name;
}

} // namespace

TALVENDriveCellView::TALVENDriveCellView(QWidget* parent)
    : TableCellView(parent)
{
}

TALVENDriveCellView::~TALVENDriveCellView() = default;

TALVENDriveCellView* TALVENDriveCellView::tableCellViewWithNibNamed(const QString& name, QObject* owner)
{
    return ::tableCellViewWithNibNamed<TALVENDriveCellView>(name, owner);
}

QString TALVENDriveCellView::displayName(const std::string& bytes)
{
    // Line feeds and the other C0 controls get the marks every other name in
    // the application gets; the C1 controls, which have no picture, U+FFFD.
    QString text = PlainText::singleLine(decoded(bytes));
    // The range is U+0080 to U+009F: U+0085 is replaced, while the no-break space U+00A0 stays.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && u < 0xa0)
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString TALVENDriveCellView::failureText(bool removable)
{
    return removable ? QStringLiteral("The volume could not be ejected.")
                     : QStringLiteral("The volume could not be unmounted.");
}

TALVENDriveCellView::BarColor TALVENDriveCellView::barColor(float fraction, int32_t diskGraphColorPreference)
{
    // A preference of 0 keeps even a full volume green.
    if (diskGraphColorPreference == 0)
        return BarColor::Green;
    // Widening keeps the float's rounding: 0.9f is slightly below 0.9 and gives yellow, while 0.8f
    // is slightly above 0.8 and also gives yellow. NaN fails both comparisons and falls through to
    // green.
    const double wide = static_cast<double>(fraction);
    if (wide >= 0.9)
        return BarColor::Red;
    if (wide >= 0.8)
        return BarColor::Yellow;
    return BarColor::Green;
}

QString TALVENDriveCellView::barToolTip(float fraction)
{
    // Checked first because toolTipForFraction() would turn NaN into " 0%", which reads like an
    // empty volume.
    if (std::isnan(fraction))
        return QStringLiteral("Size unknown");
    return TALVENProgressBar::toolTipForFraction(fraction);
}

QString TALVENDriveCellView::iconNameFor(const TALVENDriveObject& row)
{
    return QString::fromLatin1(VolumeRules::iconNameFor(row.fileSystemTypeName(), row.isRemoveable()));
}

void TALVENDriveCellView::fill(const TALVENDriveObject& row, int32_t diskGraphColorPreference)
{
    volumeName_ = displayName(row.diskName());
    // The tooltip shows the mount point as written, a line feed as a new line.
    const QString mountPointText = decoded(row.diskFullPath());
    const QString free = QString::fromStdString(row.diskFreeAsString());
    const QString used = QString::fromStdString(row.diskUsedAsString());
    const QString total = QString::fromStdString(row.diskTotalAsString());
    const float fraction = static_cast<float>(row.sizeAsPercent().doubleValue());
    const QString fill = std::isnan(fraction) ? QStringLiteral("size unknown")
                                              : QStringLiteral("%1% full").arg(std::lround(100.0 * fraction));

    if (driveName_) {
        PlainText::setLabelText(driveName_, volumeName_);
        driveName_->setToolTip(PlainText::toolTip(mountPointText));
    }
    for (auto [label, text] : {std::pair{driveFree_, free}, std::pair{driveUsed_, used}, std::pair{driveTotal_, total}}) {
        PlainText::setLabelText(label, text);
    }
    if (driveGraph_) {
        driveGraph_->setBarPercent(fraction);
        driveGraph_->setColorsGreen();
        switch (barColor(fraction, diskGraphColorPreference)) {
        case BarColor::Green: break;
        case BarColor::Yellow: driveGraph_->setColorsYellow(); break;
        case BarColor::Red: driveGraph_->setColorsRed(); break;
        }
        driveGraph_->setToolTip(barToolTip(fraction));
        // A screen reader says what the bar shows, as the cell's name ends.
        driveGraph_->setAccessibleName(fill);
        driveGraph_->update();
    }
    if (driveImage_) {
        const QIcon& icon = VolumeIcon::named(iconNameFor(row));
        const QSize size = driveImage_->maximumSize().boundedTo(QSize(64, 64));
        // An ImageView makes the picture again on a screen of another density.
        if (auto* view = qobject_cast<ImageView*>(driveImage_))
            view->setImage(icon, size);
        else
            driveImage_->setPixmap(icon.pixmap(size, driveImage_->devicePixelRatioF()));
        driveImage_->setToolTip(PlainText::toolTip(QString::fromStdString(row.fileSystemTypeName())));
    }

    isRemoveable_ = row.isRemoveable();
    isUnmountable_ = row.isUnmountable();
    diskType_ = row.diskType();
    mountPoint_ = row.diskFullPath();

    const bool ejectable = isRemoveable_ || isUnmountable_;
    const QString verb = isRemoveable_ ? QStringLiteral("Eject") : QStringLiteral("Unmount");
    if (ejectButton_) {
        ejectButton_->setVisible(ejectable);
        ejectButton_->setEnabled(ejectable);
        // A hidden button still stands in the accessible tree: it names no
        // action the volume does not have.
        const QString action = ejectable ? QStringLiteral("%1 %2").arg(verb, volumeName_) : QString();
        ejectButton_->setAccessibleName(action);
        ejectButton_->setToolTip(PlainText::toolTip(action));
    }
    if (ejectLabel_) {
        PlainText::setLabelText(ejectLabel_, verb);
        ejectLabel_->setVisible(ejectable);
    }
    setAccessibleName(QStringLiteral("%1, Free %2, Used %3, Total %4, %5").arg(volumeName_, free, used, total, fill));
}

void TALVENDriveCellView::ejectDrive()
{
    if (!isRemoveable_ && !isUnmountable_)
        return;
    // Held by value for the callback, since fill() may change the member before the answer comes
    // and the message must fit the volume that was asked for.
    const bool removable = isRemoveable_;
    const VolumeEject::Mode mode = removable ? VolumeEject::Mode::EjectDrive : VolumeEject::Mode::Unmount;
    // The cell may be reused for another row or dropped before the answer
    // comes; the answer belongs to the window.
    QPointer<QWidget> window = this->window();
    // A QPointer turns null when its widget is destroyed, which is what the check before the
    // signal relies on.
    QPointer<TALVENDriveCellView> self = this;
    VolumeEject::start(mountPoint_, mode, QCoreApplication::instance(),
                       [window, self, removable](const VolumeEject::Outcome& outcome) {
                           // Only a failure raises the sheet, but the signal below goes out for
                           // every outcome as long as the cell exists.
                           if (outcome.kind == VolumeEject::Outcome::Kind::Failed) {
                               Alert alert;
                               alert.addButtonWithTitle(QStringLiteral("ok"));
                               alert.setMessageText(QStringLiteral("Vantory Message"));
                               // The service's message (which may quote "<b>") follows
                               // on its own line; the alert shows both as plain text.
                               alert.setInformativeText(failureText(removable) + QLatin1Char('\n') + outcome.message);
                               alert.setAlertStyle(Alert::Warning);
                               alert.beginSheetModalForWindow(window, [](int) {});
                           }
                           if (self)
                               emit self->ejectRequestFinished(static_cast<int>(outcome.kind));
                       });
}

void TALVENDriveCellView::showInFinder()
{
    // The log gets the shown name, the request the stored bytes.
    SystemLog::write(QStringLiteral("name: %1").arg(volumeName_));
    FileManager::revealItem(mountPoint_);
}

void TALVENDriveCellView::showInfo()
{
    SystemLog::write(QStringLiteral("startup: %1").arg(displayName(startupDiskName())));
    SystemLog::write(QStringLiteral("******************* name: %1").arg(volumeName_));
    SystemLog::write(QStringLiteral("******************* open: %1").arg(displayName(mountPoint_)));
    QPointer<QWidget> window = this->window();
    const QString name = volumeName_;
    FileManager::showItemProperties(mountPoint_, [window, name](const QString& cause) {
        Alert::showMessage(window, QStringLiteral("The properties of \u201c%1\u201d cannot be shown: %2").arg(name, cause));
    });
}
