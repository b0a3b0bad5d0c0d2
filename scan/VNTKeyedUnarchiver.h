// Reads a keyed archive back into objects: each class that can appear in it
// registers a decoder under its class name, which reads its keyed values and
// makes the object. Objects written once and referred to later come back as
// the same shared object. One thread at a time.
//
// The file is read streaming; an object's own values are collected (its
// nested objects already decoded) before its decoder runs. Any fault gives
// no result and an error saying where the file is broken.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scan/VNTArchiveReader.h"
#include "scan/VNTArchiveValue.h"

class VNTKeyedUnarchiver {
public:
    // Makes the object from the values of the object being decoded (see the
    // decode… calls below). Returning nullptr decodes the object as null.
    using Decoder = std::function<std::shared_ptr<void>(VNTKeyedUnarchiver& coder)>;

    VNTKeyedUnarchiver() = default;
    VNTKeyedUnarchiver(const VNTKeyedUnarchiver&) = delete;
    VNTKeyedUnarchiver& operator=(const VNTKeyedUnarchiver&) = delete;

    void registerClass(std::string className, Decoder decoder);

    // The archive's root value, or nothing with error set.
    std::optional<VNTArchiveValue> decodeRoot(VNTArchiveSource& source, std::string* error = nullptr);
    std::optional<VNTArchiveValue> decodeRootFromFile(const std::string& path, std::string* error = nullptr);
    std::optional<VNTArchiveValue> decodeRootFromBytes(std::string_view bytes, std::string* error = nullptr);

    // For a decoder: the values of the object being decoded. A key that is
    // absent, or holds a value of another kind, gives nothing. A reference
    // back to an object whose decoding has not finished (a cycle) reads as null.
    const std::string& className() const;
    bool containsValueForKey(std::string_view key) const;
    const VNTArchiveValue* valueForKey(std::string_view key) const;
    std::optional<std::string> decodeText(std::string_view key) const;
    std::optional<std::string> decodeBytes(std::string_view key) const;
    std::optional<uint64_t> decodeUnsigned(std::string_view key) const;
    std::optional<int64_t> decodeSigned(std::string_view key) const;
    std::optional<double> decodeDouble(std::string_view key) const;
    std::optional<VNTArchiveDate> decodeDate(std::string_view key) const;
    const std::vector<VNTArchiveValue>* decodeArray(std::string_view key) const;
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(std::string_view key, std::string_view className) const
    {
        const VNTArchiveValue* value = valueForKey(key);
        return value ? value->objectOfClass<T>(className) : nullptr;
    }

    // Rejects the archive from inside a decoder.
    void failWithError(const std::string& message);

private:
    struct Decoded {
        uint32_t classIndex = 0;
        bool finished = false;
        std::shared_ptr<void> object;
    };
    struct Fields {
        uint32_t classIndex;
        std::vector<std::pair<uint32_t, VNTArchiveValue>> values;
    };

    bool decodeValue(VNTArchiveReader::Tag tag, std::size_t depth, VNTArchiveValue& out);
    bool decodeObject(std::size_t depth, VNTArchiveValue& out);

    std::unordered_map<std::string, Decoder> decoders_;
    VNTArchiveReader* reader_ = nullptr;
    std::vector<Decoded> decoded_;   // by object number - 1
    std::vector<Fields*> current_;   // the objects whose decoders are running
};
