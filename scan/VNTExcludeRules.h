// The patterns of entries a scan leaves out, one per line as the user gives
// them (the preference sheet, --exclude, --exclude-from), and the rule that
// decides whether an entry is left out:
//   - blank lines, and lines starting with '#', are not patterns; a trailing
//     '/' is dropped ("node_modules/" is "node_modules");
//   - a pattern without '/' is a glob on the entry's name: "node_modules",
//     "*.tmp", ".cache";
//   - a pattern starting with '/' is a glob on the entry's whole path:
//     "/home/*/.cache"; any other pattern with a '/' is a glob on the path
//     below the scanned folder: "build/cache";
//   - in a path pattern `*` and `?` never match a '/', so each stands within
//     one name; `*` is any run of bytes, `?` one character (a valid UTF-8
//     sequence, else one byte), every other byte itself (no escapes, no
//     classes, no "**"); matching is exact, case included, on the bytes;
//   - the scanned folder itself is never left out, whatever matches it.
// An excluded folder is not walked at all.
//
// Threading: immutable once made; any number of threads may ask at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class VNTExcludeRules {
public:
    VNTExcludeRules() = default;
    // Every line of `text` (separated by '\n'; a '\r' before it is dropped).
    static VNTExcludeRules fromLines(std::string_view text);
    // Adds one pattern; what is no pattern (blank, a comment) is passed over.
    void add(std::string_view pattern);

    bool empty() const { return patterns_.empty(); }
    // The patterns in force, as they are applied (after trimming), in order.
    const std::vector<std::string>& patterns() const { return patterns_; }
    // Two results compare like for like only when made with the same patterns.
    bool operator==(const VNTExcludeRules& other) const { return patterns_ == other.patterns_; }

    // Whether the entry `name` at `path` (absolute), below the scanned
    // folder `rootPath`, is left out.
    bool excludes(std::string_view rootPath, std::string_view path, std::string_view name) const;
    // Whether any pattern also names `rootPath` itself (it is scanned all the
    // same; the caller may say so).
    bool matchesRoot(std::string_view rootPath) const;
    // Whether any pattern needs the entry's path, not only its name.
    bool needsPaths() const { return needsPaths_; }

private:
    enum class Kind { Name, Absolute, Relative };
    struct Rule {
        Kind kind;
        std::string glob;
    };
    bool ruleMatches(const Rule& rule, std::string_view rootPath, std::string_view path, std::string_view name) const;

    std::vector<std::string> patterns_;
    std::vector<Rule> rules_;
    bool needsPaths_ = false;
};
