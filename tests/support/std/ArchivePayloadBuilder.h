// Builds archive payloads byte by byte and frames them into a complete file
// with correct checksums, so tests and fuzzers can reach the parser with
// bytes that no writer would produce.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/VNTArchiveChecksum.h"
#include "scan/VNTArchiveFormat.h"

namespace vantory::test {

class ArchivePayloadBuilder {
public:
    using Tag = VNTArchiveFormat::Tag;

    ArchivePayloadBuilder& byte(uint8_t b)
    {
        bytes_.push_back(static_cast<char>(b));
        return *this;
    }
    ArchivePayloadBuilder& tag(Tag t) { return byte(static_cast<uint8_t>(t)); }
    ArchivePayloadBuilder& varint(uint64_t v)
    {
        while (v >= 0x80) {
            byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        return byte(static_cast<uint8_t>(v));
    }
    ArchivePayloadBuilder& raw(std::string_view s)
    {
        bytes_.append(s);
        return *this;
    }
    ArchivePayloadBuilder& string(std::string_view s) { return varint(s.size()).raw(s); }
    // An object's class reference: defines the class when `index` is the next free number.
    ArchivePayloadBuilder& newClass(uint64_t index, std::string_view name) { return varint(index).string(name); }
    ArchivePayloadBuilder& newKey(uint64_t index, std::string_view name) { return varint(index + 1).string(name); }
    ArchivePayloadBuilder& key(uint64_t index) { return varint(index + 1); }
    ArchivePayloadBuilder& endObject() { return byte(0); }

    const std::string& payload() const { return bytes_; }
    std::string file(uint32_t version = VNTArchiveFormat::kVersion) const { return frame(bytes_, version); }

    // Header, blocks of at most the format's block size with the running
    // checksum, and the end marker.
    static std::string frame(std::string_view payload, uint32_t version = VNTArchiveFormat::kVersion)
    {
        std::string out(reinterpret_cast<const char*>(VNTArchiveFormat::kMagic), sizeof VNTArchiveFormat::kMagic);
        putU32(out, version);
        putU32(out, 0);
        VNTArchiveChecksum sum;
        for (std::size_t at = 0; at < payload.size(); at += VNTArchiveFormat::kMaxBlockPayload) {
            const std::string_view block = payload.substr(at, VNTArchiveFormat::kMaxBlockPayload);
            sum.update(block.data(), block.size());
            putU32(out, static_cast<uint32_t>(block.size()));
            putU32(out, sum.value());
            out.append(block);
        }
        putU32(out, 0);
        putU32(out, sum.value());
        putU32(out, static_cast<uint32_t>(payload.size()));
        putU32(out, static_cast<uint32_t>(uint64_t{payload.size()} >> 32));
        return out;
    }

private:
    static void putU32(std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }

    std::string bytes_;
};

} // namespace vantory::test
