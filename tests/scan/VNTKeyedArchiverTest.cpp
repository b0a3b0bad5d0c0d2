// The general keyed archive: values of every kind, records by class name and
// key, shared references, misuse of the writer, and broken or hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scan/VNTArchiveFormat.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"
#include "tests/support/std/ArchivePayloadBuilder.h"
#include "tests/support/std/TemporaryFolder.h"

namespace {

using vantory::test::ArchivePayloadBuilder;
using Tag = VNTArchiveFormat::Tag;
using namespace std::chrono_literals;

// A record shaped like the scan history's: three texts and a date.
struct Record {
    // An empty optional means the key is left out of the archive, not written as a null. Reading
    // such a key back gives an empty optional again, which is how the third record of the round
    // trip compares equal.
    std::optional<std::string> path, total, key;
    std::optional<VNTArchiveDate> date;
};

// The record's address is its identity in the archive: a second call for the same address would
// write a reference instead of the texts. So the records must stay where they are while an archive
// is being written.
void encodeRecord(VNTKeyedArchiver& a, const Record& r)
{
    // The key is empty because the records are written as array elements, and an array element
    // with a key is refused.
    a.encodeObject({}, &r, "TALVENHistoryItem", [&](VNTKeyedArchiver& c) {
        if (r.path)
            c.encodeText("scanPath", *r.path);
        if (r.total)
            c.encodeText("scanTotal", *r.total);
        if (r.key)
            c.encodeText("scanKey", *r.key);
        if (r.date)
            c.encodeDate("scanDate", *r.date);
    });
}

// Must run before decoding, since an object whose class name is not registered fails the whole
// archive. The name has to match the one encodeRecord writes and the one later given to
// objectOfClass.
void registerRecord(VNTKeyedUnarchiver& u)
{
    // The fields are fetched by key, so the order of the reads need not follow the order of the
    // writes.
    u.registerClass("TALVENHistoryItem", [](VNTKeyedUnarchiver& c) {
        auto r = std::make_shared<Record>();
        r->path = c.decodeText("scanPath");
        r->total = c.decodeText("scanTotal");
        r->key = c.decodeText("scanKey");
        r->date = c.decodeDate("scanDate");
        return r;
    });
}

TEST(VNTKeyedArchiver, RecordsRoundTripThroughAFileWithAbsentKeysGivingNothing)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("scanHistory.archive");
    // The nine digits below the second (0.123456789 s) show any rounding to microseconds or
    // milliseconds.
    const VNTArchiveDate when = VNTArchiveDate(1700000000123456789ns);
    // Each record has its own edge: a complete one, one whose path holds the bytes FF FE and whose
    // date lies 5 seconds before the epoch, and one with a path alone.
    std::vector<Record> records = {
        {"/home/u/Music", "1.50 GB", "6F1C8D2E-0B7A-4E0C-9A55-2B7D8F0C1A23", when},
        {"/tmp/\xff\xfe not utf-8", "0.00 KB", "A", VNTArchiveDate(-5s)},
        {"/only/a/path", std::nullopt, std::nullopt, std::nullopt},
    };
    std::string error;
    ASSERT_TRUE(VNTKeyedArchiver::archiveRootToFile(path, [&](VNTKeyedArchiver& a) {
        // The element count is promised before the elements are written. endArray fails if fewer
        // came, and an extra element fails as well.
        a.beginArray({}, records.size());
        for (const auto& r : records)
            encodeRecord(a, r);
        a.endArray();
    }, &error)) << error;

    VNTKeyedUnarchiver u;
    registerRecord(u);
    auto root = u.decodeRootFromFile(path, &error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->array());
    ASSERT_EQ(root->array()->size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // objectOfClass gives null when the class name differs, so the assertion checks the stored
        // name before the fields are compared.
        auto r = (*root->array())[i].objectOfClass<Record>("TALVENHistoryItem");
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->path, records[i].path) << i;
        EXPECT_EQ(r->total, records[i].total) << i;
        EXPECT_EQ(r->key, records[i].key) << i;
        EXPECT_EQ(r->date, records[i].date) << i;
    }
}

TEST(VNTKeyedArchiver, EveryValueKindRoundTripsAndAWrongKindGivesNothing)
{
    // The explicit length keeps all five bytes: without it the string would end at the NUL and
    // hold just "a". The last two, C3 28, are not valid UTF-8, so text has to pass through byte
    // for byte.
    const std::string textWithNul("a\0b\xc3\x28", 5);
    // Begins with a NUL, so without the length the string would be empty.
    const std::string bytes("\x00\x01\xff", 3);
    std::string error;
    // A failed archive comes back as an empty string with the reason in error, hence the check for
    // emptiness below.
    const std::string data = VNTKeyedArchiver::archiveRootToBytes([&](VNTKeyedArchiver& a) {
        a.beginObject({}, "Sample");
        a.encodeNull("null");
        // The largest unsigned and the smallest signed value sit at the ends of their ranges,
        // where a detour through the other type or through a double would change or lose them.
        a.encodeUnsigned("umax", std::numeric_limits<uint64_t>::max());
        a.encodeSigned("smin", std::numeric_limits<int64_t>::min());
        a.encodeSigned("small", -1);
        a.encodeDouble("negzero", -0.0);
        a.encodeDouble("inf", std::numeric_limits<double>::infinity());
        // One nanosecond before the epoch: truncating division to seconds would turn it into 0.
        a.encodeDate("date", VNTArchiveDate(-1ns));
        a.encodeText("text", textWithNul);
        a.encodeBytes("bytes", bytes);
        a.encodeText("empty", "");
        // Builds [[7], []]. The count of 2 covers the two inner arrays only; the 7 belongs to the
        // first inner array's own count of 1.
        a.beginArray("nested", 2);
        a.beginArray({}, 1);
        a.encodeUnsigned({}, 7);
        a.endArray();
        a.beginArray({}, 0);
        a.endArray();
        a.endArray();
        a.endObject();
    }, &error);
    ASSERT_FALSE(data.empty()) << error;

    // The two flags start with the values that fail the checks, so a decoder that never ran cannot
    // pass for one that found the null.
    struct Seen {
        bool nullIsNull = false, nullIsAbsent = true;
        std::optional<uint64_t> umax;
        std::optional<int64_t> smin, small, umaxAsSigned;
        std::optional<uint64_t> smallAsUnsigned;
        std::optional<double> negzero, inf;
        std::optional<VNTArchiveDate> date;
        std::optional<std::string> text, bytes, empty, bytesAsText, textAsBytes, missing;
        std::optional<double> textAsDouble;
        std::vector<VNTArchiveValue> nested;
    };
    // Created outside the decoder so that the test can read it afterwards and can check that the
    // archive hands back this very object.
    auto seen = std::make_shared<Seen>();
    VNTKeyedUnarchiver u;
    u.registerClass("Sample", [&](VNTKeyedUnarchiver& c) {
        EXPECT_EQ(c.className(), "Sample");
        // A stored null and an absent key are different things: the null's key is present and its
        // value says isNull, while "missing" further down yields nothing at all.
        seen->nullIsAbsent = !c.containsValueForKey("null");
        seen->nullIsNull = c.valueForKey("null") && c.valueForKey("null")->isNull();
        seen->umax = c.decodeUnsigned("umax");
        // 2^64-1 does not fit a signed 64-bit number, so decodeSigned must give nothing rather
        // than wrap to -1. The read of "small" as unsigned is the reverse case: -1 must not become
        // 2^64-1.
        seen->umaxAsSigned = c.decodeSigned("umax");
        seen->smin = c.decodeSigned("smin");
        seen->small = c.decodeSigned("small");
        seen->smallAsUnsigned = c.decodeUnsigned("small");
        seen->negzero = c.decodeDouble("negzero");
        seen->inf = c.decodeDouble("inf");
        seen->date = c.decodeDate("date");
        seen->text = c.decodeText("text");
        seen->bytes = c.decodeBytes("bytes");
        seen->empty = c.decodeText("empty");
        // Text and bytes are separate kinds even though both hold raw bytes; asking for one when
        // the other is stored gives nothing and does not fail the archive.
        seen->bytesAsText = c.decodeText("bytes");
        seen->textAsBytes = c.decodeBytes("text");
        seen->textAsDouble = c.decodeDouble("text");
        seen->missing = c.decodeText("missing");
        // The elements are copied out because the checks on them run after the decoder has
        // returned.
        if (auto* n = c.decodeArray("nested"))
            seen->nested = *n;
        return seen;
    });
    auto root = u.decodeRootFromBytes(data, &error);
    ASSERT_TRUE(root) << error;
    // Compares pointers, not contents: the root must be the object the decoder returned. Under
    // another class name the same root gives null.
    EXPECT_EQ(root->objectOfClass<Seen>("Sample"), seen);
    EXPECT_EQ(root->objectOfClass<Seen>("Other"), nullptr);

    EXPECT_TRUE(seen->nullIsNull);
    EXPECT_FALSE(seen->nullIsAbsent);
    EXPECT_EQ(seen->umax, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(seen->umaxAsSigned, std::nullopt);
    EXPECT_EQ(seen->smin, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(seen->small, -1);
    EXPECT_EQ(seen->smallAsUnsigned, std::nullopt);
    ASSERT_TRUE(seen->negzero);
    // -0.0 == 0.0 is true, so a plain comparison would miss a lost sign.
    EXPECT_TRUE(std::signbit(*seen->negzero));
    EXPECT_EQ(seen->inf, std::numeric_limits<double>::infinity());
    EXPECT_EQ(seen->date, VNTArchiveDate(-1ns));
    EXPECT_EQ(seen->text, textWithNul);
    EXPECT_EQ(seen->bytes, bytes);
    EXPECT_EQ(seen->empty, "");
    EXPECT_EQ(seen->bytesAsText, std::nullopt);
    EXPECT_EQ(seen->textAsBytes, std::nullopt);
    EXPECT_EQ(seen->textAsDouble, std::nullopt);
    EXPECT_EQ(seen->missing, std::nullopt);
    ASSERT_EQ(seen->nested.size(), 2u);
    ASSERT_TRUE(seen->nested[0].array());
    EXPECT_EQ((*seen->nested[0].array())[0].unsignedValue(), 7u);
    ASSERT_TRUE(seen->nested[1].array());
    EXPECT_TRUE(seen->nested[1].array()->empty());
}

// Stands for both ends of a reference: as the target it needs only a name, as the source it also
// records what its two references were read as.
struct Node {
    std::string name;
    std::shared_ptr<Node> friendNode;
    // Set only if the key is present and its value is null, so a back link dropped from the
    // archive would leave it false.
    bool backLinkWasNull = false;
};

TEST(VNTKeyedArchiver, SharedObjectsComeBackAsOneObjectAndCyclesReadAsNull)
{
    // The addresses of these two locals serve as identities while writing, so both must outlive
    // the archiving call.
    Node shared{"shared", nullptr, false};
    Node owner{"owner", nullptr, false};
    std::string error;
    const std::string data = VNTKeyedArchiver::archiveRootToBytes([&](VNTKeyedArchiver& a) {
        a.beginArray({}, 3);
        a.encodeObject({}, &shared, "Node", [&](VNTKeyedArchiver& c) { c.encodeText("name", shared.name); });
        // No function for the contents is needed, as this address was already written by the call
        // above.
        a.encodeObject({}, &shared, "Node", nullptr);  // a reference now
        a.encodeObject({}, &owner, "Node", [&](VNTKeyedArchiver& c) {
            c.encodeText("name", owner.name);
            // Valid only because shared was written earlier in the array; a reference to an
            // identity not yet written fails the archive.
            c.encodeReferenceTo("friend", &shared);
            // Writing succeeds because owner is known from the moment its own encoding starts.
            // When read, the owner's decoder has not returned yet, so there is no object to point
            // to and the value is null.
            c.encodeReferenceTo("back", &owner);  // refers to itself while being written
        });
        a.endArray();
    }, &error);
    ASSERT_FALSE(data.empty()) << error;

    VNTKeyedUnarchiver u;
    u.registerClass("Node", [](VNTKeyedUnarchiver& c) {
        auto n = std::make_shared<Node>();
        n->name = c.decodeText("name").value_or("");
        n->friendNode = c.decodeObjectOfClass<Node>("friend", "Node");
        // The first half guards the dereference: valueForKey gives nothing for an absent key.
        n->backLinkWasNull = c.valueForKey("back") && c.valueForKey("back")->isNull();
        return n;
    });
    auto root = u.decodeRootFromBytes(data, &error);
    ASSERT_TRUE(root) << error;
    const auto& list = *root->array();
    auto first = list[0].objectOfClass<Node>("Node");
    auto second = list[1].objectOfClass<Node>("Node");
    auto third = list[2].objectOfClass<Node>("Node");
    // second is left out here because the pointer comparison with first, known not to be null,
    // covers it.
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first, second);
    EXPECT_EQ(third->friendNode, first);
    EXPECT_TRUE(third->backLinkWasNull);
}

TEST(VNTKeyedArchiver, NestedObjectsOfNewClassesLeaveTheOuterClassIntact)
{
    // Each inner object defines a new class while the outer one is open.
    std::string error;
    // The outer object stays open while 40 further class names are defined, enough to make a
    // growing table move its entries. A reference held to the outer name across that growth would
    // dangle.
    const std::string data = VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) {
        a.beginObject({}, "Outer with a name too long for the small-string buffer");
        a.beginArray("inner", 40);
        for (int i = 0; i < 40; ++i) {
            // Each number gives a new name, so no inner object can reuse a class defined before
            // it.
            a.beginObject({}, "Inner class number " + std::to_string(i) + " with a long name");
            a.endObject();
        }
        a.endArray();
        a.endObject();
    }, &error);
    ASSERT_FALSE(data.empty()) << error;
    VNTKeyedUnarchiver u;
    // Filled in the order the decoders run, which the checks at the end rely on.
    std::vector<std::string> decodedClasses;
    auto decoder = [&](VNTKeyedUnarchiver& c) {
        decodedClasses.push_back(c.className());
        return std::make_shared<int>(0);
    };
    // One decoder serves all 41 classes; it learns which one it is called for from className
    // alone.
    u.registerClass("Outer with a name too long for the small-string buffer", decoder);
    for (int i = 0; i < 40; ++i)
        u.registerClass("Inner class number " + std::to_string(i) + " with a long name", decoder);
    auto root = u.decodeRootFromBytes(data, &error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->object());
    EXPECT_EQ(root->object()->className, "Outer with a name too long for the small-string buffer");
    // 40 inner objects and the outer one, each decoded exactly once.
    ASSERT_EQ(decodedClasses.size(), 41u);
    // The outer decoder runs last, after those of the objects inside it, and must still see its
    // own class name and not the last inner one.
    EXPECT_EQ(decodedClasses.back(), root->object()->className);
}

// The writer does not stop the callback at a mistake: several cases go on calling endArray or
// endObject afterwards. Those calls must be harmless, and the reported reason must still be that
// of the mistake.
TEST(VNTKeyedArchiver, MisuseFailsTheArchiveWithAReason)
{
    struct Case {
        const char* name;
        std::function<void(VNTKeyedArchiver&)> write;
        const char* errorPart;
    };
    // The numbers sit right at the limits: the long array promises 0 elements and gets 1, the
    // short one promises 2 and gets 1, and the key of 256 bytes is one over the 255 allowed. The
    // forward reference names object 1 when nothing has been written.
    const Case cases[] = {
        {"no root", [](VNTKeyedArchiver&) {}, "no root"},
        {"two roots", [](VNTKeyedArchiver& a) { a.encodeNull({}); a.encodeNull({}); }, "one root"},
        {"keyed root", [](VNTKeyedArchiver& a) { a.encodeNull("k"); }, "empty key"},
        {"value without key", [](VNTKeyedArchiver& a) { a.beginObject({}, "C"); a.encodeNull({}); a.endObject(); }, "needs a key"},
        {"keyed element", [](VNTKeyedArchiver& a) { a.beginArray({}, 1); a.encodeNull("k"); a.endArray(); }, "empty key"},
        {"short array", [](VNTKeyedArchiver& a) { a.beginArray({}, 2); a.encodeNull({}); a.endArray(); }, "short"},
        {"long array", [](VNTKeyedArchiver& a) { a.beginArray({}, 0); a.encodeNull({}); a.endArray(); }, "more array elements"},
        {"unclosed object", [](VNTKeyedArchiver& a) { a.beginObject({}, "C"); }, "not ended"},
        {"mismatched end", [](VNTKeyedArchiver& a) { a.beginArray({}, 0); a.endObject(); }, "endObject"},
        {"empty class", [](VNTKeyedArchiver& a) { a.beginObject({}, ""); }, "class name"},
        {"forward reference", [](VNTKeyedArchiver& a) { a.encodeReference({}, 1); }, "not written"},
        {"unknown identity", [](VNTKeyedArchiver& a) { int x = 0; a.encodeReferenceTo({}, &x); }, "not written"},
        {"over-long key", [](VNTKeyedArchiver& a) { a.beginObject({}, "C"); a.encodeNull(std::string(256, 'k')); a.endObject(); }, "key of 1 to 255"},
    };
    for (const auto& c : cases) {
        std::string error;
        // An empty result is the sign of failure; the message is matched by a part of its text
        // only.
        EXPECT_TRUE(VNTKeyedArchiver::archiveRootToBytes(c.write, &error).empty()) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
}

// A valid small archive: an object of class "C" with a text and a nested array.
std::string sampleArchive()
{
    return VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) {
        a.beginObject({}, "C");
        a.encodeText("t", "hello");
        a.beginArray("a", 2);
        // 300 needs more than seven bits, so its varint takes two bytes and the truncation test
        // also cuts between them.
        a.encodeUnsigned({}, 300);
        a.encodeDouble({}, 1.5);
        a.endArray();
        a.endObject();
    });
}

// Uses a new unarchiver for each call, so a refused input cannot influence the next one. "C" is
// the only class it knows; any other class name in the bytes is an error.
std::optional<VNTArchiveValue> decodeSample(std::string_view bytes, std::string* error)
{
    VNTKeyedUnarchiver u;
    u.registerClass("C", [](VNTKeyedUnarchiver& c) { return std::make_shared<std::string>(c.decodeText("t").value_or("")); });
    return u.decodeRootFromBytes(bytes, error);
}

TEST(VNTKeyedUnarchiver, EveryTruncationAndEveryFlippedByteIsRefused)
{
    const std::string good = sampleArchive();
    std::string error;
    // The unchanged archive must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(decodeSample(good, &error)) << error;
    // Runs from the empty input up to one byte short of the whole. The message must give a byte
    // position in each case, the empty input included.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(decodeSample(std::string_view(good).substr(0, length), &error)) << length;
        EXPECT_NE(error.find("at byte"), std::string::npos) << error;
    }
    // Every byte is covered by the magic, a checked header field, a checksum
    // or the end marker's length, so no single-byte change goes unnoticed.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // XOR with 0x10 flips one bit, so the byte is sure to differ from the original whatever
        // its value.
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        EXPECT_FALSE(decodeSample(bad, &error)) << "byte " << at;
    }
}

TEST(VNTKeyedUnarchiver, BrokenFilesSayWhatIsWrong)
{
    const std::string good = sampleArchive();
    // Overwrites four bytes in little-endian order and leaves the rest alone. For instance 1 << 20
    // is stored as 00 00 10 00. The cases use it on the header's version at 8 and flags at 12, and
    // on the block size at 16.
    auto withU32 = [&](std::size_t at, uint32_t v) {
        std::string bad = good;
        for (int i = 0; i < 4; ++i)
            bad[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        return bad;
    };
    std::string deep;
    {
        // 100,000 arrays of one element each around a null. The counts are all correct, so depth
        // is the only thing wrong, and the reader has to stop at its limit instead of following
        // the nesting down.
        ArchivePayloadBuilder b;
        for (int i = 0; i < 100000; ++i)
            b.tag(Tag::Array).varint(1);
        b.tag(Tag::Null);
        deep = b.file();
    }
    // Thousands of distinct keys in one object, then one repeated at the end.
    ArchivePayloadBuilder manyKeys;
    // Class and key numbers are given out from 0 in order of first use. newKey defines number i as
    // "k" plus i, and the later key(5) refers back to it, so the error must name "k5".
    manyKeys.tag(Tag::Object).newClass(0, "C");
    for (int i = 0; i < 20000; ++i)
        manyKeys.newKey(static_cast<uint64_t>(i), "k" + std::to_string(i)).tag(Tag::Null);
    manyKeys.key(5).tag(Tag::Null).endObject();

    struct Case {
        const char* name;
        std::string bytes;
        std::string errorPart;
    };
    // The cases made from the good archive spoil its framing: magic, version, flags, checksum,
    // block size or end. Those from the builder have sound framing, so the fault must be found
    // while reading the values. There 0xee is the 238 of its message, ten 0xff bytes already carry
    // 70 bits for a 64-bit varint, and counts such as 2^60 must be refused by comparison with the
    // data, before any memory is reserved for them.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"many keys, one twice", manyKeys.file(), "\"k5\" appears twice"},
        {"bad magic", "X" + good.substr(1), "magic"},
        {"newer version", withU32(8, VNTArchiveFormat::kVersion + 1), "newer than the supported version " + std::to_string(VNTArchiveFormat::kVersion)},
        {"version zero", withU32(8, 0), "version 0"},
        {"flags", withU32(12, 1), "flags"},
        {"payload byte changed", [&] { std::string b = good; b[good.size() - 20] ^= 1; return b; }(), "checksum"},
        {"trailing byte", good + "x", "after the end marker"},
        {"oversized block", withU32(16, 1u << 20), "over the limit"},
        {"unknown class", ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "Nope").endObject().file(), "\"Nope\""},
        {"undefined class number", ArchivePayloadBuilder().tag(Tag::Object).varint(3).file(), "class number 3"},
        {"undefined key number", ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "C").key(5).file(), "key number 5"},
        {"forward reference", ArchivePayloadBuilder().tag(Tag::Array).varint(1).tag(Tag::Reference).varint(1).file(), "not defined before"},
        {"reference zero", ArchivePayloadBuilder().tag(Tag::Reference).varint(0).file(), "object 0"},
        {"unknown tag", ArchivePayloadBuilder().byte(0xee).file(), "unknown value type 238"},
        {"varint overflow", ArchivePayloadBuilder().tag(Tag::Unsigned).raw(std::string(10, '\xff')).byte(1).file(), "64 bits"},
        {"huge array count", ArchivePayloadBuilder().tag(Tag::Array).varint(uint64_t{1} << 60).file(), "cannot fit"},
        {"huge text length", ArchivePayloadBuilder().tag(Tag::Text).varint(uint64_t{1} << 62).file(), "over the format's limit"},
        {"text past the end", ArchivePayloadBuilder().tag(Tag::Text).varint(1000).raw("abc").file(), "runs past the end"},
        {"empty class name", ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "").file(), "class name of 0 bytes"},
        {"value cut short", ArchivePayloadBuilder().tag(Tag::Double).raw("1234").file(), "middle of a value"},
        {"data after the root", ArchivePayloadBuilder().tag(Tag::Null).tag(Tag::Null).file(), "after the root value"},
        {"duplicate key", ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "C").newKey(0, "t").tag(Tag::Null).key(0).tag(Tag::Null).endObject().file(), "appears twice"},
        {"deep nesting", deep, "nest deeper than 256"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeSample(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
}

TEST(VNTKeyedUnarchiver, ADecoderCanRejectTheArchive)
{
    VNTKeyedUnarchiver u;
    // The archive itself is well formed; failWithError alone makes the whole decoding fail, and
    // its text must reach the caller's error.
    u.registerClass("C", [](VNTKeyedUnarchiver& c) -> std::shared_ptr<void> {
        c.failWithError("C needs a t of at least 10 bytes");
        return nullptr;
    });
    std::string error;
    EXPECT_FALSE(u.decodeRootFromBytes(sampleArchive(), &error));
    EXPECT_NE(error.find("C needs a t"), std::string::npos) << error;
}

TEST(VNTKeyedUnarchiver, AMissingFileIsAnErrorNamingIt)
{
    VNTKeyedUnarchiver u;
    std::string error;
    // No class is registered because the file cannot be opened, so decoding never gets as far as a
    // class name.
    EXPECT_FALSE(u.decodeRootFromFile("/nonexistent/scanHistory.archive", &error));
    EXPECT_NE(error.find("/nonexistent/scanHistory.archive"), std::string::npos) << error;
}

} // namespace
