// What the search field of a result asks for, parsed once and matched
// against many entries:
//   - a size bound: '>' or '<' (or ">=", "<="), a number and an optional
//     decimal unit (B, K/KB, M/MB, G/GB, T/TB, any case), e.g. ">1G",
//     "<10M", ">= 2.5 GB"; it matches files by their size, never folders;
//   - a glob, any text with '*' or '?': it matches the whole name;
//   - else a name part, matched anywhere in the name.
// Names and globs match files and folders alike, in the folding of
// VNTNameFold (ASCII and the common European letters without regard to
// case, every other byte exactly). Text is taken as typed: spaces count.
// A text of '>' or '<' that is no size is a name part. Gathered entries
// ("N smaller files") never match: they stand for files whose names and
// sizes are gone.
//
// Threading: a parsed query is immutable; any number of threads may match with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class VNTSearchQuery {
public:
    enum class Kind { Empty, NamePart, Glob, SizeAbove, SizeBelow };

    VNTSearchQuery() = default;
    static VNTSearchQuery parse(std::string_view text);
    // The byte count of a size text such as "1G", "10 MB", "2.5k", "300"; none
    // when the text is not one.
    static std::optional<uint64_t> parseSize(std::string_view text);

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isSizeBound() const { return kind_ == Kind::SizeAbove || kind_ == Kind::SizeBelow; }
    uint64_t bound() const { return bound_; }
    // For "≥" and "≤" the bound itself matches too.
    bool inclusive() const { return inclusive_; }

    // Whether an entry of this name (a file when `size` is given) matches.
    bool matchesName(std::string_view name) const;
    bool matchesFile(std::string_view name, uint64_t size) const;

private:
    Kind kind_ = Kind::Empty;
    std::string pattern_; // folded
    uint64_t bound_ = 0;
    bool inclusive_ = false;
};
