// The byte-level constants of the keyed archive format: magic, version, value
// tags and the limits a reader enforces. docs/archive-format.md describes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VNTArchiveFormat {

// "\x89VNTA\r\n\x1a": a non-ASCII first byte and a CR LF pair catch text-mode
// transfers, like PNG's signature.
inline constexpr unsigned char kMagic[8] = {0x89, 'V', 'N', 'T', 'A', '\r', '\n', 0x1a};
// 2: scan trees may carry scanHost, prunedBelow, hardLink and smallerFiles,
// unreadableFolders on the root and unreadable on folders; version 1 files
// read as before.
// 3: folders may carry folderIdentity; versions 1 and 2 read as before.
inline constexpr uint32_t kVersion = 3;
inline constexpr std::size_t kHeaderSize = 16;      // magic, version u32, flags u32
inline constexpr std::size_t kBlockHeaderSize = 8;  // payload length u32, running CRC-32C u32
inline constexpr std::size_t kEndMarkerSize = 16;   // length 0, final CRC u32, payload length u64
inline constexpr std::size_t kMaxBlockPayload = 64 * 1024;

// The one-byte tag in front of every value.
enum class Tag : uint8_t {
    Null = 0,
    Unsigned = 1,   // LEB128 varint
    Signed = 2,     // zigzag LEB128 varint
    Double = 3,     // 8 bytes, IEEE 754, little-endian
    Date = 4,       // zigzag varint: nanoseconds since 1970-01-01 00:00:00 UTC
    Text = 5,       // varint length, bytes (UTF-8 by convention, not checked)
    Bytes = 6,      // varint length, bytes
    Array = 7,      // varint count, that many values
    Object = 8,     // class reference, then (key reference, value) pairs, then key reference 0
    Reference = 9,  // varint number of an object begun earlier
};
inline constexpr uint8_t kLastTag = 9;

// Limits every reader checks; a writer refuses to produce more.
inline constexpr std::size_t kMaxNameLength = 255;           // class and key names
inline constexpr uint32_t kMaxClassNames = 1u << 16;
inline constexpr uint32_t kMaxKeyNames = 1u << 16;
inline constexpr uint64_t kMaxStringLength = 1ull << 30;     // one text or byte string
inline constexpr std::size_t kMaxGeneralNesting = 256;       // objects and arrays, general reader

} // namespace VNTArchiveFormat
