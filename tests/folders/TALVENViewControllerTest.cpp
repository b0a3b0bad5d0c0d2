// The folder sections' base: thresholds from the live preferences, size and
// date texts, the folder path kept as bytes, and the space-bar preview toggle.

#include "folders/TALVENViewController.h"

#include "app/TALVENAppDelegate.h"
#include "platform/PreviewPanel.h"
#include "platform/TableView.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "tests/support/std/LargeSizeCases.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QKeyEvent>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vantory::test::TemporaryFolder;

// Pins down what the folder sections' base controller computes from its inputs: size thresholds
// from preferences, texts for sizes and dates, the folder path, and the answer to a typed space.
// The fixture builds a preferences store, a notification center and a delegate for each threshold
// test, and the controller is handed none of them, so a preference set on the delegate must reach
// it through its own lookup. The text tests call static functions and need no fixture. The date
// tests change the process-wide default locale and put it back at the end.
class ThresholdTest : public ::testing::Test {
protected:
    // The delegate is built from the other two objects, so it comes last.
    void SetUp() override
    {
        // The preferences live in a file inside the temporary folder, so a test neither reads nor
        // changes the settings of whoever runs it.
        defaults_ = std::make_unique<UserDefaults>(QString::fromStdString(folder_.file("prefs.conf")));
        // An address nobody listens on: the delegate never needs the bus here.
        center_ = std::make_unique<UserNotificationCenter>(QStringLiteral("unix:path=/nonexistent"));
        delegate_ = std::make_unique<TALVENAppDelegate>(*defaults_, *center_);
    }

    // Members are destroyed in reverse order, so the delegate goes before the center and the
    // preferences it was built from, and the folder holding the preferences file goes last.
    TemporaryFolder folder_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<UserNotificationCenter> center_;
    std::unique_ptr<TALVENAppDelegate> delegate_;
    // Constructed before SetUp runs, when this fixture's delegate does not exist yet, so the
    // thresholds cannot be captured at construction.
    TALVENViewController controller_{QStringLiteral("NoSuchFile")};
};

TEST_F(ThresholdTest, eachPreferenceValueGivesItsThresholdAndOthersGiveZero)
{
    struct Case {
        int32_t preference;
        uint64_t hidden;
        uint64_t large;
    };
    // Preferences 1 to 4 select a threshold in bytes; 0, negative numbers and anything above 4
    // give 0. The two columns differ for the same preference: 3 means 1000 for hidden items but
    // 1000000 for large files.
    const Case cases[] = {
        {0, 0, 0},
        {1, 1000000, 1000000000},
        {2, 500000, 500000000},
        {3, 1000, 1000000},
        {4, 1, 1},
        {5, 0, 0},
        {7, 0, 0},
        {-1, 0, 0},
        {INT32_MIN, 0, 0},
        {INT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        delegate_->setHiddenItemPreference(c.preference);
        delegate_->setLargeFilePreference(c.preference);
        EXPECT_EQ(controller_.compareHiddenItem(), c.hidden);
        EXPECT_EQ(controller_.compareLargeFile(), c.large);
        // The static functions map a preference without a delegate, and must agree with the live
        // calls above.
        EXPECT_EQ(TALVENViewController::hiddenItemThreshold(c.preference), c.hidden);
        EXPECT_EQ(TALVENViewController::largeFileThreshold(c.preference), c.large);
    }
}

TEST_F(ThresholdTest, thePreferencesAreReadAfreshOnEveryCallAndEachOnItsOwn)
{
    delegate_->setHiddenItemPreference(2);
    delegate_->setLargeFilePreference(3);
    EXPECT_EQ(controller_.compareHiddenItem(), 500000u);
    EXPECT_EQ(controller_.compareLargeFile(), 1000000u);
    // Only the hidden preference changes here, from 2 to 4. The hidden threshold falls from 500000
    // to 1 at once, while the large one stays at 1000000.
    delegate_->setHiddenItemPreference(4);
    EXPECT_EQ(controller_.compareHiddenItem(), 1u);
    EXPECT_EQ(controller_.compareLargeFile(), 1000000u);
}

TEST_F(ThresholdTest, withoutADelegateBothThresholdsAreZero)
{
    // Preference 1 would give 1000000, so the zero below can only come from the missing delegate.
    delegate_->setHiddenItemPreference(1);
    delegate_.reset();
    ASSERT_EQ(TALVENAppDelegate::shared(), nullptr);
    EXPECT_EQ(controller_.compareHiddenItem(), 0u);
    EXPECT_EQ(controller_.compareLargeFile(), 0u);
}

TEST(TALVENViewControllerText, sizeTextHasItsOwnSentinelsAndTheSharedRule)
{
    struct Case {
        const char* name;
        VNTNumber number;
        const char* expected;
    };
    // Units are decimal, and the unit is chosen before rounding: 999999 is below a megabyte, so it
    // is divided by 1000 to 999.999 and rounds to "1000.00 KB". The sentinels -1 and -2 must be
    // recognized whether the number holds a signed integer or a double.
    const Case cases[] = {
        {"minus one is empty", VNTNumber::fromSigned(-1), ""},
        {"minus two is Canceled", VNTNumber::fromSigned(-2), "Canceled"},
        {"minus one as a double", VNTNumber::fromDouble(-1.0), ""},
        {"minus two as a double", VNTNumber::fromDouble(-2.0), "Canceled"},
        {"zero", VNTNumber::fromDouble(0.0), "0.00 KB"},
        {"1500 bytes", VNTNumber::fromDouble(1500.0), "1.50 KB"},
        {"2 GB", VNTNumber::fromDouble(2000000000.0), "2.00 GB"},
        {"just under a megabyte", VNTNumber::fromUnsigned(999999), "1000.00 KB"},
        {"3 TB", VNTNumber::fromUnsigned(3000000000000ull), "3.00 TB"},
        // A size whose low 32 bits are those of -1 is a size all the same.
        {"low bits of minus one", VNTNumber::fromUnsigned(0xFFFFFFFFull), "4.29 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TALVENViewController::buildString(c.number).toStdString(), c.expected);
    }
}

// The sections pass totals as doubles; the live line passes byte counts.
TEST(TALVENViewControllerText, largeSizesAreNeverEmptyOrCanceled)
{
    for (const vantory::test::LargeSizeCase& c : vantory::test::kLargeSizeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TALVENViewController::buildString(VNTNumber::fromUnsigned(c.bytes)).toStdString(), c.text);
        // A double cannot hold every integer above 2^53, but the text must still match the one for
        // the exact count.
        EXPECT_EQ(TALVENViewController::buildString(VNTNumber::fromDouble(static_cast<double>(c.bytes))).toStdString(),
                  c.text);
    }
}

TEST(TALVENViewControllerText, formatDateUsesTheLocaleShortDateAndShortTime)
{
    // A default-constructed QLocale copies the current default, which the last line restores. The
    // checks in between are EXPECTs, which do not return early, so the restore is reached even
    // when one fails.
    const QLocale previous;
    for (const char* name : {"en_US", "de_DE", "ja_JP"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        QLocale::setDefault(locale);
        const QDateTime date(QDate(2026, 12, 18), QTime(14, 5, 0));
        // Built from the locale itself rather than written out, since the short formats come from
        // Qt's locale data.
        const QString expected = locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                 locale.toString(date.time(), QLocale::ShortFormat);
        EXPECT_EQ(TALVENViewController::formatDate(date), expected);
        EXPECT_EQ(TALVENViewController::formatDate(date, TALVENViewController::DateStyle::ShortStyle), expected);
        // Without a date style the joining space goes too, leaving the time alone.
        EXPECT_EQ(TALVENViewController::formatDate(date, TALVENViewController::DateStyle::NoStyle,
                                                   TALVENViewController::DateStyle::ShortStyle),
                  locale.toString(date.time(), QLocale::ShortFormat));
    }
    QLocale::setDefault(previous);
}

TEST(TALVENViewControllerText, formatDateMediumStyleIsTheLocalesMediumDate)
{
    const QLocale previous;
    // Written out because QLocale has no medium format of its own to compare with.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"en_US", "Dec 18, 2026"}, {"de_DE", "18.12.2026"}, {"ja_JP", "2026/12/18"}};
    for (const auto& [name, expected] : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Five minutes before midnight, so a shift to a later time zone would show as the 19th.
        const QDateTime date(QDate(2026, 12, 18), QTime(23, 55, 0));
        EXPECT_EQ(TALVENViewController::formatDate(date, TALVENViewController::DateStyle::MediumStyle,
                                                   TALVENViewController::DateStyle::NoStyle)
                      .toStdString(),
                  expected)
            << name;
    }
    QLocale::setDefault(previous);
}

TEST(TALVENViewControllerPath, keepsTheFolderPathBytesWhileTheFieldShowsThem)
{
    TALVENViewController controller(QStringLiteral("NoSuchFile"));
    EXPECT_EQ(controller.folderPath(), "");

    QLabel field;
    controller.setFolderNameField(&field);
    // The byte e9 is é in Latin-1 but starts an unfinished sequence in UTF-8, so the name cannot
    // survive a trip through QString.
    const std::string notUtf8 = "/tmp/caf\xe9";
    controller.setFolderPath(notUtf8);
    EXPECT_EQ(controller.folderPath(), notUtf8);
    EXPECT_EQ(field.text(), TALVENViewController::displayText(notUtf8));
    // Shows that the field's text has lost the original byte, so the path returned above cannot
    // have been read back from the field.
    EXPECT_NE(field.text().toUtf8().toStdString(), notUtf8);

    // A section that sets the field's text itself is taken at its word.
    field.setText(QStringLiteral("/home/ren\u00e9"));
    // The field no longer shows what setFolderPath put there, so its text wins over the kept bytes
    // and comes back as UTF-8, with é as c3 a9.
    EXPECT_EQ(controller.folderPath(), "/home/ren\xc3\xa9");
}

// The space bar that previews belongs to the sections' key handler; a space
// that reaches type-select is a letter of a typed name and opens nothing.
TEST(TALVENViewControllerSpaceBar, aSpaceInATypedNameLetsTypeSelectGoOnAndOpensNothing)
{
    TALVENViewController controller(QStringLiteral("NoSuchFile"));
    TableView table;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // A panel left open by an earlier test would fail the last check, so it is hidden first.
    if (PreviewPanel::sharedPreviewPanelExists())
        PreviewPanel::sharedPreviewPanel()->orderOut();
    EXPECT_TRUE(controller.shouldTypeSelectForEvent(&table, &space, QStringLiteral("my")));
    // Holds both when no panel exists and when one exists but is hidden.
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel()->isVisible());
}

} // namespace
