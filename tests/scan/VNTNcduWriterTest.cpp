// Scan trees written as ncdu's JSON export and read back: exact names,
// sizes, hard links, gathered entries, host and pruning; plain and gzip; and
// the stored archive keeping the same facts.
#include <gtest/gtest.h>

#include <string>

#include "scan/VNTArchiveMemorySource.h"
#include "scan/VNTArchiveStringSink.h"
#include "scan/VNTNcduReader.h"
#include "scan/VNTNcduWriter.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/TreeListing.h"

namespace {

using vantory::test::TemporaryFolder;
using vantory::test::treeListing;

// Sends one awkward scan tree through the ncdu export, plain and gzip, and through the stored
// archive, and compares what comes back with the original by treeListing. linkedTree supplies the
// tree and exportText the bytes, with program version and timestamp pinned so that two exports can
// be compared byte for byte. One test spells out the expected text by hand instead, so a mistake
// that writer and reader share cannot cancel itself out.
std::shared_ptr<VNTFileContainer> linkedTree(VNTSizeMeasure measure)
{
    auto root = VNTFileContainer::make("/srv/data \"x\"", 4096);
    root->setSizeMeasure(measure);
    root->setScanHost("fileserver-1");
    root->setPrunedBelow(1000);
    VNTFileItem* first = root->appendItem("first link", 8192);
    // The link count is 3 though the tree holds two of the links, as when another name lies
    // outside the scanned folder.
    first->setFileIdentity({2049, 77, 3, 8192});
    // Quote, backslash and control characters need JSON escapes; 0xff and 0xfe never occur in
    // UTF-8, and 0xc3 lacks its continuation byte.
    VNTFileContainer* odd = root->appendContainer("q\"\\ \x01\x1f\x7f \xff\xfe\xc3(", 4096);
    VNTFileItem* second = odd->appendItem("second link", 0);
    // This link counts 0 in the tree, while its identity still carries the full 8192.
    second->setFileIdentity({2049, 77, 3, 8192});
    odd->appendGathered(12, 9000);
    odd->appendItem("caf\xc3\xa9 \xe6\x97\xa5", 1);
    odd->appendItem("empty", 0);
    odd->appendContainer("empty folder", 0);
    odd->appendContainer("unreadable folder", 4096)->markUnreadable(); // ncdu's read_error
    VNTFileItem* other = root->appendItem("other device", 10);
    // Inode 77 again but on device 9: inode numbers are unique only within a device, so this is no
    // third link of the pair.
    other->setFileIdentity({9, 77, 2, 10});
    return root;
}

std::string exportText(const VNTFileContainer& root, bool gzip = false)
{
    VNTArchiveStringSink sink;
    VNTNcduWriter::Options options;
    options.programVersion = "9.9";
    options.timestamp = 1700000000;
    options.gzip = gzip;
    std::string error;
    EXPECT_TRUE(VNTNcduWriter::write(root, sink, options, &error)) << error;
    return sink.bytes();
}

TEST(VNTNcduWriter, RoundTripsExactly)
{
    for (const VNTSizeMeasure measure : {VNTSizeMeasure::FileSize, VNTSizeMeasure::DiskUsage}) {
        auto tree = linkedTree(measure);
        for (const bool gzip : {false, true}) {
            const std::string text = exportText(*tree, gzip);
            VNTNcduReader::Options options;
            options.measure = measure;
            std::string error;
            // Nothing in the options says whether the bytes are gzip; the reader has to find out
            // itself.
            auto back = VNTNcduReader::readBytes(text, options, &error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(treeListing(*back), treeListing(*tree)) << (gzip ? "gzip" : "plain");
            // And once more: the export of what was read is the same bytes.
            EXPECT_EQ(exportText(*back, gzip), text);
        }
    }
}

TEST(VNTNcduWriter, WritesNcdusLayout)
{
    auto root = VNTFileContainer::make("/r", 0);
    root->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    root->appendItem("a", 4096)->setFileIdentity({5, 6, 2, 4096});
    root->appendContainer("d", 4096)->appendItem("b", 0)->setFileIdentity({5, 6, 2, 4096});
    // The root's size 0 gives no dsize, while "b", also 0 in the tree, is written with the 4096 of
    // its identity. The three closing brackets end "d", the root and the whole export.
    EXPECT_EQ(exportText(*root), "[1,2,{\"progname\":\"vantory-scan\",\"progver\":\"9.9\",\"timestamp\":1700000000},\n"
                                 "[{\"name\":\"/r\"},\n"
                                 "{\"name\":\"a\",\"dsize\":4096,\"dev\":5,\"ino\":6,\"hlnkc\":true,\"nlink\":2},\n"
                                 "[{\"name\":\"d\",\"dsize\":4096},\n"
                                 "{\"name\":\"b\",\"dsize\":4096,\"dev\":5,\"ino\":6,\"hlnkc\":true,\"nlink\":2}]]]\n");
}

TEST(VNTNcduWriter, WritesFilesAndRefusesWhatCannotBeWritten)
{
    TemporaryFolder folder;
    auto tree = linkedTree(VNTSizeMeasure::FileSize);
    std::string error;
    VNTNcduWriter::Options gzip;
    gzip.gzip = true;
    ASSERT_TRUE(VNTNcduWriter::writeFile(*tree, folder.file("out.json.gz"), gzip, &error)) << error;
    auto back = VNTNcduReader::readFile(folder.file("out.json.gz"), {}, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(treeListing(*back), treeListing(*tree));

    EXPECT_FALSE(VNTNcduWriter::writeFile(*tree, folder.file("no/such/folder/out.json"), {}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(VNTTreeArchive, KeepsHostPruningAndHardLinks)
{
    auto tree = linkedTree(VNTSizeMeasure::DiskUsage);
    VNTArchiveStringSink sink;
    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRoot(*tree, sink, &error)) << error;
    VNTArchiveMemorySource source(sink.bytes());
    // No measure is passed here, unlike with the ncdu reader.
    auto back = VNTTreeArchive::readRoot(source, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(treeListing(*back), treeListing(*tree));
}

} // namespace
