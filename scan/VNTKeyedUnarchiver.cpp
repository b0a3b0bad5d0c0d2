// Decoding is recursive, one level per nested object or array, and stops at
// a fixed nesting limit; the scan tree, which nests far deeper, has its own
// reader (VNTTreeArchive) that keeps its levels on the heap.
#include "scan/VNTKeyedUnarchiver.h"

#include <exception>
#include <unordered_set>

#include "scan/VNTArchiveFileSource.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTArchiveMemorySource.h"

namespace F = VNTArchiveFormat;
using Tag = VNTArchiveReader::Tag;

// Registering a name again replaces its earlier decoder. Do this before decoding starts:
// decodeObject() fails the archive on a class with no entry, and it holds an iterator into this
// map while nested objects are read, which an insertion could invalidate.
void VNTKeyedUnarchiver::registerClass(std::string className, Decoder decoder)
{
    decoders_[std::move(className)] = std::move(decoder);
}

// The reader lives only for this call, and reader_ lends it to the recursive calls and to the
// decoders' accessors. A fully decoded root is still discarded when finish() returns false.
std::optional<VNTArchiveValue> VNTKeyedUnarchiver::decodeRoot(VNTArchiveSource& source, std::string* error)
{
    VNTArchiveReader reader(source);
    reader_ = &reader;
    // Object numbers start again at 1 in each archive, so entries left from an earlier decode
    // would shift every lookup by number.
    decoded_.clear();
    current_.clear();
    VNTArchiveValue root;
    Tag tag{};
    const bool ok = reader.readHeader() && reader.readTag(tag) && decodeValue(tag, 0, root) && reader.finish();
    // Reset before the local reader goes out of scope; from here the accessors find no reader and
    // give nothing.
    reader_ = nullptr;
    decoded_.clear();
    if (!ok) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return root;
}

std::optional<VNTArchiveValue> VNTKeyedUnarchiver::decodeRootFromFile(const std::string& path, std::string* error)
{
    return VNTArchiveFileSource::decodeFile(
        path, error, [this](VNTArchiveSource& source, std::string* why) { return decodeRoot(source, why); });
}

std::optional<VNTArchiveValue> VNTKeyedUnarchiver::decodeRootFromBytes(std::string_view bytes, std::string* error)
{
    VNTArchiveMemorySource memory(bytes);
    return decodeRoot(memory, error);
}

// The caller has already read the tag; this reads the body that follows it. `depth` is the number
// of arrays and objects around the value, 0 for the root. `out` is assigned only on success.
bool VNTKeyedUnarchiver::decodeValue(Tag tag, std::size_t depth, VNTArchiveValue& out)
{
    VNTArchiveReader& r = *reader_;
    switch (tag) {
    case Tag::Null:
        out = VNTArchiveValue::null();
        return true;
    case Tag::Unsigned: {
        uint64_t v;
        if (!r.readUnsignedBody(v))
            return false;
        out = VNTArchiveValue::fromUnsigned(v);
        return true;
    }
    case Tag::Signed: {
        int64_t v;
        if (!r.readSignedBody(v))
            return false;
        out = VNTArchiveValue::fromSigned(v);
        return true;
    }
    case Tag::Double: {
        double v;
        if (!r.readDoubleBody(v))
            return false;
        out = VNTArchiveValue::fromDouble(v);
        return true;
    }
    case Tag::Date: {
        VNTArchiveDate v;
        if (!r.readDateBody(v))
            return false;
        out = VNTArchiveValue::fromDate(v);
        return true;
    }
    case Tag::Text:
    case Tag::Bytes: {
        std::string v;
        if (!r.readStringBody(v))
            return false;
        out = tag == Tag::Text ? VNTArchiveValue::fromText(std::move(v)) : VNTArchiveValue::fromBytes(std::move(v));
        return true;
    }
    case Tag::Array: {
        // Containers at depth 0 up to the limit minus one pass, so exactly kMaxGeneralNesting of
        // them can nest. A plain value inside the innermost one is still read, since only arrays
        // and objects recurse further.
        if (depth >= F::kMaxGeneralNesting)
            return r.fail("objects and arrays nest deeper than " + std::to_string(F::kMaxGeneralNesting) + " levels");
        uint64_t count;
        if (!r.readArrayCount(count))
            return false;
        std::vector<VNTArchiveValue> elements;
        // The count is only bounded by the bytes left, and arrays nest: reserve
        // a little and grow with what is really read.
        elements.reserve(static_cast<std::size_t>(std::min<uint64_t>(count, 64)));
        for (uint64_t i = 0; i < count; ++i) {
            Tag elementTag{};
            VNTArchiveValue element;
            if (!r.readTag(elementTag) || !decodeValue(elementTag, depth + 1, element))
                return false;
            elements.push_back(std::move(element));
        }
        out = VNTArchiveValue::fromArray(std::move(elements));
        return true;
    }
    case Tag::Object:
        if (depth >= F::kMaxGeneralNesting)
            return r.fail("objects and arrays nest deeper than " + std::to_string(F::kMaxGeneralNesting) + " levels");
        return decodeObject(depth, out);
    case Tag::Reference: {
        uint64_t number;
        if (!r.readReferenceBody(number))
            return false;
        // Numbers start at 1, so object 3 is at index 2. The index relies on readReferenceBody()
        // accepting only numbers of objects already begun.
        const Decoded& target = decoded_[number - 1];
        // An unfinished target encloses this reference: object 1 holding a reference to 1 meets
        // its own slot before its decoder has run. A finished target without an object is one
        // whose decoder returned nullptr.
        if (!target.finished || !target.object)
            out = VNTArchiveValue::null();
        else
            out = VNTArchiveValue::fromObject(r.className(target.classIndex), target.object);
        return true;
    }
    }
    return r.fail("unknown value type");
}

// Works in three steps: takes a slot in decoded_, reads all keyed values, then runs the class's
// decoder on them. Nested objects are decoded during the second step, so inner decoders run before
// outer ones.
bool VNTKeyedUnarchiver::decodeObject(std::size_t depth, VNTArchiveValue& out)
{
    VNTArchiveReader& r = *reader_;
    uint32_t classIndex;
    uint64_t number;
    if (!r.readObjectClass(classIndex, number))
        return false;
    // A copy: nested objects may add class names, which moves the reader's list.
    const std::string className = r.className(classIndex);
    auto decoder = decoders_.find(className);
    if (decoder == decoders_.end())
        return r.fail("object " + std::to_string(number) + " is of class \"" + className +
                      "\", which this program does not read");
    // The slot is added before any value is read, to keep slots in the order objects begin: an
    // outer object 1 takes index 0 and its first nested object, number 2, takes index 1.
    decoded_.push_back(Decoded{classIndex, false, nullptr});

    Fields fields{classIndex, {}};
    // Objects usually have a handful of keys; a hostile one may have tens of
    // thousands, where a scan per key would take quadratic time.
    std::unordered_set<uint32_t> manyKeys;
    for (;;) {
        uint32_t key;
        bool atEnd;
        if (!r.readKey(key, atEnd))
            return false;
        if (atEnd)
            break;
        bool duplicate = false;
        if (fields.values.size() < 16) {
            for (const auto& field : fields.values)
                duplicate = duplicate || field.first == key;
        } else {
            // Runs once, at the 17th key: the 16 keys held so far go into the set, which is never
            // empty afterwards. From then on a failed insert is what reveals a duplicate.
            if (manyKeys.empty())
                for (const auto& field : fields.values)
                    manyKeys.insert(field.first);
            duplicate = !manyKeys.insert(key).second;
        }
        if (duplicate)
            return r.fail("key \"" + r.keyName(key) + "\" appears twice in object " + std::to_string(number));
        Tag tag{};
        VNTArchiveValue value;
        if (!r.readTag(tag) || !decodeValue(tag, depth + 1, value))
            return false;
        fields.values.emplace_back(key, std::move(value));
    }

    // Pushed only after the loop, when the nested decoders have run and been popped, so back() is
    // this object's values. The pointer is to a local and must be popped before this function
    // returns.
    current_.push_back(&fields);
    std::shared_ptr<void> object;
    try {
        object = decoder->second(*this);
    } catch (const std::exception& e) {
        // Recorded rather than returned at once, so that the pop below still happens.
        r.fail("the decoder of class \"" + className + "\" failed: " + e.what());
    }
    current_.pop_back();
    // Also catches a decoder that called failWithError() and then returned an object normally.
    if (r.failed())
        return false;
    // Looked up only now, because nested objects append to decoded_ and may reallocate it; a
    // reference taken at the push could dangle.
    Decoded& slot = decoded_[number - 1];
    slot.finished = true;
    // Copied here before the next line moves `object` away, so later references share the same
    // instance.
    slot.object = object;
    out = object ? VNTArchiveValue::fromObject(className, std::move(object)) : VNTArchiveValue::null();
    return true;
}

const std::string& VNTKeyedUnarchiver::className() const
{
    // Static, so that the returned reference stays valid when no decoder is running.
    static const std::string none;
    return current_.empty() || !reader_ ? none : reader_->className(current_.back()->classIndex);
}

// Compares names one by one over the object's values. The pointer is into those values and is
// valid only until the decoder returns.
const VNTArchiveValue* VNTKeyedUnarchiver::valueForKey(std::string_view key) const
{
    if (current_.empty() || !reader_)
        return nullptr;
    for (const auto& field : current_.back()->values)
        if (reader_->keyName(field.first) == key)
            return &field.second;
    return nullptr;
}

bool VNTKeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    // True for a key stored with a null value too, since the null is kept as a field.
    return valueForKey(key) != nullptr;
}

std::optional<std::string> VNTKeyedUnarchiver::decodeText(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    if (!v || !v->text())
        return std::nullopt;
    // Returns a copy, which the decoder can keep in its object.
    return *v->text();
}

std::optional<std::string> VNTKeyedUnarchiver::decodeBytes(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    if (!v || !v->bytes())
        return std::nullopt;
    return *v->bytes();
}

std::optional<uint64_t> VNTKeyedUnarchiver::decodeUnsigned(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    return v ? v->unsignedValue() : std::nullopt;
}

std::optional<int64_t> VNTKeyedUnarchiver::decodeSigned(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    return v ? v->signedValue() : std::nullopt;
}

std::optional<double> VNTKeyedUnarchiver::decodeDouble(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    return v ? v->doubleValue() : std::nullopt;
}

std::optional<VNTArchiveDate> VNTKeyedUnarchiver::decodeDate(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    return v ? v->dateValue() : std::nullopt;
}

// Unlike the text and bytes calls this copies nothing: the array belongs to the object's values,
// so a decoder must copy what it wants to keep.
const std::vector<VNTArchiveValue>* VNTKeyedUnarchiver::decodeArray(std::string_view key) const
{
    const VNTArchiveValue* v = valueForKey(key);
    return v ? v->array() : nullptr;
}

// Does not stop the running decoder, which must still return; decodeObject() then sees the failure
// and drops the object. Outside a decode it does nothing.
void VNTKeyedUnarchiver::failWithError(const std::string& message)
{
    if (reader_)
        reader_->fail(message);
}
