// Writes the seed inputs of the archive fuzzer: small trees and record lists
// as whole files (mode byte 0) and as bare payloads (mode byte 1).
// Usage: make_corpus FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveStringSink.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTTreeArchive.h"

namespace {

void save(const std::string& folder, const std::string& name, const std::string& file)
{
    // The payload is the file without its header, block framing and end
    // marker; these seeds fit in one block.
    const std::size_t header = VNTArchiveFormat::kHeaderSize + VNTArchiveFormat::kBlockHeaderSize;
    const std::string payload = file.substr(header, file.size() - header - VNTArchiveFormat::kEndMarkerSize);
    std::ofstream(folder + "/" + name + "-file", std::ios::binary) << '\0' << file;
    std::ofstream(folder + "/" + name + "-payload", std::ios::binary) << '\1' << payload;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    auto root = VNTFileContainer::make("/home/user", 0);
    root->appendItem("notes.txt", 1234);
    auto* docs = root->appendContainer("docs", 0);
    docs->appendItem("\xff odd", 5);
    docs->appendContainer("empty", 0);
    root->appendContainer("deep", 0)->appendContainer("deeper", 0)->appendItem("x", 1ull << 40);
    root->setSizeMeasure(VNTSizeMeasure::DiskUsage); // the tree's one key beyond its nodes' own
    VNTArchiveStringSink tree;
    VNTTreeArchive::writeRoot(*root, tree);
    save(folder, "tree", tree.bytes());

    VNTArchiveStringSink empty;
    VNTTreeArchive::writeRoot(*VNTFileContainer::make(), empty);
    save(folder, "empty-tree", empty.bytes());

    // Deep enough to matter for the folder stack, wide enough for several blocks.
    auto chain = VNTFileContainer::make("/chain", 0);
    VNTFileContainer* at = chain.get();
    for (int i = 0; i < 200; ++i)
        at = at->appendContainer("d", 0);
    VNTArchiveStringSink chainBytes;
    VNTTreeArchive::writeRoot(*chain, chainBytes);
    save(folder, "chain", chainBytes.bytes());

    auto wide = VNTFileContainer::make("/wide", 0);
    for (int i = 0; i < 2500; ++i)
        wide->appendItem("a file name of some length " + std::to_string(i), static_cast<uint64_t>(i) * 4099);
    VNTArchiveStringSink wideBytes;
    VNTTreeArchive::writeRoot(*wide, wideBytes);
    std::ofstream(folder + "/wide-file", std::ios::binary) << '\0' << wideBytes.bytes();

    save(folder, "history", VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) {
        a.beginArray({}, 2);
        for (int i = 0; i < 2; ++i) {
            a.beginObject({}, "TALVENHistoryItem");
            a.encodeText("scanPath", "/home/user/Music");
            a.encodeText("scanTotal", "1.50 GB");
            a.encodeText("scanKey", "6F1C8D2E-0B7A-4E0C-9A55-2B7D8F0C1A23");
            a.encodeDate("scanDate", VNTArchiveDate(std::chrono::seconds(1700000000 + i)));
            a.endObject();
        }
        a.endArray();
    }));

    save(folder, "values", VNTKeyedArchiver::archiveRootToBytes([](VNTKeyedArchiver& a) {
        a.beginArray({}, 8);
        a.encodeNull({});
        a.encodeUnsigned({}, ~0ull);
        a.encodeSigned({}, -42);
        a.encodeDouble({}, 2.5);
        a.encodeBytes({}, std::string("\0\1\2", 3));
        const uint64_t shared = a.beginObject({}, "VNTFileItem");
        a.encodeText("itemName", "shared");
        a.endObject();
        a.encodeReference({}, shared);
        a.beginArray({}, 1);
        a.encodeText({}, "nested");
        a.endArray();
        a.endArray();
    }));
    return 0;
}
