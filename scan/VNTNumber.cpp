// Reading a number object as the size texts and sorts need it: intValue, conversions, order.
#include "scan/VNTNumber.h"

#include <cmath>

namespace {

// 2^63 as a double: the first value a signed 64-bit integer cannot hold.
constexpr double kTwoTo63 = 9223372036854775808.0;

int64_t truncatedDouble(double d)
{
    if (!std::isfinite(d) || d >= kTwoTo63 || d < -kTwoTo63)
        return 0;
    return static_cast<int64_t>(d);
}

} // namespace

int32_t VNTNumber::intValue() const
{
    const uint64_t bits = static_cast<uint64_t>(longLongValue());
    return static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu));
}

uint64_t VNTNumber::unsignedLongLongValue() const
{
    switch (kind_) {
    case Kind::Unsigned: return u_;
    case Kind::Signed: return static_cast<uint64_t>(s_);
    case Kind::Double:
        if (d_ >= 0 && d_ < 2 * kTwoTo63)
            return static_cast<uint64_t>(d_);
        return static_cast<uint64_t>(truncatedDouble(d_));
    }
    return 0;
}

int64_t VNTNumber::longLongValue() const
{
    switch (kind_) {
    case Kind::Unsigned: return static_cast<int64_t>(u_);
    case Kind::Signed: return s_;
    case Kind::Double: return truncatedDouble(d_);
    }
    return 0;
}

double VNTNumber::doubleValue() const
{
    switch (kind_) {
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Signed: return static_cast<double>(s_);
    case Kind::Double: return d_;
    }
    return 0.0;
}

std::partial_ordering VNTNumber::compare(const VNTNumber& other) const
{
    // Integers of the same signedness compare exactly; anything else, and
    // mixed signedness, through the signs first and then as doubles or
    // unsigned magnitudes.
    if (kind_ == Kind::Unsigned && other.kind_ == Kind::Unsigned)
        return u_ <=> other.u_;
    if (kind_ == Kind::Signed && other.kind_ == Kind::Signed)
        return s_ <=> other.s_;
    if (kind_ != Kind::Double && other.kind_ != Kind::Double) {
        // One unsigned, one signed.
        const bool thisNegative = kind_ == Kind::Signed && s_ < 0;
        const bool otherNegative = other.kind_ == Kind::Signed && other.s_ < 0;
        if (thisNegative != otherNegative)
            return thisNegative ? std::partial_ordering::less : std::partial_ordering::greater;
        if (thisNegative)
            return s_ <=> other.s_;
        return unsignedLongLongValue() <=> other.unsignedLongLongValue();
    }
    return doubleValue() <=> other.doubleValue();
}
