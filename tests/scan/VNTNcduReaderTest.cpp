// ncdu's JSON export read into a scan tree: the variants ncdu 1.x, 2.x and
// gdu write, gzip, hard links counted once, pruning while reading, and broken
// or hostile files refused with the place of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "scan/VNTNcduReader.h"
#include "tests/support/std/TreeListing.h"

namespace {

using vantory::test::treeListing;

// Compresses the whole text with a single deflate call, which works because the output buffer is
// large enough from the start. The result is one complete gzip member, so two results can be
// joined into one file.
std::string gzipped(const std::string& text)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings made by deflateInit2, so it has to come after it. With
    // at least that much room, one call with Z_FINISH completes the stream.
    std::string out(deflateBound(&zs, uLong(text.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer down to the bytes written; the unused zeros would otherwise follow the gzip
    // trailer as trailing data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// With the default limit of 0 nothing is pruned, and the listings show pruned=0.
VNTNcduReader::Options measured(VNTSizeMeasure measure, uint64_t pruneBelow = 0)
{
    VNTNcduReader::Options options;
    options.measure = measure;
    options.pruneBelow = pruneBelow;
    return options;
}

// What ncdu 1.18 writes for a folder holding a name that is not UTF-8, a
// symbolic link, a file of two links and a sub-folder (ncdu -o).
const std::string kNcdu =
    "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1798934928},\n"
    "[{\"name\":\"/tmp/nc\",\"asize\":4096,\"dsize\":4096,\"dev\":65024},\n"
    "{\"name\":\"bad\xff\\u0001name\"},\n"
    "{\"name\":\"sym\",\"asize\":1,\"notreg\":true},\n"
    "{\"name\":\"a\",\"asize\":3,\"dsize\":4096,\"ino\":10954018,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"d\",\"asize\":4096,\"dsize\":4096},\n"
    "{\"name\":\"b\",\"asize\":3,\"dsize\":4096,\"ino\":10954018,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"e\",\"asize\":4096,\"dsize\":4096},\n"
    "{\"name\":\"big\",\"asize\":5000,\"dsize\":8192}]]]]\n";

TEST(VNTNcduReader, ReadsWhatNcduAndGduWrite)
{
    struct Case {
        const char* what;
        std::string text;
        VNTSizeMeasure measure;
        std::string listing;
    };
    // Totals can be checked by hand. For disk usage the folders /tmp/nc, d and e and the file a
    // give 4 * 4096, and big adds 8192: 24576. For file sizes it is 3 * 4096 + 1 + 3 + 5000 =
    // 17292. The second link, b, adds 0 in both. A folder without "dev" takes its parent's, so b
    // is matched with a under 65024; in the 1.0 case mnt has a device of its own, so inode 5 there
    // is another file and both links count.
    const std::vector<Case> cases = {
        {"ncdu 1.18, disk usage: the second link counts 0, names byte for byte", kNcdu, VNTSizeMeasure::DiskUsage,
         "root \"/tmp/nc\" 4096 disk-usage host=\"\" pruned=0 total=24576\n"
         "file /bad\xff\x01name 0\n"
         "file /sym 0\n"
         "file /a 4096 link=65024:10954018 n=2 inode=4096\n"
         "dir  /d 4096\n"
         "file /d/b 0 link=65024:10954018 n=2 inode=4096\n"
         "dir  /d/e 4096\n"
         "file /d/e/big 8192\n"},
        {"ncdu 1.18, file sizes", kNcdu, VNTSizeMeasure::FileSize,
         "root \"/tmp/nc\" 4096 file-size host=\"\" pruned=0 total=17292\n"
         "file /bad\xff\x01name 0\n"
         "file /sym 1\n"
         "file /a 3 link=65024:10954018 n=2 inode=3\n"
         "dir  /d 4096\n"
         "file /d/b 0 link=65024:10954018 n=2 inode=3\n"
         "dir  /d/e 4096\n"
         "file /d/e/big 5000\n"},
        {"gdu 5.22: folders without sizes, links without nlink or dev, mtime everywhere",
         "[1,2,{\"progname\":\"gdu\",\"progver\":\"5.22.0-1+b1\",\"timestamp\":1798934928},\n"
         "[{\"name\":\"/tmp/nc\",\"mtime\":1798934928},\n"
         "[{\"name\":\"d\",\"mtime\":1798934928},\n"
         "{\"name\":\"b\",\"asize\":3,\"dsize\":4096,\"mtime\":1798934928,\"ino\":10954018,\"hlnkc\":true},\n"
         "{\"name\":\"c\",\"asize\":3,\"dsize\":4096,\"mtime\":1798934928,\"ino\":10954018,\"hlnkc\":true}],\n"
         "{\"name\":\"sym\",\"asize\":1,\"mtime\":1798934928,\"notreg\":true},\n"
         "{\"name\":\"bad\\ufffd\\u0001name\",\"mtime\":1798934928}]]\n",
         VNTSizeMeasure::DiskUsage,
         "root \"/tmp/nc\" 0 disk-usage host=\"\" pruned=0 total=4096\n"
         "dir  /d 0\n"
         "file /d/b 4096 link=0:10954018 n=0 inode=4096\n"
         "file /d/c 0 link=0:10954018 n=0 inode=4096\n"
         "file /sym 0\n"
         "file /bad\xef\xbf\xbd\x01name 0\n"},
        {"format 1.0 and 1.1: hlnkc alone, extended info, excluded and unreadable entries, a device change",
         "[1,0,{\"progname\":\"ncdu\",\"progver\":\"1.12\",\"timestamp\":1}, [{\"name\":\"/\",\"dev\":1},"
         "{\"name\":\"x\",\"asize\":10,\"ino\":5,\"hlnkc\":true,\"uid\":0,\"gid\":0,\"mode\":33188,\"mtime\":7},"
         "[{\"name\":\"mnt\",\"dev\":2,\"read_error\":true}, {\"name\":\"y\",\"asize\":10,\"ino\":5,\"hlnkc\":true}],"
         "{\"name\":\"proc\",\"excluded\":\"kernfs\"},"
         "{\"name\":\"z\",\"asize\":10,\"ino\":5,\"hlnkc\":false}]]",
         VNTSizeMeasure::FileSize,
         "root \"/\" 0 file-size host=\"\" pruned=0 total=30\n"
         "file /x 10 link=1:5 n=0 inode=10\n"
         "dir  /mnt 0 unreadable\n" // read_error: what is in it is not all known
         "file /mnt/y 10 link=2:5 n=0 inode=10\n"
         "file /proc 0\n"
         "file /z 10\n"},
        {"keys it does not know, nested values among them, and values after the root folder",
         "[1,7,{\"progname\":\"x\",\"extra\":{\"a\":[1,{\"b\":null}]}},"
         "[{\"name\":\"/r\",\"future\":[[{}]],\"asize\":1},{\"name\":\"f\",\"asize\":2,\"note\":{\"name\":\"no\"}}],"
         "{\"more\":true},[1,2]]",
         VNTSizeMeasure::FileSize,
         "root \"/r\" 1 file-size host=\"\" pruned=0 total=3\n"
         "file /f 2\n"},
        {"escapes become UTF-8, our own additions read back",
         "[1,2,{\"scan_host\":\"srv1\",\"pruned_below\":1000},"
         "[{\"name\":\"/srv\"},{\"name\":\"caf\\u00e9 \\ud83c\\udfb5 \\\"q\\\" \\\\\",\"asize\":1},"
         "{\"name\":\"12 smaller files\",\"asize\":900,\"smaller_files\":12}]]",
         VNTSizeMeasure::FileSize,
         "root \"/srv\" 0 file-size host=\"srv1\" pruned=1000 total=901\n"
         "file /caf\xc3\xa9 \xf0\x9f\x8e\xb5 \"q\" \\ 1\n"
         "file /12 smaller files 900 gathered=12\n"},
    };
    for (const Case& c : cases) {
        for (const bool compress : {false, true}) {
            std::string error;
            // Nothing tells the reader whether the bytes are compressed; it must find out from the
            // data, and both forms must give the same tree.
            auto root = VNTNcduReader::readBytes(compress ? gzipped(c.text) : c.text, measured(c.measure), &error);
            ASSERT_TRUE(root) << c.what << ": " << error;
            // Comparing one listing checks names, sizes, link identities and the order of entries
            // together.
            EXPECT_EQ(treeListing(*root), c.listing) << c.what << (compress ? " (gzip)" : "");
        }
    }
}

TEST(VNTNcduReader, ReadsConcatenatedGzipMembersAndFiles)
{
    // `cat part1.gz part2.gz` is one gzip file of two members.
    const std::string split = gzipped(kNcdu.substr(0, 100)) + gzipped(kNcdu.substr(100));
    std::string error;
    // The split at byte 100 falls inside the key "dsize" of the root folder's info, so the parser
    // must carry on in the middle of a string when the first gzip member ends and the second
    // begins.
    auto root = VNTNcduReader::readBytes(split, measured(VNTSizeMeasure::DiskUsage), &error);
    ASSERT_TRUE(root) << error;
    // The same total as for the undivided export, so nothing at the seam was lost or read twice.
    EXPECT_EQ(root->valueOfSubitems(), 24576u);

    // A file that cannot be opened gives an empty result and a message with its path, not an
    // exception.
    EXPECT_FALSE(VNTNcduReader::readFile("/nonexistent/export.json", {}, &error));
    EXPECT_NE(error.find("cannot open /nonexistent/export.json"), std::string::npos) << error;
}

TEST(VNTNcduReader, PrunesWhileReading)
{
    // With a limit of 1000, s1, s2 and s3 are gathered into one entry of 10 + 20 + 999 = 1029,
    // placed after the folder's other entries although s1 came first. The total is 5000 + 7000 + 5
    // + 1029 = 13034, as l2 adds nothing. The folder "none" stays, empty and with size 0: pruning
    // gathers files, not folders.
    const std::string text =
        "[1,2,{},[{\"name\":\"/s\"},"
        "{\"name\":\"s1\",\"asize\":10},{\"name\":\"big\",\"asize\":5000},{\"name\":\"s2\",\"asize\":20},"
        "{\"name\":\"l1\",\"asize\":7000,\"ino\":9,\"nlink\":2},"
        "[{\"name\":\"one\"},{\"name\":\"alone\",\"asize\":5},{\"name\":\"l2\",\"asize\":7000,\"ino\":9,\"nlink\":2}],"
        "[{\"name\":\"none\"}],"
        "{\"name\":\"s3\",\"asize\":999}]]";
    std::string error;
    auto root = VNTNcduReader::readBytes(text, measured(VNTSizeMeasure::FileSize, 1000), &error);
    ASSERT_TRUE(root) << error;
    // The second link of the large file keeps its identity and counts 0; the
    // lone small file of "one" keeps its name, after the folder's other entries.
    EXPECT_EQ(treeListing(*root),
              "root \"/s\" 0 file-size host=\"\" pruned=1000 total=13034\n"
              "file /big 5000\n"
              "file /l1 7000 link=0:9 n=2 inode=7000\n"
              "dir  /one 0\n"
              "file /one/l2 0 link=0:9 n=2 inode=7000\n"
              "file /one/alone 5\n"
              "dir  /none 0\n"
              "file /3 smaller files 1029 gathered=3\n");
}

TEST(VNTNcduReader, BrokenFilesSayWhatAndWhere)
{
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string head = "[1,2,{},\n[{\"name\":\"/r\"},\n";
    // The size cases stand on both sides of the limit: 18446744073709551616 is 2^64 and is refused
    // by itself, while 18446744073709551615 is a valid size and fails only once the 1 of the next
    // file is added. The gathered entry is refused because its name says 2 files and its field
    // says 3.
    const std::vector<Case> cases = {
        {"empty", "", "the file is empty"},
        {"not JSON", "hello", "line 1, column 1"},
        {"an archive of ours", "\x89VNTA\r\n\x1a", "not valid JSON"},
        {"a JSON object", "{\"name\":\"/r\"}", "this is not an ncdu export"},
        {"another major version", "[2,0,{},[{\"name\":\"/r\"}]]", "format version 2, not 1"},
        {"a version that is text", "[\"1\",0,{},[{\"name\":\"/r\"}]]", "the export's version number"},
        {"no metadata", "[1,2,[{\"name\":\"/r\"}]]", "expected the metadata object"},
        {"no root", "[1,2,{}]", "holds no root folder"},
        {"a folder without its info", "[1,2,{},[]]", "holds no info object"},
        {"an entry that is a number", head + "7]]", "line 3, column 1 (byte 25): expected an entry"},
        {"a name that is a number", head + "{\"name\":5}]]", "\"name\" is a number, not a text"},
        {"no name", head + "{\"asize\":5}]]", "a file has no \"name\""},
        {"an empty name", head + "{\"name\":\"\"}]]", "\"name\" is empty"},
        {"a name with a slash", head + "{\"name\":\"a/b\"}]]", "\"a/b\" is not a single file name"},
        {"a name \"..\"", head + "{\"name\":\"..\"}]]", "\"..\" is not a single file name"},
        {"a NUL escaped into a name", head + "{\"name\":\"a\\u0000b\"}]]", "holds a NUL byte"},
        {"a lone surrogate", head + "{\"name\":\"\\ud800\"}]]", "surrogate"},
        {"a raw control character", head + "{\"name\":\"a\x01\"}]]", "not valid JSON"},
        {"a size that is text", head + "{\"name\":\"f\",\"asize\":\"5\"}]]", "\"asize\" is a text, not a number"},
        {"a negative size", head + "{\"name\":\"f\",\"asize\":-5}]]", "\"asize\" is -5, a negative number"},
        {"a fraction", head + "{\"name\":\"f\",\"dsize\":1.5}]]", "\"dsize\" is 1.5, not a whole number"},
        {"an exponent", head + "{\"name\":\"f\",\"asize\":1e3}]]", "\"asize\" is 1e3, not a whole number"},
        {"a size past 2^64", head + "{\"name\":\"f\",\"asize\":18446744073709551616}]]",
         "\"asize\" is 18446744073709551616, more than 2^64-1"},
        {"sizes adding up past 2^64", head + "{\"name\":\"f\",\"asize\":18446744073709551615},{\"name\":\"g\",\"asize\":1}]]",
         "add up to more than 2^64-1"},
        {"an inode that is an object", head + "{\"name\":\"f\",\"ino\":{}}]]", "\"ino\" is an object"},
        {"hlnkc that is a number", head + "{\"name\":\"f\",\"hlnkc\":1}]]", "\"hlnkc\" is a number, not true or false"},
        {"a key twice", head + "{\"name\":\"f\",\"asize\":1,\"asize\":2}]]", "\"asize\" appears twice"},
        {"a wrong gathered count", head + "{\"name\":\"2 smaller files\",\"smaller_files\":3}]]", "not named so"},
        {"the place names the folder", head + "[{\"name\":\"sub\"},{\"name\":\"f\",\"asize\":true}]]]",
         "(in folder \"/r/sub\")"},
        {"truncated", kNcdu.substr(0, kNcdu.size() / 2), "the export ends early (the file is truncated)"},
        {"cut inside a string", head + "{\"name\":\"abc", "truncated"},
        {"truncated gzip", gzipped(kNcdu).substr(0, 60), "truncated"},
        {"corrupt gzip", [] { std::string z = gzipped(kNcdu); z[20] ^= 0x55; z[21] ^= 0x55; return z; }(), "gzip"},
        {"trailing text", kNcdu + "x", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Default options suffice, as these faults must be found whichever size is measured.
        auto root = VNTNcduReader::readBytes(c.text, {}, &error);
        EXPECT_FALSE(root) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A line must be given even where the input is empty or the gzip data is damaged, not only
        // for faults in the JSON.
        EXPECT_NE(error.find("line "), std::string::npos) << c.what << ": " << error;
    }
}

TEST(VNTNcduReader, EveryCutOfAnExportIsRefused)
{
    for (const bool compress : {false, true}) {
        // For the gzip form the cuts also fall into the header, the compressed data and the
        // trailer, so a stream without its full ending must be refused even if the JSON was
        // already complete.
        const std::string whole = compress ? gzipped(kNcdu) : kNcdu;
        // The last byte is the final newline, which may go.
        for (std::size_t cut = 0; cut + 1 < whole.size(); ++cut) {
            // Declared inside the loop so that each cut must set its own message; one left from
            // the cut before would hide a silent refusal.
            std::string error;
            EXPECT_FALSE(VNTNcduReader::readBytes(whole.substr(0, cut), {}, &error)) << cut;
            EXPECT_FALSE(error.empty()) << cut;
        }
    }
}

TEST(VNTNcduReader, DeepTreesCostHeapNotStack)
{
    // 10,000 folder levels read; a million opening brackets are refused
    // without running out of stack.
    std::string deep = "[1,2,{},[{\"name\":\"/\"}";
    // Each round opens a folder inside the one before and closes none, so the nesting grows by one
    // level per round.
    for (int i = 0; i < 10000; ++i)
        deep += ",[{\"name\":\"d\"}";
    deep += ",{\"name\":\"f\",\"asize\":1}";
    // 10,001 brackets close the 10,000 folders and the root, and the last one closes the export's
    // outer array.
    deep += std::string(10001, ']') + "]";
    std::string error;
    auto root = VNTNcduReader::readBytes(deep, {}, &error);
    ASSERT_TRUE(root) << error;
    std::size_t depth = 0;
    const VNTFileContainer* level = root.get();
    // Follows the first child down in a loop, so the test itself needs no deep recursion. It ends
    // at the file f, which is not a container; the root is not counted, so depth equals the number
    // of folders added.
    while (!level->subitems().empty() && level->subitems()[0]->isContainer()) {
        level = level->subitems()[0]->asContainer();
        ++depth;
    }
    EXPECT_EQ(depth, 10000u);
    // f is the only entry with a size, so its 1 byte must have been added up through all the
    // levels.
    EXPECT_EQ(root->valueOfSubitems(), 1u);

    // Takes away 5000 closing brackets only, so the fault is noticed at the end of the input with
    // thousands of folders still open, and these have to be released without trouble.
    EXPECT_FALSE(VNTNcduReader::readBytes(deep.substr(0, deep.size() - 5000), {}, &error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    // Only the refusal and a message of some kind are required here, not a particular wording.
    EXPECT_FALSE(VNTNcduReader::readBytes("[1,2,{}," + std::string(1000000, '['), {}, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
