// Base of the table row models: the size text every row shows, key-based
// access to a row's values, and the plain order the tables sort rows by.
// Rows are plain values; they are made and read on one thread at a time.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "scan/VNTNumber.h"

// What a row answers for a key: a text or a number.
using TALVENRowValue = std::variant<std::string, VNTNumber>;

class TALVENDiskObject {
public:
    virtual ~TALVENDiskObject() = default;

    // The size text of the tables: "--" for the marker -1 (a missing size),
    // otherwise the decimal KB/MB/GB/TB text, for every byte count.
    static std::string buildString(const VNTNumber& bytes);

    // The value a sort or a key-based read sees; nothing for a key the row
    // does not know. Keys match exactly, letter case included.
    virtual std::optional<TALVENRowValue> valueForKey(std::string_view key) const;

    // Key-based writes are ignored: rows change only through their setters.
    void setValueForKey(const TALVENRowValue&, std::string_view) {}

    // Names in their plain, case-sensitive order: byte by byte, each byte
    // taken as unsigned. For valid UTF-8 this is code-point order; bytes that
    // are not UTF-8 simply sort by their value. (An order of UTF-16 units
    // would differ only in placing characters beyond U+FFFF before
    // U+E000..U+FFFF; we keep code-point order.)
    static std::weak_ordering compareNames(std::string_view a, std::string_view b);

    // The order of two key values: numbers by value, texts by compareNames.
    // A number that is not a number (a division by a zero total) sorts below
    // every other number and equal to another such, so the order stays total
    // and sorting stays well defined. Nothing sorts first; a text sorts before
    // a number (one key gives one kind, so that only keeps the order total).
    static std::weak_ordering compareValues(const std::optional<TALVENRowValue>& a,
                                            const std::optional<TALVENRowValue>& b);

    // Sorts a list of rows (rows themselves, or pointers or smart pointers to
    // them) by one key. Each row's value is read once; rows of equal value
    // keep their relative order.
    template <class Rows>
    static void sortRows(Rows& rows, std::string_view key, bool ascending);

protected:
    TALVENDiskObject() = default;
    TALVENDiskObject(const TALVENDiskObject&) = default;
    TALVENDiskObject& operator=(const TALVENDiskObject&) = default;
    TALVENDiskObject(TALVENDiskObject&&) = default;
    TALVENDiskObject& operator=(TALVENDiskObject&&) = default;

private:
    template <class T>
    static const TALVENDiskObject& rowOf(const T& entry)
    {
        if constexpr (std::is_base_of_v<TALVENDiskObject, T>)
            return entry;
        else
            return *entry;
    }
};

template <class Rows>
void TALVENDiskObject::sortRows(Rows& rows, std::string_view key, bool ascending)
{
    std::vector<std::pair<std::optional<TALVENRowValue>, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(rowOf(rows[i]).valueForKey(key), i);
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& x, const auto& y) {
        return ascending ? compareValues(x.first, y.first) < 0 : compareValues(y.first, x.first) < 0;
    });
    Rows sorted;
    sorted.reserve(rows.size());
    for (const auto& entry : keyed)
        sorted.push_back(std::move(rows[entry.second]));
    rows = std::move(sorted);
}
