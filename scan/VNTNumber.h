// A number object as the size texts and the row models see it: an unsigned
// or signed 64-bit integer, or a double, with the platform's intValue rule.
#pragma once

#include <compare>
#include <cstdint>

class VNTNumber {
public:
    enum class Kind : uint8_t { Unsigned, Signed, Double };

    constexpr VNTNumber() = default;
    static constexpr VNTNumber fromUnsigned(uint64_t v) { return VNTNumber(Kind::Unsigned, v, 0, 0.0); }
    static constexpr VNTNumber fromSigned(int64_t v) { return VNTNumber(Kind::Signed, 0, v, 0.0); }
    static constexpr VNTNumber fromDouble(double v) { return VNTNumber(Kind::Double, 0, 0, v); }

    constexpr Kind kind() const { return kind_; }

    // The value read as a signed 32-bit integer: the low 32 bits of an
    // integer; a double is truncated toward zero and then cut the same way
    // (a double outside the 64-bit range reads as 0). For the preferences;
    // a size is never read this way (4294967295 would read as -1).
    int32_t intValue() const;
    uint64_t unsignedLongLongValue() const;
    int64_t longLongValue() const;
    double doubleValue() const;

    // Numeric order across kinds, as a sort on number objects sees it.
    std::partial_ordering compare(const VNTNumber& other) const;
    bool operator==(const VNTNumber& other) const { return compare(other) == std::partial_ordering::equivalent; }

private:
    constexpr VNTNumber(Kind k, uint64_t u, int64_t s, double d) : kind_(k), u_(u), s_(s), d_(d) {}

    Kind kind_ = Kind::Unsigned;
    uint64_t u_ = 0;
    int64_t s_ = 0;
    double d_ = 0.0;
};
