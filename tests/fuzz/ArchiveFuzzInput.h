// One fuzz input for the archive readers, shared by the libFuzzer target and
// the regression test that replays every kept input.
//
// The first byte picks the mode: odd means "the rest is a payload", framed
// here with correct checksums so that mutations reach the parser; even means
// "the rest is a whole file". Both the tree reader and the general reader get
// the bytes; a tree that reads must write and read back the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTArchiveMemorySource.h"
#include "scan/VNTArchiveStringSink.h"
#include "scan/VNTKeyedUnarchiver.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/ArchivePayloadBuilder.h"

namespace vantory::fuzz {

inline bool sameTree(const VNTFileContainer& a, const VNTFileContainer& b)
{
    std::vector<std::pair<const VNTFileContainer*, const VNTFileContainer*>> todo = {{&a, &b}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x->itemName() != y->itemName() || x->itemSize() != y->itemSize() ||
            x->subitems().size() != y->subitems().size())
            return false;
        for (std::size_t i = 0; i < x->subitems().size(); ++i) {
            const VNTFileItem* cx = x->subitems()[i];
            const VNTFileItem* cy = y->subitems()[i];
            if (cx->isContainer() != cy->isContainer() || cx->itemName() != cy->itemName() ||
                cx->itemSize() != cy->itemSize())
                return false;
            if (cx->isContainer()) {
                if (cy->asContainer()->parentContainer() != y)
                    return false;
                todo.emplace_back(cx->asContainer(), cy->asContainer());
            }
        }
    }
    return true;
}

// Returns false, with `problem` set, when an input breaks an invariant; a
// crash, a sanitizer report or a hang is a failure of its own.
inline bool runArchiveFuzzInput(const uint8_t* data, std::size_t size, std::string* problem)
{
    if (size == 0)
        return true;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes = (data[0] & 1) ? test::ArchivePayloadBuilder::frame(rest) : std::string(rest);

    std::string error;
    VNTArchiveMemorySource source(bytes);
    auto tree = VNTTreeArchive::readRoot(source, &error);
    if (!tree && error.empty()) {
        *problem = "the tree reader failed without saying why";
        return false;
    }
    if (tree) {
        if (tree->parentContainer() != nullptr) {
            *problem = "a read root has a parent";
            return false;
        }
        (void)tree->valueOfSubitems();
        VNTArchiveStringSink sink;
        if (!VNTTreeArchive::writeRoot(*tree, sink, &error)) {
            *problem = "a tree that was read cannot be written: " + error;
            return false;
        }
        VNTArchiveMemorySource again(sink.bytes());
        auto reread = VNTTreeArchive::readRoot(again, &error);
        if (!reread || !sameTree(*tree, *reread)) {
            *problem = "a tree does not read back the same after writing: " + error;
            return false;
        }
    }

    // The general reader, with decoders shaped like the history's records.
    VNTKeyedUnarchiver unarchiver;
    unarchiver.registerClass("TALVENHistoryItem", [](VNTKeyedUnarchiver& c) {
        auto fields = std::make_shared<std::vector<std::string>>();
        for (const char* key : {"scanPath", "scanTotal", "scanKey"})
            fields->push_back(c.decodeText(key).value_or(""));
        (void)c.decodeDate("scanDate");
        return fields;
    });
    unarchiver.registerClass("VNTFileItem", [](VNTKeyedUnarchiver& c) {
        return std::make_shared<std::string>(c.decodeText("itemName").value_or(""));
    });
    unarchiver.registerClass("VNTFileContainer", [](VNTKeyedUnarchiver& c) {
        auto list = std::make_shared<std::size_t>(c.decodeArray("subitems") ? c.decodeArray("subitems")->size() : 0);
        (void)c.decodeUnsigned("itemSize");
        return list;
    });
    error.clear();
    auto root = unarchiver.decodeRootFromBytes(bytes, &error);
    if (!root && error.empty()) {
        *problem = "the general reader failed without saying why";
        return false;
    }
    return true;
}

} // namespace vantory::fuzz
