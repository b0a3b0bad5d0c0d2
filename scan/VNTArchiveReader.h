// Reads the keyed archive format token by token, streaming, from a source:
// the header, then checksummed blocks of at most 64 KiB, then the end marker.
// It checks everything the format promises and stops at the first fault with
// an error saying at which byte of the file it is. One thread at a time.
//
// Every length and count is checked against the bytes left in the file, so
// nothing read here can make the caller allocate more than the file justifies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTArchiveChecksum.h"
#include "scan/VNTArchiveDate.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveSource.h"

class VNTArchiveReader {
public:
    using Tag = VNTArchiveFormat::Tag;

    explicit VNTArchiveReader(VNTArchiveSource& source);
    VNTArchiveReader(const VNTArchiveReader&) = delete;
    VNTArchiveReader& operator=(const VNTArchiveReader&) = delete;

    // Magic, version and flags; call first.
    bool readHeader();

    // The tag of the next value, then the body that goes with it.
    bool readTag(Tag& tag);
    bool readUnsignedBody(uint64_t& value);
    bool readSignedBody(int64_t& value);
    bool readDoubleBody(double& value);
    bool readDateBody(VNTArchiveDate& value);
    // Text or Bytes. The view points into the reader's block or into
    // `scratch` and stays valid until the next read.
    bool readStringBody(std::string_view& value, std::string& scratch);
    bool readStringBody(std::string& value);
    bool readArrayCount(uint64_t& count);
    // The object's class, and the number it gets (from 1, in order).
    bool readObjectClass(uint32_t& classIndex, uint64_t& objectNumber);
    // The number of an object begun earlier; a forward reference is a fault.
    bool readReferenceBody(uint64_t& objectNumber);
    // The next key of the object being read, or atEnd at its end.
    bool readKey(uint32_t& keyIndex, bool& atEnd);
    // Skips the rest of a value whose tag was read, without recursion.
    bool skipValue(Tag tag);

    // After the root value: the end marker, the total length, and nothing after it.
    bool finish();

    const std::string& className(uint32_t index) const { return classNames_[index]; }
    const std::string& keyName(uint32_t index) const { return keyNames_[index]; }
    std::size_t classNameCount() const { return classNames_.size(); }
    std::size_t keyNameCount() const { return keyNames_.size(); }
    uint64_t objectCount() const { return objectCount_; }

    // An upper bound on the payload bytes still to come.
    uint64_t bytesLeft() const { return static_cast<uint64_t>(end_ - pos_) + (fileSize_ - fileOffset_); }
    // File offset of the next unread byte.
    uint64_t offset() const { return blockFileOffset_ + static_cast<uint64_t>(pos_ - block_.data()); }

    // Records the first fault, "at byte N: message"; always returns false.
    bool fail(const std::string& message);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    bool readByte(uint8_t& b)
    {
        if (pos_ == end_ && !nextBlock())
            return false;
        b = static_cast<uint8_t>(*pos_++);
        return true;
    }
    bool readVarint(uint64_t& value);
    bool readRaw(char* data, std::size_t length);
    bool skipRaw(uint64_t length);
    bool readName(std::vector<std::string>& names, const char* what);
    enum class Block { Data, End, Fault };
    // Loads the next block when the parser needs more bytes.
    bool nextBlock();
    Block loadBlock();
    bool readFromSource(char* data, std::size_t length);

    VNTArchiveSource& source_;
    std::vector<char> block_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    uint64_t fileSize_ = 0;
    uint64_t fileOffset_ = 0;       // raw bytes taken from the source
    uint64_t blockFileOffset_ = 0;  // file offset of the block's first payload byte
    uint64_t payloadLength_ = 0;
    VNTArchiveChecksum checksum_;
    std::vector<std::string> classNames_;
    std::vector<std::string> keyNames_;
    uint64_t objectCount_ = 0;
    bool atEndMarker_ = false;
    bool failed_ = false;
    std::string error_;
};
