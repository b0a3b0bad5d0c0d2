// The reading half of the archive format. A block is checked against its
// running checksum before any of its bytes are parsed, so the parser only
// ever sees bytes that the writer wrote, or a crafted file that also got the
// checksums right; the limits below are for the latter.
#include "scan/VNTArchiveReader.h"

#include <cstring>

namespace F = VNTArchiveFormat;

namespace {

// Turns a byte source into tokens. loadBlock brings one block into block_, checks it and sets the
// window from pos_ to end_; the body readers consume that window and call nextBlock when it runs
// dry, so a value may straddle blocks. The caller reads the header, then a tag and its matching
// body for each value, and calls finish after the root value. Class names, key names and object
// numbers build up in stream order, so even skipped values have to be parsed. The first fault
// sticks and stops all further parsing.
uint32_t loadU32(const unsigned char* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t loadU64(const unsigned char* p)
{
    return uint64_t{loadU32(p)} | uint64_t{loadU32(p + 4)} << 32;
}

int64_t unzigzag(uint64_t v)
{
    // The lowest bit holds the sign: 0, 1, 2, 3 decode to 0, -1, 1, -2. For 3, the shift gives 1
    // and the XOR with -1 flips it to -2.
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

} // namespace

VNTArchiveReader::VNTArchiveReader(VNTArchiveSource& source) : source_(source), fileSize_(source.totalSize())
{
    // With room for the largest allowed block, the resize in loadBlock never reallocates, so pos_
    // and end_ stay valid across it. The empty window set next makes the first read load a block.
    block_.reserve(F::kMaxBlockPayload);
    pos_ = end_ = block_.data();
}

bool VNTArchiveReader::fail(const std::string& message)
{
    // The offset is taken before pos_ moves below, and later calls keep the first message, so
    // callers further out may call fail again without hiding the cause.
    if (!failed_) {
        failed_ = true;
        error_ = "at byte " + std::to_string(offset()) + ": " + message;
    }
    // Nothing more is parsed after a fault.
    pos_ = end_;
    atEndMarker_ = true;
    return false;
}

bool VNTArchiveReader::readFromSource(char* data, std::size_t length)
{
    const std::size_t got = source_.read(data, length);
    fileOffset_ += got;
    if (got == length)
        return true;
    // The bytes that did arrive are counted and the window is emptied, so offset() equals
    // fileOffset_ and the error names the byte where the data stopped.
    blockFileOffset_ = fileOffset_;
    pos_ = end_ = block_.data();
    if (!source_.errorText().empty())
        return fail(source_.errorText());
    return fail("the file ends early (truncated?)");
}

bool VNTArchiveReader::readHeader()
{
    if (fileSize_ == 0)
        return fail("the file is empty");
    // The smallest archive is a 16-byte header and a 16-byte end marker, 32 bytes in all.
    if (fileSize_ < F::kHeaderSize + F::kEndMarkerSize)
        return fail("the file is too short to be an archive");
    unsigned char header[F::kHeaderSize];
    if (!readFromSource(reinterpret_cast<char*>(header), sizeof header))
        return false;
    blockFileOffset_ = fileOffset_;
    if (std::memcmp(header, F::kMagic, sizeof F::kMagic) != 0)
        return fail("not an archive of this format (wrong magic bytes)");
    const uint32_t version = loadU32(header + 8);
    if (version == 0)
        return fail("invalid format version 0");
    if (version > F::kVersion)
        return fail("written in format version " + std::to_string(version) + ", newer than the supported version " +
                    std::to_string(F::kVersion));
    if (loadU32(header + 12) != 0)
        return fail("unknown format flags in the header");
    return true;
}

bool VNTArchiveReader::nextBlock()
{
    if (failed_)
        return false;
    // This runs only when a read needs more bytes, so even a valid end marker is a fault here.
    // After Block::Fault the message is already recorded and only the return value is left to
    // settle.
    if (atEndMarker_ || loadBlock() == Block::End)
        return fail("the data ends in the middle of a value");
    return !failed_;
}

VNTArchiveReader::Block VNTArchiveReader::loadBlock()
{
    blockFileOffset_ = fileOffset_;
    pos_ = end_ = block_.data();
    unsigned char header[F::kBlockHeaderSize];
    if (!readFromSource(reinterpret_cast<char*>(header), sizeof header))
        return Block::Fault;
    const uint32_t length = loadU32(header);
    const uint32_t storedChecksum = loadU32(header + 4);
    // Length 0 stands for the end marker: the 8 bytes already read and an 8-byte total make up its
    // 16 bytes.
    if (length == 0) {
        unsigned char total[8];
        if (!readFromSource(reinterpret_cast<char*>(total), sizeof total))
            return Block::Fault;
        blockFileOffset_ = fileOffset_;
        // The checksum runs on across blocks and covers payload only, so the marker must repeat
        // the value reached after the last block.
        if (storedChecksum != checksum_.value()) {
            fail("the end marker's checksum does not match the data");
            return Block::Fault;
        }
        // Block headers are not counted: payloads of 65536 and 100 bytes need a total of 65636
        // here.
        if (loadU64(total) != payloadLength_) {
            fail("the end marker's length does not match the data");
            return Block::Fault;
        }
        atEndMarker_ = true;
        return Block::End;
    }
    if (length > F::kMaxBlockPayload) {
        fail("block length " + std::to_string(length) + " is over the limit of " +
             std::to_string(F::kMaxBlockPayload));
        return Block::Fault;
    }
    // Checked before the buffer is sized and read, so a truncated file is reported at the block
    // and not after a partial read.
    if (length > fileSize_ - fileOffset_) {
        fail("a block of " + std::to_string(length) + " bytes runs past the end of the file (truncated?)");
        return Block::Fault;
    }
    block_.resize(length);
    // offset() adds the position in block_ to this, so it must be the payload's start: 24 for the
    // first block, after the 16-byte header and the 8-byte block header.
    blockFileOffset_ = fileOffset_;
    if (!readFromSource(block_.data(), length))
        return Block::Fault;
    checksum_.update(block_.data(), length);
    payloadLength_ += length;
    // The window is still empty here and opens only after the checksum matches, so no unchecked
    // byte can reach the parser.
    if (checksum_.value() != storedChecksum) {
        fail("checksum mismatch in the block starting here (the file is corrupt)");
        return Block::Fault;
    }
    pos_ = block_.data();
    end_ = pos_ + length;
    return Block::Data;
}

// Each byte carries 7 bits, lowest first, and its top bit says that more follow: AC 02 gives 0x2C
// + (2 << 7) = 300. A 64-bit number takes at most 10 bytes, so with 10 in the window no byte needs
// a block check.
bool VNTArchiveReader::readVarint(uint64_t& value)
{
    // Fast path: the whole number lies in this block.
    if (end_ - pos_ >= 10) {
        uint64_t result = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            const auto b = static_cast<uint8_t>(*pos_++);
            // Nine bytes supply 63 bits, so the tenth may add only bit 63. A larger value, or a
            // continuation bit, would overflow.
            if (shift == 63 && b > 1)
                return fail("a number does not fit in 64 bits");
            result |= uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) {
                value = result;
                return true;
            }
        }
        return fail("a number does not fit in 64 bits");
    }
    // Near the end of a block the number may continue in the next one, so readByte checks the
    // window for each byte.
    uint64_t result = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        uint8_t b;
        if (!readByte(b))
            return false;
        if (shift == 63 && b > 1)
            return fail("a number does not fit in 64 bits");
        result |= uint64_t{b & 0x7fu} << shift;
        if (!(b & 0x80)) {
            value = result;
            return true;
        }
    }
    return fail("a number does not fit in 64 bits");
}

bool VNTArchiveReader::readRaw(char* data, std::size_t length)
{
    // Copies whatever part the window holds and loads blocks for the rest. A length of 0 succeeds
    // without loading anything.
    while (length > 0) {
        if (pos_ == end_ && !nextBlock())
            return false;
        const std::size_t n = std::min(length, static_cast<std::size_t>(end_ - pos_));
        std::memcpy(data, pos_, n);
        pos_ += n;
        data += n;
        length -= n;
    }
    return true;
}

bool VNTArchiveReader::skipRaw(uint64_t length)
{
    while (length > 0) {
        // Skipped blocks still go through loadBlock, so their bytes count towards the running
        // checksum and the total length.
        if (pos_ == end_ && !nextBlock())
            return false;
        const uint64_t n = std::min(length, static_cast<uint64_t>(end_ - pos_));
        pos_ += n;
        length -= n;
    }
    return true;
}

bool VNTArchiveReader::readTag(Tag& tag)
{
    uint8_t b;
    if (!readByte(b))
        return false;
    // skipValue's switch has no default case and relies on this check. Stepping back one byte
    // makes the error point at the tag itself.
    if (b > F::kLastTag) {
        --pos_;
        return fail("unknown value type " + std::to_string(b));
    }
    tag = static_cast<Tag>(b);
    return true;
}

bool VNTArchiveReader::readUnsignedBody(uint64_t& value)
{
    return readVarint(value);
}

bool VNTArchiveReader::readSignedBody(int64_t& value)
{
    uint64_t raw;
    if (!readVarint(raw))
        return false;
    value = unzigzag(raw);
    return true;
}

bool VNTArchiveReader::readDoubleBody(double& value)
{
    unsigned char raw[8];
    if (!readRaw(reinterpret_cast<char*>(raw), sizeof raw))
        return false;
    const uint64_t bits = loadU64(raw);
    // Copies the bit pattern unchanged, without converting the integer's value.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool VNTArchiveReader::readDateBody(VNTArchiveDate& value)
{
    int64_t ns;
    if (!readSignedBody(ns))
        return false;
    value = VNTArchiveDate(std::chrono::nanoseconds(ns));
    return true;
}

bool VNTArchiveReader::readStringBody(std::string_view& value, std::string& scratch)
{
    uint64_t length;
    if (!readVarint(length))
        return false;
    if (length > F::kMaxStringLength)
        return fail("a string of " + std::to_string(length) + " bytes is over the format's limit");
    // bytesLeft() also counts block headers and the end marker, so it may let a slightly long
    // length through, but it bounds the resize below. Such a length then fails in readRaw.
    if (length > bytesLeft())
        return fail("a string of " + std::to_string(length) + " bytes runs past the end of the file");
    // A string that lies wholly in the window is returned without a copy. Loading the next block
    // overwrites it, hence the view's short life.
    if (static_cast<uint64_t>(end_ - pos_) >= length) {
        value = std::string_view(pos_, length);
        pos_ += length;
        return true;
    }
    scratch.resize(length);
    if (!readRaw(scratch.data(), length))
        return false;
    value = scratch;
    return true;
}

bool VNTArchiveReader::readStringBody(std::string& value)
{
    std::string_view view;
    if (!readStringBody(view, value))
        return false;
    // `value` served as the scratch buffer, so a string that crossed blocks is already in place.
    // Otherwise the view points into block_ and has to be copied.
    if (view.data() != value.data())
        value.assign(view);
    return true;
}

bool VNTArchiveReader::readArrayCount(uint64_t& count)
{
    if (!readVarint(count))
        return false;
    // Every element takes at least one byte.
    if (count > bytesLeft())
        return fail("an array of " + std::to_string(count) + " elements cannot fit in the rest of the file");
    return true;
}

bool VNTArchiveReader::readName(std::vector<std::string>& names, const char* what)
{
    uint64_t length;
    if (!readVarint(length))
        return false;
    // Checked before the string is allocated. A name joins the table only once it is complete, and
    // its position there is its number.
    if (length == 0 || length > F::kMaxNameLength)
        return fail(std::string("a ") + what + " name of " + std::to_string(length) + " bytes (1 to 255 allowed)");
    std::string name(length, '\0');
    if (!readRaw(name.data(), length))
        return false;
    names.push_back(std::move(name));
    return true;
}

bool VNTArchiveReader::readObjectClass(uint32_t& classIndex, uint64_t& objectNumber)
{
    uint64_t index;
    if (!readVarint(index))
        return false;
    if (index > classNames_.size())
        return fail("class number " + std::to_string(index) + " is not defined");
    // A number equal to the table size introduces a new class, with its name following inline. The
    // first object has 0 and a name; later ones of that class have just 0, and the next new class
    // has 1 and a name.
    if (index == classNames_.size()) {
        if (classNames_.size() >= F::kMaxClassNames)
            return fail("too many class names");
        if (!readName(classNames_, "class"))
            return false;
    }
    classIndex = static_cast<uint32_t>(index);
    // The number is given before the object's keys are read, so values inside an object may refer
    // to that object.
    objectNumber = ++objectCount_;
    return true;
}

bool VNTArchiveReader::readReferenceBody(uint64_t& objectNumber)
{
    if (!readVarint(objectNumber))
        return false;
    if (objectNumber == 0 || objectNumber > objectCount_)
        return fail("a reference to object " + std::to_string(objectNumber) + ", which is not defined before it");
    return true;
}

bool VNTArchiveReader::readKey(uint32_t& keyIndex, bool& atEnd)
{
    uint64_t raw;
    if (!readVarint(raw))
        return false;
    // 0 ends the object, so key numbers are stored one higher: 1 means key 0, and 3 means key 2.
    atEnd = raw == 0;
    if (atEnd)
        return true;
    const uint64_t index = raw - 1;
    if (index > keyNames_.size())
        return fail("key number " + std::to_string(index) + " is not defined");
    if (index == keyNames_.size()) {
        if (keyNames_.size() >= F::kMaxKeyNames)
            return fail("too many key names");
        if (!readName(keyNames_, "key"))
            return false;
    }
    keyIndex = static_cast<uint32_t>(index);
    return true;
}

bool VNTArchiveReader::skipValue(Tag tag)
{
    // Open arrays hold their remaining element count; open objects kObject.
    constexpr uint64_t kObject = ~uint64_t{0};
    // An explicit stack replaces recursion, so deeply nested input cannot exhaust the call stack.
    std::vector<uint64_t> open;
    for (;;) {
        uint64_t number;
        switch (tag) {
        case Tag::Null:
            break;
        case Tag::Unsigned:
        case Tag::Signed:
        case Tag::Date:
            if (!readVarint(number))
                return false;
            break;
        case Tag::Double:
            if (!skipRaw(8))
                return false;
            break;
        case Tag::Text:
        case Tag::Bytes:
            if (!readVarint(number))
                return false;
            if (number > bytesLeft())
                return fail("a string of " + std::to_string(number) + " bytes runs past the end of the file");
            if (!skipRaw(number))
                return false;
            break;
        case Tag::Array:
            if (!readArrayCount(number))
                return false;
            open.push_back(number);
            break;
        case Tag::Object: {
            uint32_t classIndex;
            // The class name and object number are recorded although the value is dropped; without
            // that, later class numbers and references would point at the wrong entries.
            if (!readObjectClass(classIndex, number))
                return false;
            open.push_back(kObject);
            break;
        }
        case Tag::Reference:
            if (!readReferenceBody(number))
                return false;
            break;
        }
        // Closes finished containers until one needs another value. For an array holding a null
        // and an empty array, the count goes 2, 1, 0 as the elements start; then the inner 0 and
        // the outer 0 are popped and the skip is done.
        for (;;) {
            if (open.empty())
                return true;
            if (open.back() == kObject) {
                uint32_t key;
                bool atEnd;
                if (!readKey(key, atEnd))
                    return false;
                if (atEnd) {
                    open.pop_back();
                    continue;
                }
            } else if (open.back() == 0) {
                open.pop_back();
                continue;
            } else {
                --open.back();
            }
            if (!readTag(tag))
                return false;
            break;
        }
    }
}

bool VNTArchiveReader::finish()
{
    if (failed_)
        return false;
    if (pos_ != end_)
        return fail("unexpected data after the root value");
    // The root value may end exactly at a block's end with the marker still unread, so it is
    // loaded and checked here.
    if (!atEndMarker_) {
        const Block next = loadBlock();
        if (next == Block::Fault)
            return false;
        if (next == Block::Data)
            return fail("unexpected data after the root value");
    }
    char extra;
    // Asks the source directly, past the block layer, since nothing may follow the marker.
    if (source_.read(&extra, 1) != 0)
        return fail("unexpected bytes after the end marker");
    return true;
}
