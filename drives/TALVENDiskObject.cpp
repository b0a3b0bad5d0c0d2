// The size text of the table rows and the plain order they are sorted by.

#include "drives/TALVENDiskObject.h"

#include <cmath>

#include "scan/VNTSizeText.h"

// Makes the rows' size text and supplies the comparisons behind the header's sortRows.
// compareValues settles absent values and differing kinds first, then passes numbers to
// compareNumbers and texts to compareNames.
std::string TALVENDiskObject::buildString(const VNTNumber& bytes)
{
    return VNTSizeText(bytes, kVNTRowSizeMarkers);
}

std::optional<TALVENRowValue> TALVENDiskObject::valueForKey(std::string_view) const
{
    return std::nullopt;
}

std::weak_ordering TALVENDiskObject::compareNames(std::string_view a, std::string_view b)
{
    // char_traits<char> compares as unsigned char, like memcmp.
    return a.compare(b) <=> 0;
}

namespace {

bool isNotANumber(const VNTNumber& n)
{
    return n.kind() == VNTNumber::Kind::Double && std::isnan(n.doubleValue());
}

std::weak_ordering compareNumbers(const VNTNumber& a, const VNTNumber& b)
{
    const bool aNaN = isNotANumber(a);
    const bool bNaN = isNotANumber(b);
    // The operands are swapped so that NaN sorts low: with a NaN and b 5 this is false <=> true,
    // which is less. Two NaNs are equal.
    if (aNaN || bNaN)
        return bNaN <=> aNaN;
    const std::partial_ordering order = a.compare(b);
    if (order == std::partial_ordering::less)
        return std::weak_ordering::less;
    if (order == std::partial_ordering::greater)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

} // namespace

std::weak_ordering TALVENDiskObject::compareValues(const std::optional<TALVENRowValue>& a,
                                                   const std::optional<TALVENRowValue>& b)
{
    // False orders below true, so an absent value comes first. Past this line both optionals may
    // be dereferenced.
    if (!a || !b)
        return a.has_value() <=> b.has_value();
    // Once the indexes match, std::get on b cannot throw.
    if (a->index() != b->index())
        return a->index() <=> b->index();
    if (const auto* an = std::get_if<VNTNumber>(&*a))
        return compareNumbers(*an, std::get<VNTNumber>(*b));
    return compareNames(std::get<std::string>(*a), std::get<std::string>(*b));
}
