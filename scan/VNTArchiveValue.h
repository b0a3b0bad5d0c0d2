// One decoded value of a keyed archive: null, a number, a date, a text, a
// byte string, an array of values, or a decoded object with its class name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scan/VNTArchiveDate.h"

class VNTArchiveValue {
public:
    enum class Kind : uint8_t { Null, Unsigned, Signed, Double, Date, Text, Bytes, Array, Object };

    struct Object {
        std::string className;
        std::shared_ptr<void> object;  // what the class's decoder made
    };

    VNTArchiveValue() = default;
    static VNTArchiveValue null() { return {}; }
    static VNTArchiveValue fromUnsigned(uint64_t v) { return VNTArchiveValue(Kind::Unsigned, v); }
    static VNTArchiveValue fromSigned(int64_t v) { return VNTArchiveValue(Kind::Signed, v); }
    static VNTArchiveValue fromDouble(double v) { return VNTArchiveValue(Kind::Double, v); }
    static VNTArchiveValue fromDate(VNTArchiveDate v) { return VNTArchiveValue(Kind::Date, v); }
    static VNTArchiveValue fromText(std::string v) { return VNTArchiveValue(Kind::Text, std::move(v)); }
    static VNTArchiveValue fromBytes(std::string v) { return VNTArchiveValue(Kind::Bytes, std::move(v)); }
    static VNTArchiveValue fromArray(std::vector<VNTArchiveValue> v) { return VNTArchiveValue(Kind::Array, std::move(v)); }
    static VNTArchiveValue fromObject(std::string className, std::shared_ptr<void> object)
    {
        return VNTArchiveValue(Kind::Object, Object{std::move(className), std::move(object)});
    }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // Each gives nothing for a value of another kind. The integer getters
    // also take the other integer kind when the value fits.
    std::optional<uint64_t> unsignedValue() const;
    std::optional<int64_t> signedValue() const;
    std::optional<double> doubleValue() const;
    std::optional<VNTArchiveDate> dateValue() const;
    const std::string* text() const { return kind_ == Kind::Text ? &std::get<std::string>(data_) : nullptr; }
    const std::string* bytes() const { return kind_ == Kind::Bytes ? &std::get<std::string>(data_) : nullptr; }
    const std::vector<VNTArchiveValue>* array() const
    {
        return kind_ == Kind::Array ? &std::get<std::vector<VNTArchiveValue>>(data_) : nullptr;
    }
    const Object* object() const { return kind_ == Kind::Object ? &std::get<Object>(data_) : nullptr; }

    // The decoded object when it is of class `className`, else nullptr.
    template <class T>
    std::shared_ptr<T> objectOfClass(std::string_view className) const
    {
        const Object* o = object();
        if (!o || o->className != className)
            return nullptr;
        return std::static_pointer_cast<T>(o->object);
    }

private:
    using Data = std::variant<std::monostate, uint64_t, int64_t, double, VNTArchiveDate, std::string,
                              std::vector<VNTArchiveValue>, Object>;
    template <class T>
    VNTArchiveValue(Kind kind, T&& data) : kind_(kind), data_(std::forward<T>(data)) {}

    Kind kind_ = Kind::Null;
    Data data_;
};
