// The user defaults: typed values that survive a fresh read of the file,
// the integer reading rule, removal, and files that cannot be read or written.

#include "platform/SettingsFileFormat.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <utility>

namespace {

// Exercises UserDefaults on files in a temporary folder of each test's own. Values are usually set
// on one object, written out by synchronize, and read by a second object from a copy of the file,
// so that the answers come from the bytes on disk. Other tests write the file by hand first and
// check what the constructor makes of it, including where it puts content it cannot read. The
// standard defaults are the exception, as they live in one shared file outside that folder.
class UserDefaultsTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("Vantory.conf")) const { return folder_.filePath(name); }

    // A copy of the file under a new name, so that QSettings, which caches
    // what it read per file, has to parse it again as at the next start.
    QString freshCopy(const QString& from)
    {
        // The counter gives every copy a new name, which the QSettings cache does not know yet and
        // which QFile::copy needs, because it does not overwrite.
        const QString to = path(QStringLiteral("copy-%1.conf").arg(copies_++));
        // A fatal assertion would need a function returning void, so a failed copy is recorded
        // here and the test goes on.
        EXPECT_TRUE(QFile::copy(from, to));
        return to;
    }

    // Returns void because the fatal assertions inside require it. They leave only this helper, so
    // the calling test continues after a failure.
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir folder_;
    // The fixture is built anew for each test, so counting restarts at 0 in an empty folder.
    int copies_ = 0;
};

// The stored and the expected value are kept apart because some types are widened on the way: an
// int comes back as a 64-bit integer.
struct TypedCase {
    const char* name;
    QVariant stored;
    QMetaType::Type readType;
    QVariant readBack;
};

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeAcrossAFreshRead)
{
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end at once.
    const QByteArray bytes("\x00\xff\x01 bookmark \xc3\x28", 14);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC);
    // The names also serve as keys, so they must differ. The pairs lie where types could run
    // together: the text "42" against the number, empty text against empty bytes, and an unsigned
    // maximum that no signed 64-bit integer can hold. The text resembling "@Variant(" checks that
    // content of that look is not taken for an encoded value.
    const TypedCase cases[] = {
        {"integer", QVariant(qlonglong(4)), QMetaType::LongLong, QVariant(qlonglong(4))},
        {"int becomes 64-bit integer", QVariant(int(-7)), QMetaType::LongLong, QVariant(qlonglong(-7))},
        {"64-bit minimum", QVariant(std::numeric_limits<qlonglong>::min()), QMetaType::LongLong,
         QVariant(std::numeric_limits<qlonglong>::min())},
        {"unsigned above signed range", QVariant(std::numeric_limits<qulonglong>::max()), QMetaType::ULongLong,
         QVariant(std::numeric_limits<qulonglong>::max())},
        {"text of digits stays text", QVariant(QStringLiteral("42")), QMetaType::QString,
         QVariant(QStringLiteral("42"))},
        {"text like an escape", QVariant(QStringLiteral("@Variant(x) \u00e9\U0001F600")), QMetaType::QString,
         QVariant(QStringLiteral("@Variant(x) \u00e9\U0001F600"))},
        {"empty text", QVariant(QString("")), QMetaType::QString, QVariant(QString(""))},
        {"bytes", QVariant(bytes), QMetaType::QByteArray, QVariant(bytes)},
        {"empty bytes", QVariant(QByteArray()), QMetaType::QByteArray, QVariant(QByteArray())},
        {"bool", QVariant(true), QMetaType::Bool, QVariant(true)},
        {"double", QVariant(0.1), QMetaType::Double, QVariant(0.1)},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), QMetaType::Double,
         QVariant(std::numeric_limits<double>::infinity())},
        {"text list", QVariant(QStringList{QStringLiteral("a"), QString()}), QMetaType::QStringList,
         QVariant(QStringList{QStringLiteral("a"), QString()})},
        {"nested list", QVariant(QVariantList{qlonglong(1), QVariantMap{{"k", bytes}}}), QMetaType::QVariantList,
         QVariant(QVariantList{qlonglong(1), QVariantMap{{"k", bytes}}})},
        {"date through the opaque form", QVariant(when), QMetaType::QDateTime, QVariant(when)},
    };

    const QString file = path();
    {
        UserDefaults defaults(file);
        for (const TypedCase& c : cases)
            defaults.setObject(c.stored, QString::fromLatin1(c.name));
        // Read before the file is written: already in the form it comes back in.
        for (const TypedCase& c : cases)
            EXPECT_EQ(defaults.objectForKey(QString::fromLatin1(c.name)).metaType().id(), c.readType) << c.name;
        // Writes the file explicitly, since the copies below are taken from what is on disk.
        ASSERT_TRUE(defaults.synchronize());
    }

    const QString copy = freshCopy(file);
    UserDefaults reread(copy);
    // A second reader that uses only the format, without UserDefaults. It gets its own copy, so
    // that it cannot be served from what the first reader parsed.
    QSettings plain(freshCopy(file), SettingsFileFormat::format());
    for (const TypedCase& c : cases) {
        const QString key = QString::fromLatin1(c.name);
        for (const QVariant& value : {reread.objectForKey(key), plain.value(key)}) {
            // The type needs its own check, because QVariant treats numbers of different types as
            // equal when their values match.
            EXPECT_EQ(value.metaType().id(), c.readType) << c.name;
            EXPECT_EQ(value, c.readBack) << c.name;
        }
    }
}

TEST_F(UserDefaultsTest, IntegerForKeyCutsTo32Bits)
{
    struct Case {
        const char* name;
        QVariant stored;
        int32_t expected;
    };
    // Whole numbers keep their low 32 bits: 2^32 + 5 leaves 5, 2^31 sets just the sign bit and
    // gives the minimum, and the unsigned maximum is all ones, so -1. The huge text first stops at
    // the 64-bit maximum, 2^63 - 1, whose low 32 bits are all ones as well, hence -1 again.
    // Doubles drop their fraction towards zero, and bytes are not parsed even when they look like
    // digits.
    const Case cases[] = {
        {"small", QVariant(qlonglong(4)), 4},
        {"negative", QVariant(qlonglong(-1)), -1},
        {"low bits of 2^32+5", QVariant(qlonglong((int64_t(1) << 32) + 5)), 5},
        {"2^31 wraps", QVariant(qlonglong(int64_t(1) << 31)), std::numeric_limits<int32_t>::min()},
        {"unsigned max", QVariant(std::numeric_limits<qulonglong>::max()), -1},
        {"double truncated", QVariant(3.9), 3},
        {"negative double truncated", QVariant(-3.9), -3},
        {"true", QVariant(true), 1},
        {"leading number of text", QVariant(QStringLiteral("  -12abc")), -12},
        {"text without a number", QVariant(QStringLiteral("abc")), 0},
        {"huge text saturates then cuts", QVariant(QStringLiteral("99999999999999999999")), -1},
        {"bytes", QVariant(QByteArray("12")), 0},
    };
    UserDefaults defaults(path());
    for (const Case& c : cases) {
        defaults.setObject(c.stored, QString::fromLatin1(c.name));
        EXPECT_EQ(defaults.integerForKey(QString::fromLatin1(c.name)), c.expected) << c.name;
    }
    // An absent key and a stored 0 give the same answer here; objectForKey can tell them apart.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("missing")), 0);
}

TEST_F(UserDefaultsTest, TextAndDataReadersAnswerOnlyTheirKinds)
{
    UserDefaults defaults(path());
    defaults.setObject(QStringLiteral("/home/someone"), QStringLiteral("text"));
    defaults.setInteger(12, QStringLiteral("number"));
    defaults.setObject(QByteArray("\x01\x02", 2), QStringLiteral("data"));

    EXPECT_EQ(defaults.stringForKey(QStringLiteral("text")), QStringLiteral("/home/someone"));
    // A number is readable as text, while raw bytes are not, as the next check shows.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("number")), QStringLiteral("12"));
    // isNull is stricter than isEmpty: no text at all is distinguished from stored empty text.
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("data")).isNull());
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("missing")).isNull());
    EXPECT_EQ(defaults.dataForKey(QStringLiteral("data")), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("text")).isEmpty());
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("missing")).isValid());
}

TEST_F(UserDefaultsTest, StoringNoValueRemovesTheKeyFromTheFile)
{
    const QString file = path();
    UserDefaults defaults(file);
    // "c" is never removed and shows at the end that the other keys survive the rewrite.
    for (const QString& key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        defaults.setInteger(1, key);
    // The keys must be in the file first, or the second write would have nothing to remove.
    ASSERT_TRUE(defaults.synchronize());

    defaults.setObject(QVariant(), QStringLiteral("a"));
    // Unlike the empty QVariant above, this one is valid and holds a null pointer, yet it has to
    // count as no value too.
    defaults.setObject(QVariant::fromValue(nullptr), QStringLiteral("b"));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("a")).isValid());
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("b")).isValid());
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults reread(freshCopy(file));
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("a")).isValid());
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("b")).isValid());
    EXPECT_EQ(reread.objectForKey(QStringLiteral("c")), QVariant(qlonglong(1)));
}

TEST_F(UserDefaultsTest, UnreadableFileIsMovedAsideAndNewValuesAreKept)
{
    const QString file = path();
    // Text in INI style, whereas the expected format is a JSON document with a format name and a
    // version.
    const QByteArray garbage("[General]\nhiddenItemPreference=3\n");
    writeFile(file, garbage);
    {
        UserDefaults defaults(file);
        // The old value must not be picked up, although a plain INI reader would find it.
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("hiddenItemPreference")).isValid());
        defaults.setInteger(2, QStringLiteral("largeFilePreference"));
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile aside(file + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // Byte for byte the old content, so nothing was lost when the new file took its place.
    EXPECT_EQ(aside.readAll(), garbage);

    UserDefaults reread(freshCopy(file));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("largeFilePreference")), 2);
}

TEST_F(UserDefaultsTest, ASecondUnreadableFileIsKeptBesideTheFirst)
{
    const QString file = path();
    const QByteArray first("[General]\nfirst=1\n");
    const QByteArray second("[General]\nsecond=2\n");
    writeFile(file, first);
    { UserDefaults defaults(file); }
    // Clears the name whether or not the previous start left a file there; the result does not
    // matter.
    QFile::remove(file);
    writeFile(file, second);
    { UserDefaults defaults(file); }

    {
        // No file of this name exists. A missing file is an ordinary first start and must not be
        // reported as unreadable.
        UserDefaults sound(file + QStringLiteral(".new"));
        EXPECT_FALSE(sound.startedFromUnreadableFile());
        EXPECT_TRUE(sound.unreadableFilePath().isEmpty());
    }
    QFile::remove(file);
    writeFile(file, first);
    {
        // What the start-up message names.
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.startedFromUnreadableFile());
        // ".unreadable" and ".unreadable-2" are taken by the first two rounds, so the third gets
        // the next number, even though its content equals the first.
        EXPECT_EQ(defaults.unreadableFilePath(), file + QStringLiteral(".unreadable-3"));
    }

    // The third round must not have overwritten either of the earlier files.
    for (const auto& [name, content] : {std::pair{QStringLiteral(".unreadable"), first},
                                        std::pair{QStringLiteral(".unreadable-2"), second}}) {
        QFile aside(file + name);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(aside.readAll(), content) << name.toStdString();
    }
}

TEST_F(UserDefaultsTest, AnEntryOfUnknownFormIsLeftOutAndTheRestKept)
{
    const QString file = path();
    // Each value is an object whose single key names its type, and integers are written as text.
    // Four entries break this rule in different ways: an unknown type, trailing characters after
    // the digits, invalid Base64 and a bare number.
    writeFile(file, R"({"format": "Vantory user defaults", "version": 1, "values": {
        "good": {"integer": "5"},
        "unknownTag": {"colour": "red"},
        "badInteger": {"integer": "5x"},
        "badBase64": {"data": "!!!"},
        "notTagged": 5
    }})");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("good")), QVariant(qlonglong(5)));
    for (const char* key : {"unknownTag", "badInteger", "badBase64", "notTagged"})
        EXPECT_FALSE(defaults.objectForKey(QString::fromLatin1(key)).isValid()) << key;
    // The document as a whole is well formed, so bad entries alone do not get the file moved
    // aside.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".unreadable")));
}

TEST_F(UserDefaultsTest, DeeplyNestedHostileValueIsRejectedWithoutCrashing)
{
    QByteArray nested;
    // Each round opens an object and a list, so 200 rounds nest 400 levels deep around one valid
    // integer. Only the depth can be the ground for rejecting it.
    for (int i = 0; i < 200; ++i)
        nested += R"({"list": [)";
    nested += R"({"integer": "1"})";
    for (int i = 0; i < 200; ++i)
        nested += "]}";
    const QString file = path();
    writeFile(file, R"({"format": "Vantory user defaults", "version": 1, "values": {"deep": )" + nested +
                        R"(, "kept": {"text": "yes"}}})");
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("deep")).isValid());
    // The value after the deep one is still read, so the rejection is limited to that single
    // entry.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("kept")), QStringLiteral("yes"));
}

TEST_F(UserDefaultsTest, SynchronizeReportsAFileThatCannotBeWritten)
{
    // A regular file where the folder should be: fails for root as well.
    writeFile(path(QStringLiteral("blocker")), "x");
    // The path runs through a regular file. Missing permissions would not do, because root ignores
    // them.
    UserDefaults defaults(path(QStringLiteral("blocker/Vantory.conf")));
    defaults.setInteger(1, QStringLiteral("key"));
    EXPECT_FALSE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheConfigurationHome)
{
    // Needs XDG_CONFIG_HOME to be set for the test run; without it the expected path would begin
    // at the root folder.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vantory/Vantory.conf");
    EXPECT_EQ(UserDefaults::standardFilePath(), expected);
    // This object is shared by the whole process, so the test uses a key of its own and removes it
    // again below.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.filePath(), expected);
    defaults.setInteger(9, QStringLiteral("UserDefaultsTest"));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_TRUE(QFile::exists(expected));
    defaults.removeObjectForKey(QStringLiteral("UserDefaultsTest"));
    // The removal has to be written out too, or the key would stay in the shared file.
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, TwoThreadsMayReadAndWriteAtOnce)
{
    UserDefaults defaults(path());
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            defaults.setInteger(i, QStringLiteral("shared"));
    });
    int32_t last = 0;
    // The writer stores 0 to 1999 in rising order and a key not yet written reads as 0, so a
    // correct read lies within that range, whichever thread runs first.
    for (int i = 0; i < 2000; ++i)
        last = std::max(last, defaults.integerForKey(QStringLiteral("shared")));
    // Joining comes before the final read, which can then only see the last value, and before
    // "defaults" goes away, which the writer uses by reference.
    writer.join();
    EXPECT_LE(last, 1999);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("shared")), 1999);
}

} // namespace
