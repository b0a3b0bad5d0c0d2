// Parsing a search text and matching names and sizes against it.
#include "scan/VNTSearchQuery.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "scan/VNTGlob.h"
#include "scan/VNTNameFold.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// A name folded into a buffer on the stack when it fits one.
class FoldedName {
public:
    // Folding writes exactly as many bytes as the name has, so a name of up to 256 bytes stays in
    // buffer_ and one of 257 goes to heap_. view_ points into this object's own storage, so it is
    // valid only while the object lives and stays where it is.
    explicit FoldedName(std::string_view name)
    {
        char* out = buffer_;
        if (name.size() > sizeof buffer_) {
            heap_.resize(name.size());
            out = heap_.data();
        }
        VNTNameFold::fold(name, out);
        view_ = std::string_view(out, name.size());
    }
    std::string_view view() const { return view_; }

private:
    char buffer_[256];
    std::string heap_;
    std::string_view view_;
};

} // namespace

// Reads digits, an optional fraction, then a unit that must use up the rest of the text: "2.5 GB"
// gives 2.5, then the factor 1e9, so 2500000000.
std::optional<uint64_t> VNTSearchQuery::parseSize(std::string_view text)
{
    text = trimmed(text);
    std::size_t i = 0;
    double whole = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
        ++i;
    }
    // Point and comma both start a fraction, so "1,5k" is 1500 and "1,000" is 1, not a thousand.
    // "5." still passes because a digit was seen; "." alone does not.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            whole += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return std::nullopt;
    std::string_view unit = trimmed(text.substr(i));
    double factor = 1;
    if (!unit.empty()) {
        const char u = lower(unit[0]);
        const std::string_view rest = unit.substr(1);
        if (u == 'b' && rest.empty())
            factor = 1;
        else if (u == 'k')
            factor = 1e3;
        else if (u == 'm')
            factor = 1e6;
        else if (u == 'g')
            factor = 1e9;
        else if (u == 't')
            factor = 1e12;
        else
            return std::nullopt;
        // After k, m, g or t only a single b may follow, in either case: "10MB" passes, "10MiB"
        // and "10 Mx" yield no size.
        if (u != 'b' && !(rest.empty() || (rest.size() == 1 && lower(rest[0]) == 'b')))
            return std::nullopt;
    }
    const double bytes = std::round(whole * factor);
    // The bound is 2^64. Converting a double that large to uint64_t would be undefined, so such
    // values, infinity from a very long digit run included, become the maximum.
    if (!(bytes < 18446744073709551616.0))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(bytes);
}

VNTSearchQuery VNTSearchQuery::parse(std::string_view text)
{
    VNTSearchQuery query;
    if (text.empty())
        return query;
    // Trimming serves only the test for a size bound; the pattern below is built from the
    // untrimmed text.
    const std::string_view bare = trimmed(text);
    if (!bare.empty() && (bare[0] == '>' || bare[0] == '<')) {
        const bool above = bare[0] == '>';
        std::string_view rest = bare.substr(1);
        const bool inclusive = !rest.empty() && rest[0] == '=';
        if (inclusive)
            rest.remove_prefix(1);
        // Without a valid size, as in ">abc", control falls through and the whole text, sign
        // included, becomes a name pattern.
        if (const auto size = parseSize(rest)) {
            query.kind_ = above ? Kind::SizeAbove : Kind::SizeBelow;
            query.bound_ = *size;
            query.inclusive_ = inclusive;
            return query;
        }
    }
    query.pattern_ = VNTNameFold::folded(text);
    query.kind_ = VNTGlob::hasWildcards(text) ? Kind::Glob : Kind::NamePart;
    return query;
}

bool VNTSearchQuery::matchesName(std::string_view name) const
{
    switch (kind_) {
    case Kind::NamePart: {
        // Folding keeps the name's length, so a name shorter than the pattern cannot contain it
        // and needs no folding.
        if (name.size() < pattern_.size())
            return false;
        const FoldedName folded(name);
        return folded.view().find(pattern_) != std::string_view::npos;
    }
    case Kind::Glob: {
        const FoldedName folded(name);
        return VNTGlob::matches(pattern_, folded.view());
    }
    case Kind::Empty:
    case Kind::SizeAbove:
    case Kind::SizeBelow:
        break;
    }
    return false;
}

bool VNTSearchQuery::matchesFile(std::string_view name, uint64_t size) const
{
    switch (kind_) {
    case Kind::SizeAbove:
        // With ">1k" a file of 1000 bytes fails and one of 1001 matches; with ">=1k" both match.
        return inclusive_ ? size >= bound_ : size > bound_;
    case Kind::SizeBelow:
        return inclusive_ ? size <= bound_ : size < bound_;
    case Kind::NamePart:
    case Kind::Glob:
        return matchesName(name);
    case Kind::Empty:
        break;
    }
    return false;
}
