// The numeric getters of a decoded archive value.
#include "scan/VNTArchiveValue.h"

#include <limits>

// Typed access to the stored number or date: each getter checks kind_ before touching the variant
// and gives nullopt on a mismatch. Only the two integer kinds convert into each other, and only
// when the value is unchanged; an integer is never given as a double.
std::optional<uint64_t> VNTArchiveValue::unsignedValue() const
{
    if (kind_ == Kind::Unsigned)
        return std::get<uint64_t>(data_);
    if (kind_ == Kind::Signed && std::get<int64_t>(data_) >= 0)
        return static_cast<uint64_t>(std::get<int64_t>(data_));
    return std::nullopt;
}

std::optional<int64_t> VNTArchiveValue::signedValue() const
{
    if (kind_ == Kind::Signed)
        return std::get<int64_t>(data_);
    // The limit is 9223372036854775807; one more would not fit and gives nullopt.
    if (kind_ == Kind::Unsigned && std::get<uint64_t>(data_) <= uint64_t{std::numeric_limits<int64_t>::max()})
        return static_cast<int64_t>(std::get<uint64_t>(data_));
    return std::nullopt;
}

std::optional<double> VNTArchiveValue::doubleValue() const
{
    if (kind_ == Kind::Double)
        return std::get<double>(data_);
    return std::nullopt;
}

std::optional<VNTArchiveDate> VNTArchiveValue::dateValue() const
{
    if (kind_ == Kind::Date)
        return std::get<VNTArchiveDate>(data_);
    return std::nullopt;
}
