// Scan trees written to archive files and read back: names as bytes, sizes,
// order, totals and parent links; broken and hostile tree files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveMemorySource.h"
#include "scan/VNTArchiveStringSink.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/ArchivePayloadBuilder.h"
#include "tests/support/std/TemporaryFolder.h"

namespace {

using vantory::test::ArchivePayloadBuilder;
using Tag = VNTArchiveFormat::Tag;

// Builds the tree most tests here share. The root's children, in order, are a.txt, docs, the
// folder with a non-ASCII name, and "z last"; a test below takes subitems()[1] as docs, so
// inserting an entry before docs breaks it.
std::shared_ptr<VNTFileContainer> sampleTree()
{
    auto root = VNTFileContainer::make("/home/user/odd names", 5);
    root->appendItem("a.txt", 2048);
    VNTFileContainer* docs = root->appendContainer("docs", 0);
    docs->appendItem("", 0);
    // The length 10 is spelled out because a std::string made from the bare literal would stop at
    // the NUL and hold only "nul".
    docs->appendItem(std::string("nul\0inside", 10), 1);
    // A quarter of the 64-bit range needs a wide size encoding, yet leaves room for the other
    // sizes to be added without the totals passing the limit.
    docs->appendItem("\xff\xfe\x80 not utf-8", std::numeric_limits<uint64_t>::max() / 4);
    docs->appendItem("line\nbreak and spaces ", 7);
    docs->appendItem(std::string(255, 'x'), 255);
    docs->appendItem(std::string(300, 'y'), 300);  // beyond the inline name length
    // A folder with a size of its own and no entries: an empty list has to come back as an empty
    // folder with its 9 kept.
    VNTFileContainer* empty = docs->appendContainer("empty", 9);
    (void)empty;
    VNTFileContainer* deep = root->appendContainer("Übersicht 日本語", 0);
    // Each round moves the pointer into the folder it just made, so the chain is level0 to level4
    // and "bottom" lands in level4.
    for (int i = 0; i < 5; ++i)
        deep = deep->appendContainer("level" + std::to_string(i), 0);
    deep->appendItem("bottom", 123456789);
    // Added to the root after the deep branch, so a reader that fails to climb back out of five
    // nested folders would put this file in the wrong place.
    root->appendItem("z last", 1);
    return root;
}

// Checks shape, names, sizes, totals and parent links node by node.
void expectSameTree(const VNTFileContainer& expected, const VNTFileContainer& actual)
{
    // Asked only of the tree that was read. The expected side may be an inner folder that still
    // has a parent in its own tree, as docs does below.
    EXPECT_EQ(actual.parentContainer(), nullptr);
    // Pairs of matching folders still to be compared. An explicit stack takes the place of
    // recursion, so the depth of a tree costs no call stack.
    std::vector<std::pair<const VNTFileContainer*, const VNTFileContainer*>> todo = {{&expected, &actual}};
    while (!todo.empty()) {
        // The binding copies the two pointers, so they stay valid after pop_back removes the pair.
        auto [e, a] = todo.back();
        todo.pop_back();
        // A fatal check leaves this helper only, not the test that called it; the caller's later
        // checks still run.
        ASSERT_EQ(a->itemName(), e->itemName());
        EXPECT_EQ(a->itemSize(), e->itemSize()) << e->itemName();
        EXPECT_EQ(a->valueOfSubitems(), e->valueOfSubitems()) << e->itemName();
        // Must be fatal: the loop below indexes both lists with the expected side's count.
        ASSERT_EQ(a->subitems().size(), e->subitems().size()) << e->itemName();
        for (std::size_t i = 0; i < e->subitems().size(); ++i) {
            const VNTFileItem* ec = e->subitems()[i];
            const VNTFileItem* ac = a->subitems()[i];
            // Also fatal, since asContainer() is used on both entries once the expected one is
            // known to be a folder.
            ASSERT_EQ(ac->isContainer(), ec->isContainer()) << ec->itemName();
            EXPECT_EQ(ac->itemName(), ec->itemName());
            EXPECT_EQ(ac->itemSize(), ec->itemSize()) << ec->itemName();
            if (ec->isContainer()) {
                // Compares addresses: the child must point to the very folder object that lists it
                // in the read tree, not to one that merely looks the same.
                EXPECT_EQ(ac->asContainer()->parentContainer(), a) << ec->itemName();
                todo.emplace_back(ec->asContainer(), ac->asContainer());
            }
        }
    }
}

TEST(VNTTreeArchive, ATreeRoundTripsThroughAFileByteForByte)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("scanhome.archive");
    auto tree = sampleTree();
    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*tree, path, &error)) << error;
    auto read = VNTTreeArchive::readRootFromFile(path, &error);
    ASSERT_TRUE(read) << error;
    expectSameTree(*tree, *read);
    EXPECT_EQ(read->valueOfSubitems(), tree->valueOfSubitems());
}

TEST(VNTTreeArchive, EmptyRootsAndInnerFoldersWriteAsRoots)
{
    auto empty = VNTFileContainer::make();
    VNTArchiveStringSink sink;
    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRoot(*empty, sink, &error)) << error;
    VNTArchiveMemorySource source(sink.bytes());
    auto read = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(read) << error;
    // A container made without arguments carries this name, and it is stored and read like a given
    // one.
    EXPECT_EQ(read->itemName(), "Empty Item");
    EXPECT_EQ(read->subitems().size(), 0u);

    // An inner folder saved alone becomes the root of its own file.
    auto tree = sampleTree();
    // Index 1 is docs, as a.txt is appended first in sampleTree().
    const VNTFileContainer* docs = tree->subitems()[1]->asContainer();
    // Makes sure the case is the intended one: docs is a folder and has a parent at the moment it
    // is written as a root.
    ASSERT_TRUE(docs && docs->parentContainer());
    VNTArchiveStringSink inner;
    ASSERT_TRUE(VNTTreeArchive::writeRoot(*docs, inner, &error)) << error;
    VNTArchiveMemorySource innerSource(inner.bytes());
    auto innerRead = VNTTreeArchive::readRoot(innerSource, &error);
    ASSERT_TRUE(innerRead) << error;
    // docs keeps its parent in the original tree, while expectSameTree demands that the read copy
    // has none.
    expectSameTree(*docs, *innerRead);
}

TEST(VNTTreeArchive, AnyDepthRoundTrips)
{
    // The scanner walks trees of any depth; their results must be storable.
    constexpr std::size_t kLevels = 100000;
    auto root = VNTFileContainer::make("/", 0);
    VNTFileContainer* at = root.get();
    // Every new folder goes inside the last one, giving a single chain. Folder 0 is "even", folder
    // 1 "odd", and so on, so a lost or repeated level shows up in the names.
    for (std::size_t i = 0; i < kLevels; ++i)
        at = at->appendContainer(i % 2 ? "odd" : "even", 1);
    at->appendItem("bottom", 7);

    VNTArchiveStringSink sink;
    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRoot(*root, sink, &error)) << error;
    VNTArchiveMemorySource source(sink.bytes());
    auto read = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(read) << error;
    // Each of the 100000 folders has a size of 1 and the file at the end 7, so the total is
    // 100007.
    EXPECT_EQ(read->valueOfSubitems(), kLevels + 7);
    std::size_t depth = 0;
    const VNTFileContainer* level = read.get();
    // Walks down without recursion. It stops at the innermost folder, whose single entry is a
    // file, so depth ends as the number of folders below the root.
    while (level->subitems().size() == 1 && level->subitems()[0]->isContainer()) {
        const VNTFileContainer* next = level->subitems()[0]->asContainer();
        ASSERT_EQ(next->parentContainer(), level) << "at depth " << depth;
        // depth is counted from 0 like the loop that built the chain, so the folder directly below
        // the root must be "even".
        ASSERT_EQ(next->itemName(), depth % 2 ? "odd" : "even") << "at depth " << depth;
        level = next;
        ++depth;
    }
    EXPECT_EQ(depth, kLevels);
    ASSERT_EQ(level->subitems().size(), 1u);
    EXPECT_EQ(level->subitems()[0]->itemName(), "bottom");
}

std::string archiveOf(const VNTFileContainer& root)
{
    VNTArchiveStringSink sink;
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions
    // returning void. After a failure the sink's bytes are still returned.
    EXPECT_TRUE(VNTTreeArchive::writeRoot(root, sink));
    return sink.takeBytes();
}

// Returns null on refusal, with the reason in error. The source is gone when this returns, and
// callers go on to inspect the tree.
std::shared_ptr<VNTFileContainer> readBytes(std::string_view bytes, std::string* error)
{
    VNTArchiveMemorySource source(bytes);
    return VNTTreeArchive::readRoot(source, error);
}

TEST(VNTTreeArchive, EveryTruncationIsRefused)
{
    const std::string good = archiveOf(*sampleTree());
    std::string error;
    // The whole file has to be readable first; otherwise the refusals below would prove nothing
    // about truncation.
    ASSERT_TRUE(readBytes(good, &error)) << error;
    // Tries every proper prefix, from no bytes at all up to one byte short of the whole.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(readBytes(std::string_view(good).substr(0, length), &error)) << length;
        EXPECT_FALSE(error.empty());
    }
}

// Writes an archive through the general archiver, for tree files that are
// well-formed archives but not well-formed trees.
std::string archived(const std::function<void(VNTKeyedArchiver&)>& write)
{
    std::string error;
    std::string bytes = VNTKeyedArchiver::archiveRootToBytes(write, &error);
    // An empty result is taken as the archiver's failure, reported here with its reason instead of
    // as a puzzling mismatch in the test.
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Opens an object and leaves it open so that the caller can add more keys; each call needs its own
// endObject(). The key is empty because the object is either the root or an array element. It
// writes itemName and itemSize at once, so cases about those two keys open their objects by hand.
void node(VNTKeyedArchiver& a, const char* cls, std::string_view name, uint64_t size)
{
    a.beginObject({}, cls);
    a.encodeText("itemName", name);
    a.encodeUnsigned("itemSize", size);
}

// The measure is the tree's: kept through a save, FileSize for a file
// without it (every file written before there was a second measure).
TEST(VNTTreeArchive, TheSizeMeasureIsStoredWithTheTree)
{
    auto tree = sampleTree();
    // DiskUsage is the telling case: FileSize is also what a file without the key reads as, so it
    // alone would pass even if nothing were stored.
    for (VNTSizeMeasure measure : {VNTSizeMeasure::DiskUsage, VNTSizeMeasure::FileSize}) {
        tree->setSizeMeasure(measure);
        VNTArchiveStringSink sink;
        std::string error;
        ASSERT_TRUE(VNTTreeArchive::writeRoot(*tree, sink, &error)) << error;
        VNTArchiveMemorySource source(sink.bytes());
        auto read = VNTTreeArchive::readRoot(source, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->sizeMeasure(), measure);
        expectSameTree(*tree, *read);
    }

    std::string error;
    // node() writes only a name and a size, so this file has no sizeMeasure key.
    const std::string withoutKey = archived([](VNTKeyedArchiver& a) {
        node(a, "VNTFileContainer", "/old", 0);
        a.endObject();
    });
    VNTArchiveMemorySource source(withoutKey);
    auto old = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(old->sizeMeasure(), VNTSizeMeasure::FileSize);
}

// The count of folders a scan could not read, and which folders they are,
// come back from a stored result; a result of version 1, stored before
// either was kept, reads with the count unknown.
TEST(VNTTreeArchive, UnreadableFoldersAreStoredWithTheTree)
{
    vantory::test::TemporaryFolder folder;
    auto root = VNTFileContainer::make("/home/u", 0);
    root->appendContainer("locked", 4096)->markUnreadable();
    // The mark is on "deep" alone; further down "open" is checked to be unmarked, so a mark must
    // not spread to the folder above.
    root->appendContainer("open", 0)->appendContainer("deep", 0)->markUnreadable();
    root->appendItem("file", 7);
    // The count is set by hand to match the two folders marked above.
    root->setUnreadableFolders(2);
    const std::string path = folder.file("t.archive");
    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, path, &error)) << error;
    auto read = VNTTreeArchive::readRootFromFile(path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->unreadableFolders(), std::optional<uint64_t>(2));
    EXPECT_TRUE(read->subitems()[0]->isUnreadable());
    EXPECT_FALSE(read->subitems()[1]->isUnreadable());
    EXPECT_TRUE(read->subitems()[1]->asContainer()->subitems()[0]->isUnreadable());
    EXPECT_FALSE(read->subitems()[2]->isUnreadable());
    EXPECT_FALSE(read->isUnreadable());
    // 4096 for "locked" itself plus 7 for the file: a folder that could not be read still counts
    // with its own size.
    EXPECT_EQ(read->valueOfSubitems(), 4103u);

    // None written when none is known; a version 1 file reads as it was.
    auto unknown = VNTFileContainer::make("/old", 0);
    unknown->appendItem("a", 1);
    VNTArchiveStringSink sink;
    ASSERT_TRUE(VNTTreeArchive::writeRoot(*unknown, sink, &error)) << error;
    std::string bytes = sink.takeBytes();
    bytes[8] = 1; // the header's version; the checksums cover the payload only
    VNTArchiveMemorySource source(bytes);
    auto old = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(old) << error;
    // Unknown is not zero: a count of 0 would claim that every folder had been read.
    EXPECT_EQ(old->unreadableFolders(), std::nullopt);
    EXPECT_EQ(old->valueOfSubitems(), 1u);
}

TEST(VNTTreeArchive, HostileTreeFilesAreRefusedWithTheirFault)
{
    ArchivePayloadBuilder deepNesting;
    // 5000 nested folders, each listing the next, and no end to any of them:
    // the reader goes as deep as the bytes go and stops where they end.
    deepNesting.tag(Tag::Object).newClass(0, "VNTFileContainer").newKey(0, "subitems").tag(Tag::Array).varint(1);
    // Each round opens one more folder using class 0 and key 0, which the first object introduced
    // by name, and announces one entry that the next round supplies.
    for (int i = 0; i < 5000; ++i)
        deepNesting.tag(Tag::Object).varint(0).key(0).tag(Tag::Array).varint(1);

    // Nested folders that each announce as many entries as the rest of the
    // file could hold on its own: together they claim far more.
    ArchivePayloadBuilder greedyNesting;
    // One count of 100000 could fit in the bytes that follow, so checking each count by itself is
    // not enough. The 3001 folders together announce about 300 million entries.
    greedyNesting.tag(Tag::Object).newClass(0, "VNTFileContainer").newKey(0, "subitems").tag(Tag::Array).varint(100000);
    for (int i = 0; i < 3000; ++i)
        greedyNesting.tag(Tag::Object).varint(0).key(0).tag(Tag::Array).varint(100000);
    // Padding that gives a single count of 100000 three bytes per entry, so that only the sum of
    // the claims is impossible.
    greedyNesting.raw(std::string(300000, '\0'));

    // name labels a failing case, and errorPart is a piece of the message that must appear, so a
    // file refused for some other reason fails the test.
    struct Case {
        const char* name;
        std::string bytes;
        std::string errorPart;
    };
    // Cases made with archived() are sound archives holding a wrong tree; those from
    // ArchivePayloadBuilder are put together tag by tag for faults in the encoding, such as a
    // child count of 2^40 with nothing after it or a name length of 2^29 followed by three bytes.
    const Case cases[] = {
        {"greedy nested counts", greedyNesting.file(), "more than the rest of the file can hold"},
        {"root is a file", archived([](VNTKeyedArchiver& a) { node(a, "VNTFileItem", "f", 1); a.endObject(); }),
         "root object is not a VNTFileContainer"},
        {"unknown measure", archived([](VNTKeyedArchiver& a) {
             node(a, "VNTFileContainer", "/", 0);
             a.encodeText("sizeMeasure", "inodes");
             a.endObject();
         }), "measures \"inodes\""},
        {"measure not a text", archived([](VNTKeyedArchiver& a) {
             node(a, "VNTFileContainer", "/", 0);
             // Objects are numbered from 1 in the order they are begun, so the root is object 1 in
             // the messages.
             a.encodeUnsigned("sizeMeasure", 1);
             a.endObject();
         }), "sizeMeasure of object 1 is not a text"},
        {"root is an array", archived([](VNTKeyedArchiver& a) { a.beginArray({}, 0); a.endArray(); }),
         "root value is not an object"},
        {"unknown class", archived([](VNTKeyedArchiver& a) {
             node(a, "VNTFileContainer", "/", 0);
             a.beginArray("subitems", 1);
             // The class name is no problem for the archiver; it is the tree reader that refuses
             // it, because the object stands among the subitems.
             node(a, "Mystery", "m", 0);
             a.endObject();
             a.endArray();
             a.endObject();
         }), "\"Mystery\", not a tree node"},
        {"child listed twice", archived([](VNTKeyedArchiver& a) {
             node(a, "VNTFileContainer", "/", 0);
             a.beginArray("subitems", 2);
             // The array announces two entries: this object itself and then a reference to it by
             // the number beginObject returned.
             const uint64_t child = a.beginObject({}, "VNTFileItem");
             a.endObject();
             a.encodeReference({}, child);
             a.endArray();
             a.endObject();
         }), "listed elsewhere"},
        {"folder lists itself", archived([](VNTKeyedArchiver& a) {
             const uint64_t self = a.beginObject({}, "VNTFileContainer");
             a.beginArray("subitems", 1);
             // The reference is written while the folder it names is still open, which makes the
             // folder its own child.
             a.encodeReference({}, self);
             a.endArray();
             a.endObject();
         }), "listed elsewhere"},
        {"wrong parent", archived([](VNTKeyedArchiver& a) {
             // The root is object 1, "a" object 2 and "b" object 3. b names object 1 as its parent
             // although object 2 lists it, and a's own link is correct, so b's is the only fault.
             const uint64_t root = a.beginObject({}, "VNTFileContainer");
             a.beginArray("subitems", 1);
             node(a, "VNTFileContainer", "a", 0);
             a.beginArray("subitems", 1);
             node(a, "VNTFileContainer", "b", 0);
             a.beginArray("subitems", 0);
             a.endArray();
             a.encodeReference("parentContainer", root);  // b is listed by a, not by the root
             a.endObject();
             a.endArray();
             a.encodeReference("parentContainer", root);
             a.endObject();
             a.endArray();
             a.endObject();
         }), "but object 2 lists it"},
        {"null parent below the root", archived([](VNTKeyedArchiver& a) {
             node(a, "VNTFileContainer", "/", 0);
             a.beginArray("subitems", 1);
             node(a, "VNTFileContainer", "a", 0);
             // A null parent would suit a root, but this folder stands in another folder's list.
             a.encodeNull("parentContainer");
             a.endObject();
             a.endArray();
             a.endObject();
         }), "is null, but a folder lists it"},
        {"root with a parent", archived([](VNTKeyedArchiver& a) {
             const uint64_t self = a.beginObject({}, "VNTFileContainer");
             // The link is refused because a root may name no parent, whichever object it points
             // to; here the only object there is.
             a.encodeReference("parentContainer", self);
             a.endObject();
         }), "names a parentContainer"},
        {"size as text", archived([](VNTKeyedArchiver& a) {
             a.beginObject({}, "VNTFileContainer");
             // The text consists of digits, yet it must be refused and not converted to a number.
             a.encodeText("itemSize", "12");
             a.endObject();
         }), "itemSize of object 1 is not an unsigned number"},
        {"name as number", archived([](VNTKeyedArchiver& a) {
             a.beginObject({}, "VNTFileContainer");
             a.encodeUnsigned("itemName", 12);
             a.endObject();
         }), "itemName of object 1 is not a text"},
        {"subitems not an array", archived([](VNTKeyedArchiver& a) {
             a.beginObject({}, "VNTFileContainer");
             // A folder without entries has an empty array; null is not accepted in its place.
             a.encodeNull("subitems");
             a.endObject();
         }), "are not an array"},
        {"null among subitems", archived([](VNTKeyedArchiver& a) {
             a.beginObject({}, "VNTFileContainer");
             a.beginArray("subitems", 1);
             // The announced count of one is met, so the fault lies in the element and not in the
             // length.
             a.encodeNull({});
             a.endArray();
             a.endObject();
         }), "not a node"},
        {"duplicate subitems", archived([](VNTKeyedArchiver& a) {
             // Both arrays are empty and would do no harm, so it is the repeated key itself that
             // is refused.
             a.beginObject({}, "VNTFileContainer");
             a.beginArray("subitems", 0);
             a.endArray();
             a.beginArray("subitems", 0);
             a.endArray();
             a.endObject();
         }), "\"subitems\" appears twice"},
        {"forward parent reference",
         ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "VNTFileContainer").newKey(0, "parentContainer")
             .tag(Tag::Reference).varint(7).endObject().file(),
         "object 7, which is not defined"},
        {"hostile child count",
         ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "VNTFileContainer").newKey(0, "subitems")
             .tag(Tag::Array).varint(uint64_t{1} << 40).file(),
         "cannot fit"},
        {"hostile name length",
         ArchivePayloadBuilder().tag(Tag::Object).newClass(0, "VNTFileContainer").newKey(0, "itemName")
             .tag(Tag::Text).varint(uint64_t{1} << 29).raw("abc").file(),
         "runs past the end"},
        {"deep nesting without an end", deepNesting.file(), "ends in the middle of a value"},
        {"newer version",
         ArchivePayloadBuilder::frame(ArchivePayloadBuilder().tag(Tag::Null).payload(), VNTArchiveFormat::kVersion + 1),
         "format version " + std::to_string(VNTArchiveFormat::kVersion + 1)},
        {"not an archive", "[1, 2, {\"name\": \"/home/user\", \"asize\": 4096}]\n", "magic"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readBytes(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        // Every refusal, whether of the bytes or of the tree, must also say where in the file it
        // happened.
        EXPECT_NE(error.find("at byte"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(VNTTreeArchive, KeysInAnotherOrderAndUnknownKeysAreRead)
{
    const std::string bytes = archived([](VNTKeyedArchiver& a) {
        const uint64_t root = a.beginObject({}, "VNTFileContainer");
        a.beginArray("subitems", 1);
        // Opened directly because node() would write the name and size first, and here they have
        // to come after the subitems.
        a.beginObject({}, "VNTFileContainer");
        a.encodeReference("parentContainer", root);
        a.beginArray("comment", 1);  // a key of some later version, with an object inside
        a.beginObject({}, "Note");
        a.encodeText("text", "skip me");
        a.endObject();
        a.endArray();
        a.beginArray("subitems", 1);
        node(a, "VNTFileItem", "leaf", 40);
        // An unknown key with a number as its value, this time in a file node, must be skipped as
        // well.
        a.encodeDouble("extra", 1.0);
        a.endObject();
        a.endArray();
        // Arrives after the children have been read, so the totals cannot rely on a folder's own
        // size being known before its entries.
        a.encodeUnsigned("itemSize", 2);
        a.encodeText("itemName", "late name");
        a.endObject();
        a.endArray();
        a.encodeText("itemName", "/root");
        a.endObject();
    });
    std::string error;
    auto root = readBytes(bytes, &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->itemName(), "/root");
    ASSERT_EQ(root->subitems().size(), 1u);
    const VNTFileContainer* inner = root->subitems()[0]->asContainer();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->itemName(), "late name");
    EXPECT_EQ(inner->itemSize(), 2u);
    EXPECT_EQ(inner->parentContainer(), root.get());
    // The inner folder's late size of 2 plus the leaf's 40; nothing inside the skipped "comment"
    // is counted.
    EXPECT_EQ(root->valueOfSubitems(), 42u);
}

// What is not a regular file is refused at once with what it is: a named
// pipe with no writer would otherwise block the reader for ever.
TEST(VNTTreeArchive, MissingAndNonRegularFilesAreErrorsNamingThePath)
{
    vantory::test::TemporaryFolder folder;
    const std::string fifo = folder.file("fifo.archive");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would wait
    // without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.file("socket.archive");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array. Strictly less leaves room for the terminating NUL that the memcpy
    // below copies along with the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the folder; the test needs only that entry, so
    // it never listens or connects.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {folder.file("missing.archive"), "No such file or directory"},
        {folder.path(), "is a folder, not a regular file"},
        {fifo, "is a named pipe, not a regular file"},
        {socketPath, "is a socket, not a regular file"},
        {"/dev/null", "is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        // The read runs on its own thread so that a blocked one can be noticed. Capturing c by
        // reference is fine because get() below waits for the thread within the same round.
        auto reading = std::async(std::launch::async, [&] {
            std::string error;
            const bool read = VNTTreeArchive::readRootFromFile(c.path, &error) != nullptr;
            return std::pair{read, error};
        });
        // After ten seconds the read counts as stuck. Opening the pipe's write end lets a reader
        // waiting in open() continue, and closing it gives that reader an end of file; O_NONBLOCK
        // keeps this open from blocking in turn. Without this, get() below would hang the whole
        // test run.
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the blocked reader go before failing.
            ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << c.path << ": the read did not return";
        }
        const auto [read, error] = reading.get();
        EXPECT_FALSE(read) << c.path;
        // The path must be in the message, as a caller may have nothing else to tell which file
        // was meant.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    ::close(listener);
}

} // namespace
