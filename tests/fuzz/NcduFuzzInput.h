// One fuzz input for the ncdu export reader, shared by the libFuzzer target
// and the regression test that replays every kept input. The bytes are read
// as an export (plain, or gzip when they start so) in both measures, with
// and without pruning; an export that reads must write out and read back as
// the same tree, and pruning must keep its total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/VNTArchiveStringSink.h"
#include "scan/VNTNcduReader.h"
#include "scan/VNTNcduWriter.h"
#include "tests/support/std/TreeListing.h"

namespace vantory::fuzz {

inline bool runNcduFuzzInput(const uint8_t* data, std::size_t size, std::string* problem)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const VNTSizeMeasure measure : {VNTSizeMeasure::FileSize, VNTSizeMeasure::DiskUsage}) {
        VNTNcduReader::Options options;
        options.measure = measure;
        std::string error;
        auto root = VNTNcduReader::readBytes(bytes, options, &error);
        if (!root) {
            if (error.empty() || error.find("line ") != 0) {
                *problem = "a refused input gives no place: \"" + error + "\"";
                return false;
            }
            continue;
        }
        VNTArchiveStringSink sink;
        if (!VNTNcduWriter::write(*root, sink, {}, &error)) {
            *problem = "a tree that read does not write: " + error;
            return false;
        }
        auto back = VNTNcduReader::readBytes(sink.bytes(), options, &error);
        if (!back) {
            *problem = "our own export does not read back: " + error;
            return false;
        }
        if (vantory::test::treeListing(*back) != vantory::test::treeListing(*root)) {
            *problem = "the export read back is another tree";
            return false;
        }
        options.pruneBelow = 4096;
        auto pruned = VNTNcduReader::readBytes(bytes, options, &error);
        if (!pruned || pruned->valueOfSubitems() != root->valueOfSubitems()) {
            *problem = "pruning while reading changes the total or fails: " + error;
            return false;
        }
    }
    return true;
}

} // namespace vantory::fuzz
