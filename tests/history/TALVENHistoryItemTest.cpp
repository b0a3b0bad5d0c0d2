// Scan records: new keys in both ways of making them, archiving with absent
// and mistyped keys, the result file's path, sorting and the description.

#include "history/TALVENHistoryItem.h"

#include "platform/AppPreferences.h"
#include "tests/history/OldSystemPreferences.h"
#include "platform/DocumentDirectory.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantory::test::OldSystemPreferences;
using vantory::test::TemporaryFolder;
using ItemPointer = std::shared_ptr<TALVENHistoryItem>;

// Archives one object under the record's class name with whatever fields the caller writes, then
// decodes it again. Taking the fields as a function lets a test leave some out or give them the
// wrong type, which encodeWithCoder would not do. The result is null when decoding fails, so
// callers assert it before use.
std::shared_ptr<TALVENHistoryItem> roundTrip(const std::function<void(VNTKeyedArchiver&)>& encodeFields)
{
    std::string error;
    const std::string bytes = VNTKeyedArchiver::archiveRootToBytes(
        [&](VNTKeyedArchiver& a) {
            a.beginObject("", TALVENHistoryItem::kClassName);
            encodeFields(a);
            a.endObject();
        },
        &error);
    EXPECT_FALSE(bytes.empty()) << error;
    VNTKeyedUnarchiver unarchiver;
    // The class has to be registered before decoding starts. The shared_ptr<void> still destroys
    // the object as a TALVENHistoryItem, because it keeps the deleter it was made with.
    unarchiver.registerClass(TALVENHistoryItem::kClassName, [](VNTKeyedUnarchiver& coder) -> std::shared_ptr<void> {
        return TALVENHistoryItem::decodeWithCoder(coder);
    });
    const auto root = unarchiver.decodeRootFromBytes(bytes, &error);
    EXPECT_TRUE(root) << error;
    return root ? root->objectOfClass<TALVENHistoryItem>(TALVENHistoryItem::kClassName) : nullptr;
}

TEST(TALVENHistoryItemTest, NewRecordsGetTheirFieldsAndAFreshKeyOnEverySystem)
{
    // No preferences installed, a current system, and the oldest one, whose
    // keys are made by UUIDString().
    for (int system : {0, 1, 2}) {
        SCOPED_TRACE(system);
        // Constructing the preferences installs them and destroying them uninstalls them. Declared
        // inside the loop, they are gone before the next round, so round 0 has none, round 1 has
        // the 10.7 flag off and round 2 has it on.
        std::optional<OldSystemPreferences> preferences;
        if (system > 0)
            preferences.emplace(system == 2);
        ASSERT_EQ(AppPreferences::current() != nullptr, system > 0);

        QSet<QString> keys;
        for (int i = 0; i < 20; ++i) {
            // The constructor sets the date itself, so the test can only bracket it between two
            // readings of the clock.
            const QDateTime before = QDateTime::currentDateTimeUtc();
            TALVENHistoryItem item(QStringLiteral("/srv/data"), QStringLiteral("1.50 GB"));
            const QDateTime after = QDateTime::currentDateTimeUtc();
            EXPECT_EQ(item.scanPath(), QStringLiteral("/srv/data"));
            EXPECT_EQ(item.scanTotal(), QStringLiteral("1.50 GB"));
            EXPECT_TRUE(item.scanDate() >= before && item.scanDate() <= after);
            EXPECT_TRUE(TALVENHistoryItem::isWellFormedKey(item.scanKey())) << item.scanKey().toStdString();
            EXPECT_EQ(QUuid::fromString(item.scanKey()).version(), QUuid::Random);
            keys.insert(item.scanKey());
        }
        // A set drops duplicates, so 20 entries mean that no key was repeated.
        EXPECT_EQ(keys.size(), 20);
    }

    const QString made = TALVENHistoryItem::UUIDString();
    EXPECT_TRUE(TALVENHistoryItem::isWellFormedKey(made)) << made.toStdString();
    // Asked directly, UUIDString() must give a random UUID of the standard variant whichever way
    // the constructor made its keys above, and a different one on the next call.
    const QUuid parsed = QUuid::fromString(made);
    EXPECT_EQ(parsed.version(), QUuid::Random);
    EXPECT_EQ(parsed.variant(), QUuid::DCE);
    EXPECT_NE(TALVENHistoryItem::UUIDString(), made);
}

TEST(TALVENHistoryItemTest, KeyForm)
{
    // The form is 8-4-4-4-12 upper-case hexadecimal digits, 36 characters with the hyphens. The
    // row with the misplaced hyphen also has 36, with final groups of 5 and 11, so a check of
    // length and characters alone would let it through. Parsing with QUuid would not be enough
    // either, as it reads lower case and braces.
    const struct {
        const char* key;
        bool wellFormed;
    } cases[] = {
        {"0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23", true},
        {"0f2b6c3e-5a11-4e5d-9c0a-6d2e8b7f1a23", false},      // lower case
        {"{0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23}", false},    // braces
        {"0F2B6C3E5A114E5D9C0A6D2E8B7F1A23", false},          // no hyphens
        {"0F2B6C3E-5A11-4E5D-9C0A6-D2E8B7F1A23", false},      // hyphen misplaced
        {"0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A2", false},       // short
        {"0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23/", false},     // long
        {"0F2B6C3G-5A11-4E5D-9C0A-6D2E8B7F1A23", false},      // not hexadecimal
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TALVENHistoryItem::isWellFormedKey(QString::fromLatin1(c.key)), c.wellFormed) << c.key;
}

TEST(TALVENHistoryItemTest, ArchivesItsFourFieldsAndReadsAbsentOnesAsEmpty)
{
    TALVENHistoryItem item(QStringLiteral("/home/jo/Fotos ü/日本"), QStringLiteral("12.34 MB"));
    // This is 1234.567 seconds before the epoch, 1969-12-31 23:39:25.433 UTC, so both the negative
    // sign and the milliseconds have to survive the archive.
    item.setScanDate(QDateTime::fromMSecsSinceEpoch(-1234567, Qt::UTC));  // before 1970
    const ItemPointer back = roundTrip([&item](VNTKeyedArchiver& a) { item.encodeWithCoder(a); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->scanPath(), item.scanPath());
    EXPECT_EQ(back->scanTotal(), item.scanTotal());
    EXPECT_EQ(back->scanKey(), item.scanKey());
    EXPECT_EQ(back->scanDate(), item.scanDate());

    // Only a path; a total of the wrong kind and a date given as text.
    const ItemPointer partial = roundTrip([](VNTKeyedArchiver& a) {
        a.encodeText("scanPath", "/only/path");
        a.encodeUnsigned("scanTotal", 12);
        a.encodeText("scanDate", "2024-01-01");
    });
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->scanPath(), QStringLiteral("/only/path"));
    // isNull() is stricter than comparing with an empty string, which a null QString would also
    // equal. The number 12 must not be turned into text.
    EXPECT_TRUE(partial->scanTotal().isNull());
    // Decoding leaves a missing key missing; a new one would point to a result file that does not
    // exist.
    EXPECT_TRUE(partial->scanKey().isNull());
    // The text is a readable date, yet it is not parsed: a value of another type counts as absent.
    EXPECT_FALSE(partial->scanDate().isValid());

    // Empty fields are written as nulls and stay empty.
    const TALVENHistoryItem empty;
    const ItemPointer emptyBack = roundTrip([&empty](VNTKeyedArchiver& a) { empty.encodeWithCoder(a); });
    ASSERT_TRUE(emptyBack);
    EXPECT_TRUE(emptyBack->scanPath().isNull());
    EXPECT_TRUE(emptyBack->scanKey().isNull());
    EXPECT_FALSE(emptyBack->scanDate().isValid());
}

TEST(TALVENHistoryItemTest, ResultFileIsTheKeyInTheDocumentDirectory)
{
    TALVENHistoryItem item(QStringLiteral("/srv"), QStringLiteral("1 KB"));
    EXPECT_EQ(item.scanFilePath(), documentDirectory() + QLatin1Char('/') + item.scanKey() + QStringLiteral(".archive"));

    // Keys read from a damaged history must not name files elsewhere, nor the
    // other stored files beside the results.
    for (const QString& key : {QString(), QStringLiteral("../../etc/passwd"), QStringLiteral("a/b"),
                               QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral(".."),
                               QStringLiteral("scanhome"), QStringLiteral("scanHistory"),
                               QStringLiteral("0f2b6c3e-5a11-4e5d-9c0a-6d2e8b7f1a23"),
                               QStringLiteral("0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A2")}) {
        // The setter takes any text; the form is checked when the path is asked for. Without that
        // check the key scanHistory would name scanHistory.archive, the history file itself, and
        // removing the record's result would delete it.
        item.setScanKey(key);
        EXPECT_TRUE(item.scanFilePath().isEmpty()) << key.toStdString();
    }
    // The same item has a path again once its key is well formed, so an earlier refusal leaves
    // nothing behind.
    item.setScanKey(QStringLiteral("0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23"));
    EXPECT_EQ(item.scanFilePath(), documentDirectory() + QStringLiteral("/0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23.archive"));
}

TEST(TALVENHistoryItemTest, SortValuesAndOrders)
{
    // Negative seconds make an undated record, which pathsAfter prints as @-1. The suffix also
    // tells the two records for /a apart.
    auto record = [](const char* path, int seconds) {
        auto item = std::make_shared<TALVENHistoryItem>(QString::fromUtf8(path), QString());
        item->setScanDate(seconds < 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC));
        return item;
    };
    const std::vector<ItemPointer> items = {record("/b", 2), record("/B", 3), record("/a", -1), record("/ä", 1),
                                            record("/a", 2)};
    // Each call sorts a fresh copy, so ties can be checked against the one original order.
    auto pathsAfter = [&items](const char* key, bool ascending) {
        std::vector<ItemPointer> sorted = items;
        TALVENHistoryItem::sortItems(sorted, QString::fromLatin1(key), ascending);
        std::vector<std::string> paths;
        for (const ItemPointer& item : sorted)
            paths.push_back(item->scanPath().toStdString() + "@" +
                            std::to_string(item->scanDate().isValid() ? item->scanDate().toSecsSinceEpoch() - 1700000000 : -1));
        return paths;
    };
    using Paths = std::vector<std::string>;
    // Case-sensitive by code unit: upper case before lower, "ä" after both.
    EXPECT_EQ(pathsAfter("scanPath", true), (Paths{"/B@3", "/a@-1", "/a@2", "/b@2", "/ä@1"}));
    // Descending is not the ascending list reversed: /a@-1 still precedes /a@2, because equal
    // paths keep the order they were given in.
    EXPECT_EQ(pathsAfter("scanPath", false), (Paths{"/ä@1", "/b@2", "/a@-1", "/a@2", "/B@3"}));
    // Chronological, the undated first; equal dates keep their order.
    EXPECT_EQ(pathsAfter("scanDate", true), (Paths{"/a@-1", "/ä@1", "/b@2", "/a@2", "/B@3"}));
    // /b@2 and /a@2 share a date and stay in their original order in both directions.
    EXPECT_EQ(pathsAfter("scanDate", false), (Paths{"/B@3", "/b@2", "/a@2", "/ä@1", "/a@-1"}));
    // scanTotal has no sort value, as the loop at the end shows, and the list comes back in the
    // order it was given.
    EXPECT_EQ(pathsAfter("scanTotal", true), (Paths{"/b@2", "/B@3", "/a@-1", "/ä@1", "/a@2"}));

    EXPECT_EQ(items[0]->valueForKey(QStringLiteral("scanPath")), QVariant(QStringLiteral("/b")));
    EXPECT_EQ(items[0]->valueForKey(QStringLiteral("scanDate")), QVariant(items[0]->scanDate()));
    for (const char* other : {"scanTotal", "scanKey", "ScanPath", ""})
        EXPECT_FALSE(items[0]->valueForKey(QString::fromLatin1(other)).isValid()) << other;
}

TEST(TALVENHistoryItemTest, Description)
{
    // The path contains %1, which QString::arg() would take for a placeholder if the total were
    // filled in after the path; it must come out unchanged.
    TALVENHistoryItem item(QStringLiteral("/srv/100%1"), QStringLiteral("3.00 KB"));
    item.setScanKey(QStringLiteral("0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23"));
    item.setScanDate(QDateTime(QDate(2024, 2, 29), QTime(13, 4, 5), Qt::UTC));
    // The text begins with a line break, pads the time to two digits and gives the offset from
    // UTC. There is no HOST line, since the record has no host.
    EXPECT_EQ(item.description().toStdString(),
              "\nPATH: /srv/100%1\nTOTL: 3.00 KB\nUUID: 0F2B6C3E-5A11-4E5D-9C0A-6D2E8B7F1A23\n"
              "DATE: 2024-02-29 13:04:05 +0000");
    EXPECT_EQ(TALVENHistoryItem().description().toStdString(),
              "\nPATH: (null)\nTOTL: (null)\nUUID: (null)\nDATE: (null)");
}

} // namespace
