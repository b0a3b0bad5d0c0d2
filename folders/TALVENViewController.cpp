// The folder sections' shared base: thresholds, texts, the folder path in
// bytes and the space-bar preview toggle.

#include "folders/TALVENViewController.h"

#include "platform/AppPreferences.h"
#include "platform/DateFormatter.h"
#include "platform/PlainText.h"
#include "scan/VNTSizeText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

namespace {

// NoStyle gives an empty string, which formatDate reads as "leave this part out". LongStyle and
// FullStyle give the same text.
QString datePart(const QLocale& locale, const QDate& date, TALVENViewController::DateStyle style)
{
    using Style = TALVENViewController::DateStyle;
    switch (style) {
    case Style::NoStyle:
        return {};
    case Style::ShortStyle:
        return locale.toString(date, QLocale::ShortFormat);
    case Style::MediumStyle:
        // QLocale has no medium form: ICU's ("Dec 18, 2026"), of a moment
        // of that local day.
        return DateFormatter::mediumDate(QDateTime(date, QTime(12, 0)), locale);
    case Style::LongStyle:
    case Style::FullStyle:
        return locale.toString(date, QLocale::LongFormat);
    }
    // A style value outside the cases above gives an empty part, just as NoStyle does.
    return {};
}

// Unlike datePart, this has no separate medium form: MediumStyle already gives the locale's long
// time.
QString timePart(const QLocale& locale, const QTime& time, TALVENViewController::DateStyle style)
{
    using Style = TALVENViewController::DateStyle;
    switch (style) {
    case Style::NoStyle:
        return {};
    case Style::ShortStyle:
        return locale.toString(time, QLocale::ShortFormat);
    case Style::MediumStyle:
    case Style::LongStyle:
    case Style::FullStyle:
        return locale.toString(time, QLocale::LongFormat);
    }
    return {};
}

} // namespace

TALVENViewController::TALVENViewController(const QString& nibName, QObject* parent)
    : ViewController(nibName, parent)
{
}

TALVENViewController::~TALVENViewController() = default;

void TALVENViewController::setFolderPath(const std::string& pathBytes)
{
    folderPath_ = pathBytes;
    // A long path is shortened in the middle, its last component (the
    // folder on screen) kept whole; the tooltip says the whole path.
    if (folderNameField_)
        PlainText::setFittedPathLabelText(folderNameField_, displayText(pathBytes));
}

std::string TALVENViewController::folderPath() const
{
    if (!folderNameField_)
        return {};
    const QString text = folderNameField_->text();
    // The bytes hold only while the field shows what they were set with.
    if (!folderPath_.empty() && PlainText::showsFittedText(folderNameField_)
        && PlainText::fittedLabelText(folderNameField_) == displayText(folderPath_))
        return folderPath_;
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TALVENViewController::drillDownOneLevel(const std::string& name)
{
    (void)name;
}

// Does nothing here; TALVENScanViewController overrides it to preview the path under its scan's
// key.
void TALVENViewController::quickLookItem(const std::string& path)
{
    (void)path;
}

void TALVENViewController::noteDrill()
{
    sinceClickDrill_.start();
}

bool TALVENViewController::clickFollowsDrill() const
{
    return sinceClickDrill_.isValid() && sinceClickDrill_.elapsed() < QApplication::doubleClickInterval();
}

// The result is in bytes, and TALVENScanRows::childGetsRow wants a size strictly above it: with
// preference 3 a hidden file of 1000 bytes gets no row and one of 1001 does. 0 turns such rows
// off, rather than letting every size through.
uint64_t TALVENViewController::hiddenItemThreshold(int32_t preference)
{
    switch (preference) {
    case 1: return 1000000;
    case 2: return 500000;
    case 3: return 1000;
    case 4: return 1;
    default: return 0;
    }
}

// Same rules as hiddenItemThreshold. Preference 4 gives 1 and not 0, since 0 would drop all the
// files; files of 0 or 1 byte still get no row.
uint64_t TALVENViewController::largeFileThreshold(int32_t preference)
{
    switch (preference) {
    case 1: return 1000000000;
    case 2: return 500000000;
    case 3: return 1000000;
    case 4: return 1;
    default: return 0;
    }
}

uint64_t TALVENViewController::compareHiddenItem() const
{
    // Without preferences the threshold is 0, the same as for an unknown preference value.
    const AppPreferences* preferences = AppPreferences::current();
    return preferences ? hiddenItemThreshold(preferences->hiddenItemPreference()) : 0;
}

uint64_t TALVENViewController::compareLargeFile() const
{
    const AppPreferences* preferences = AppPreferences::current();
    return preferences ? largeFileThreshold(preferences->largeFilePreference()) : 0;
}

VNTSizeMeasure TALVENViewController::scanMeasure() const
{
    const AppPreferences* preferences = AppPreferences::current();
    return preferences && preferences->sizeMeasurePreference() == 1 ? VNTSizeMeasure::DiskUsage
                                                                    : VNTSizeMeasure::FileSize;
}

QString TALVENViewController::buildString(const VNTNumber& number, VNTSizeMeasure measure)
{
    return buildString(number) + QString::fromLatin1(VNTSizeMeasureSuffix(measure));
}

QString TALVENViewController::formatDate(const QDateTime& date, DateStyle dateStyle, DateStyle timeStyle)
{
    // A locale object of its own per call (the default, the user's unless a
    // test set another): the sections format from their
    // background threads too.
    const QLocale locale;
    // Converted before the split, because the day can change with the zone: 23:30 UTC is 01:30 on
    // the next day at UTC+2.
    const QDateTime local = date.toLocalTime();
    const QString day = datePart(locale, local.date(), dateStyle);
    const QString time = timePart(locale, local.time(), timeStyle);
    if (day.isEmpty())
        return time;
    if (time.isEmpty())
        return day;
    return day + QLatin1Char(' ') + time;
}

QString TALVENViewController::formatDate(const QDateTime& date, DateStyle style)
{
    return formatDate(date, style, style);
}

QString TALVENViewController::formatDate(const QDateTime& date)
{
    return formatDate(date, DateStyle::ShortStyle, DateStyle::ShortStyle);
}

QString TALVENViewController::buildString(const VNTNumber& number)
{
    return QString::fromStdString(VNTSizeText(number, kVNTLabelSizeMarkers));
}

QString TALVENViewController::displayText(const std::string& bytes)
{
    // The length is passed along, so a NUL byte does not cut the text short.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool TALVENViewController::shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& searchString)
{
    (void)table;
    (void)event;
    (void)searchString;
    // The space bar that previews is the section's (its key handler has
    // had it first); one that reaches here is part of a typed name.
    return true;
}
