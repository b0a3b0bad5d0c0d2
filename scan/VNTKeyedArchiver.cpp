// The writing half of the archive format: payload bytes are collected in a
// block of at most 64 KiB, and each full block goes to the sink behind its
// length and the running CRC-32C of the payload so far.
#include "scan/VNTKeyedArchiver.h"

#include <cstring>

#include "scan/VNTArchiveFileWriter.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveStringSink.h"

namespace F = VNTArchiveFormat;

namespace {

// Turns a sequence of encode calls into the archive's byte stream. Each value first passes
// beginValue(), which checks its place against the open frames and writes the key inside an
// object; a tag byte and the value's own bytes follow. They collect in block_, which flushBlock()
// hands to the sink when more bytes arrive than fit. The first failure is kept and stops further
// output, so callers may go on encoding and check only finish(), which must be called to send the
// last block and the end marker.
void appendU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void appendU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Folds the sign into the lowest bit so that small negative numbers also make short varints: 0,
// -1, 1, -2 become 0, 1, 2, 3. The signed shift yields all ones for a negative value and zero
// otherwise.
uint64_t zigzag(int64_t v)
{
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

} // namespace

VNTKeyedArchiver::VNTKeyedArchiver(VNTArchiveSink& sink) : sink_(sink)
{
    // The reserved capacity serves as the block limit: putByte() and putRaw() flush when the size
    // reaches it, and clear() keeps it, so the buffer does not reallocate. The sink is held by
    // reference and must outlive the archiver.
    block_.reserve(F::kMaxBlockPayload);
    writeHeader();
}

void VNTKeyedArchiver::failWithError(std::string message)
{
    // Later errors are often consequences of the first, so only the first message is kept.
    if (!failed_)
        error_ = std::move(message);
    failed_ = true;
}

void VNTKeyedArchiver::writeHeader()
{
    std::string header(reinterpret_cast<const char*>(F::kMagic), sizeof F::kMagic);
    appendU32(header, F::kVersion);
    appendU32(header, 0);
    // The header goes straight to the sink, so neither the checksum nor payloadLength_ covers it.
    // A failure here shows up through failed() or finish(), as the constructor returns nothing.
    if (!sink_.write(header.data(), header.size()))
        failWithError("cannot write the archive: " + sink_.errorText());
}

void VNTKeyedArchiver::flushBlock()
{
    if (block_.empty())
        return;
    // The checksum is not restarted between blocks: the value in a block's header covers the
    // payload from the start of the archive through this block, so it must be updated before the
    // header is built.
    checksum_.update(block_.data(), block_.size());
    payloadLength_ += block_.size();
    std::string header;
    appendU32(header, static_cast<uint32_t>(block_.size()));
    appendU32(header, checksum_.value());
    if (!failed_ && (!sink_.write(header.data(), header.size()) || !sink_.write(block_.data(), block_.size())))
        failWithError("cannot write the archive: " + sink_.errorText());
    block_.clear();
}

// Writes seven bits per byte, lowest first, with the top bit set on all but the last byte. 300
// becomes 0xAC 0x02, and values below 128 take one byte.
void VNTKeyedArchiver::putVarint(uint64_t v)
{
    while (v >= 0x80) {
        putByte(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    putByte(static_cast<uint8_t>(v));
}

// Splits data across blocks where needed: with room for 6 bytes and 10 to write, 6 fill the block,
// the next round flushes it, and 4 start the new one. A block that is exactly full waits for the
// next byte or finish().
void VNTKeyedArchiver::putRaw(const char* data, std::size_t length)
{
    while (length > 0) {
        if (block_.size() == block_.capacity())
            flushBlock();
        const std::size_t n = std::min(length, block_.capacity() - block_.size());
        block_.insert(block_.end(), data, data + n);
        data += n;
        length -= n;
    }
}

void VNTKeyedArchiver::putString(std::string_view s)
{
    putVarint(s.size());
    putRaw(s.data(), s.size());
}

// Returns the name's position in the list, appending a copy if it is not there. The limit applies
// only to new names; the 0 returned on that failure is harmless because no further block reaches
// the sink.
uint32_t VNTKeyedArchiver::internName(std::vector<std::string>& names, std::string_view name, uint32_t limit,
                                      bool& isNew)
{
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (names[i].size() == name.size() && std::memcmp(names[i].data(), name.data(), name.size()) == 0) {
            isNew = false;
            return i;
        }
    }
    isNew = true;
    if (names.size() >= limit) {
        failWithError("too many distinct class or key names");
        return 0;
    }
    names.emplace_back(name);
    return static_cast<uint32_t>(names.size() - 1);
}

void VNTKeyedArchiver::writeKey(std::string_view key)
{
    bool isNew = false;
    const uint32_t index = internName(keyNames_, key, F::kMaxKeyNames, isNew);
    // The index is shifted by one because a 0 in the key's place ends the object. The first key
    // "size" is written as 1, 4 and its four letters; later uses write just the 1.
    putVarint(uint64_t{index} + 1);
    if (isNew)
        putString(key);
}

// Checks that a value may stand here and writes its key when inside an object.
bool VNTKeyedArchiver::beginValue(std::string_view key)
{
    if (failed_)
        return false;
    if (finished_) {
        failWithError("a value was written after the archive was finished");
        return false;
    }
    // No open frame means the root's place, both before the root is written and after it has been
    // closed; rootWritten_ tells the two apart.
    if (frames_.empty()) {
        if (rootWritten_) {
            failWithError("an archive holds one root value; a second one was written");
            return false;
        }
        if (!key.empty()) {
            failWithError("the root value takes the empty key, not \"" + std::string(key) + "\"");
            return false;
        }
        rootWritten_ = true;
        return true;
    }
    Frame& frame = frames_.back();
    if (frame.isArray) {
        if (!key.empty()) {
            failWithError("an array element takes the empty key, not \"" + std::string(key) + "\"");
            return false;
        }
        if (frame.remaining == 0) {
            failWithError("more array elements were written than announced");
            return false;
        }
        // Counted when an element begins, so a nested array or object uses up one element however
        // much it holds.
        --frame.remaining;
        return true;
    }
    if (key.empty() || key.size() > F::kMaxNameLength) {
        failWithError("a value inside an object needs a key of 1 to 255 bytes");
        return false;
    }
    writeKey(key);
    return true;
}

void VNTKeyedArchiver::encodeNull(std::string_view key)
{
    if (beginValue(key))
        putByte(static_cast<uint8_t>(F::Tag::Null));
}

void VNTKeyedArchiver::encodeUnsigned(std::string_view key, uint64_t value)
{
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Unsigned));
    putVarint(value);
}

void VNTKeyedArchiver::encodeSigned(std::string_view key, int64_t value)
{
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Signed));
    putVarint(zigzag(value));
}

void VNTKeyedArchiver::encodeDouble(std::string_view key, double value)
{
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Double));
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting the bit pattern writes the lowest byte first on any machine, and every value,
    // negative zero and NaN included, keeps its exact bits.
    for (int i = 0; i < 8; ++i)
        putByte(static_cast<uint8_t>(bits >> (8 * i)));
}

void VNTKeyedArchiver::encodeDate(std::string_view key, VNTArchiveDate value)
{
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Date));
    putVarint(zigzag(value.time_since_epoch().count()));
}

void VNTKeyedArchiver::encodeText(std::string_view key, std::string_view value)
{
    // Checked before beginValue(), so that a refused text leaves no key or used-up array element
    // behind.
    if (value.size() > F::kMaxStringLength) {
        failWithError("a text of " + std::to_string(value.size()) + " bytes is longer than the format allows");
        return;
    }
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Text));
    putString(value);
}

void VNTKeyedArchiver::encodeBytes(std::string_view key, std::string_view value)
{
    if (value.size() > F::kMaxStringLength) {
        failWithError("a byte string of " + std::to_string(value.size()) + " bytes is longer than the format allows");
        return;
    }
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Bytes));
    putString(value);
}

void VNTKeyedArchiver::beginArray(std::string_view key, uint64_t count)
{
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Array));
    // The count goes in front of the elements, so endArray() writes no end byte and can only check
    // that none are left over.
    putVarint(count);
    frames_.push_back(Frame{true, count});
}

void VNTKeyedArchiver::endArray()
{
    // After a failure beginArray() returns without pushing a frame, so frames_ may no longer match
    // the calls and is not checked.
    if (failed_)
        return;
    if (frames_.empty() || !frames_.back().isArray) {
        failWithError("endArray() without a matching beginArray()");
        return;
    }
    if (frames_.back().remaining != 0) {
        failWithError("an array ended " + std::to_string(frames_.back().remaining) +
                      " elements short of its announced count");
        return;
    }
    frames_.pop_back();
}

uint64_t VNTKeyedArchiver::beginObject(std::string_view key, std::string_view className)
{
    if (className.empty() || className.size() > F::kMaxNameLength) {
        failWithError("a class name needs 1 to 255 bytes");
        return 0;
    }
    if (!beginValue(key))
        return 0;
    putByte(static_cast<uint8_t>(F::Tag::Object));
    bool isNew = false;
    const uint32_t index = internName(classNames_, className, F::kMaxClassNames, isNew);
    // Nothing else can stand in this place, so the class index goes out unshifted, unlike a key's.
    putVarint(index);
    if (isNew)
        putString(className);
    frames_.push_back(Frame{false, 0});
    return ++objectCount_;
}

void VNTKeyedArchiver::endObject()
{
    if (failed_)
        return;
    if (frames_.empty() || frames_.back().isArray) {
        failWithError("endObject() without a matching beginObject()");
        return;
    }
    frames_.pop_back();
    // This 0 stands where the next key number would be; key numbers start at 1, so the two cannot
    // be confused.
    putByte(0);
}

void VNTKeyedArchiver::encodeReference(std::string_view key, uint64_t objectNumber)
{
    // Numbers run from 1 to objectCount_, so only objects already begun can be named, including
    // those still open.
    if (objectNumber == 0 || objectNumber > objectCount_) {
        failWithError("a reference to object " + std::to_string(objectNumber) + ", which was not written before");
        return;
    }
    if (!beginValue(key))
        return;
    putByte(static_cast<uint8_t>(F::Tag::Reference));
    putVarint(objectNumber);
}

void VNTKeyedArchiver::encodeObject(std::string_view key, const void* identity, std::string_view className,
                                    const std::function<void(VNTKeyedArchiver&)>& encodeFields)
{
    if (identity == nullptr) {
        encodeNull(key);
        return;
    }
    if (auto found = objectByIdentity_.find(identity); found != objectByIdentity_.end()) {
        encodeReference(key, found->second);
        return;
    }
    const uint64_t number = beginObject(key, className);
    if (number == 0)
        return;
    // Registered before the fields are written, so a cycle back to this object becomes a reference
    // instead of endless recursion. Identities are compared by address: one reused for another
    // object during the archiver's life would be taken for the earlier object.
    objectByIdentity_.emplace(identity, number);
    if (encodeFields)
        encodeFields(*this);
    endObject();
}

void VNTKeyedArchiver::encodeReferenceTo(std::string_view key, const void* identity)
{
    if (identity == nullptr) {
        encodeNull(key);
        return;
    }
    auto found = objectByIdentity_.find(identity);
    if (found == objectByIdentity_.end()) {
        failWithError("a reference to an object that was not written before");
        return;
    }
    encodeReference(key, found->second);
}

bool VNTKeyedArchiver::finish()
{
    if (!failed_ && !finished_) {
        if (!rootWritten_)
            failWithError("the archive has no root value");
        else if (!frames_.empty())
            failWithError(frames_.back().isArray ? "an array was not ended" : "an object was not ended");
    }
    // A repeated call after success returns true without writing a second marker.
    if (failed_ || finished_)
        return !failed_;
    flushBlock();
    std::string marker;
    // The end marker is 16 bytes: a zero length, the final checksum and the payload length.
    // flushBlock() skips empty blocks, so a zero length occurs only here.
    appendU32(marker, 0);
    appendU32(marker, checksum_.value());
    appendU64(marker, payloadLength_);
    if (!failed_ && !sink_.write(marker.data(), marker.size()))
        failWithError("cannot write the archive: " + sink_.errorText());
    finished_ = true;
    return !failed_;
}

bool VNTKeyedArchiver::archiveRootToFile(const std::string& path,
                                         const std::function<void(VNTKeyedArchiver&)>& encodeRoot,
                                         std::string* error)
{
    return VNTArchiveFileWriter::save(
        path,
        [&](VNTArchiveSink& sink, std::string& why) {
            // The archiver lives only inside this callback, so its error text must be copied to
            // `why` before it goes.
            VNTKeyedArchiver archiver(sink);
            encodeRoot(archiver);
            if (archiver.finish())
                return true;
            why = archiver.error();
            return false;
        },
        error);
}

std::string VNTKeyedArchiver::archiveRootToBytes(const std::function<void(VNTKeyedArchiver&)>& encodeRoot,
                                                 std::string* error)
{
    VNTArchiveStringSink sink;
    VNTKeyedArchiver archiver(sink);
    encodeRoot(archiver);
    // On failure the bytes already collected in the sink are dropped, so the caller does not get a
    // partial archive.
    if (!archiver.finish()) {
        if (error)
            *error = archiver.error();
        return {};
    }
    return sink.takeBytes();
}
