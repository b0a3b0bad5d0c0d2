// Writes a keyed object graph, streaming: objects with a class name and keyed,
// typed values, arrays, and references to objects written earlier. Class and
// key names are stored once and numbered. One thread at a time.
//
// The archive holds one root value. Inside an object every value has a
// non-empty key; the root value and the elements of an array take the empty
// key. A misuse (a missing key, a wrong element count, an unclosed object)
// fails the archive, and finish() reports it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/VNTArchiveChecksum.h"
#include "scan/VNTArchiveDate.h"
#include "scan/VNTArchiveSink.h"

class VNTKeyedArchiver {
public:
    explicit VNTKeyedArchiver(VNTArchiveSink& sink);
    VNTKeyedArchiver(const VNTKeyedArchiver&) = delete;
    VNTKeyedArchiver& operator=(const VNTKeyedArchiver&) = delete;

    void encodeNull(std::string_view key);
    void encodeUnsigned(std::string_view key, uint64_t value);
    void encodeSigned(std::string_view key, int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeDate(std::string_view key, VNTArchiveDate value);
    void encodeText(std::string_view key, std::string_view value);
    void encodeBytes(std::string_view key, std::string_view value);

    // An array of exactly `count` values, written between these two calls.
    void beginArray(std::string_view key, uint64_t count);
    void endArray();

    // An object's keyed values are written between these two calls. The
    // returned number (from 1, in order of beginning) is what
    // encodeReference() takes; it is valid as soon as the object begins, so
    // an object's descendants can refer back to it.
    uint64_t beginObject(std::string_view key, std::string_view className);
    void endObject();
    void encodeReference(std::string_view key, uint64_t objectNumber);

    // Shared objects by identity: the first time `identity` is met, the
    // object is written with encodeFields; afterwards (also while it is still
    // being written) a reference to it. A null identity writes null.
    void encodeObject(std::string_view key, const void* identity, std::string_view className,
                      const std::function<void(VNTKeyedArchiver&)>& encodeFields);
    // A reference to an object written by encodeObject(); null for a null
    // identity; a failure for one never written.
    void encodeReferenceTo(std::string_view key, const void* identity);

    // Closes the archive after the root value: the end marker and the final
    // checksum. False with error() for any misuse or sink failure.
    [[nodiscard]] bool finish();
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // Fails the archive from outside, e.g. when the data cannot be written.
    void failWithError(std::string message);

    // Saves a whole archive crash-safely; `encodeRoot` writes the root value.
    [[nodiscard]] static bool archiveRootToFile(const std::string& path, const std::function<void(VNTKeyedArchiver&)>& encodeRoot,
                                  std::string* error = nullptr);
    // The archive's bytes, or empty with error set.
    static std::string archiveRootToBytes(const std::function<void(VNTKeyedArchiver&)>& encodeRoot,
                                          std::string* error = nullptr);

private:
    struct Frame {
        bool isArray;
        uint64_t remaining;
    };

    bool beginValue(std::string_view key);
    void writeKey(std::string_view key);
    uint32_t internName(std::vector<std::string>& names, std::string_view name, uint32_t limit, bool& isNew);
    void putByte(uint8_t b)
    {
        if (block_.size() == block_.capacity())
            flushBlock();
        block_.push_back(static_cast<char>(b));
    }
    void putVarint(uint64_t v);
    void putString(std::string_view s);
    void putRaw(const char* data, std::size_t length);
    void flushBlock();
    void writeHeader();

    VNTArchiveSink& sink_;
    std::vector<char> block_;
    std::vector<std::string> classNames_;
    std::vector<std::string> keyNames_;
    std::vector<Frame> frames_;
    std::unordered_map<const void*, uint64_t> objectByIdentity_;
    uint64_t objectCount_ = 0;
    uint64_t payloadLength_ = 0;
    VNTArchiveChecksum checksum_;
    bool rootWritten_ = false;
    bool finished_ = false;
    bool failed_ = false;
    std::string error_;
};
