// File names that a widget would misread if it took them for markup, a
// mnemonic or more than one line, for the tests that show names.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantory::test {

struct HostileName {
    const char* label;  // a test-name-safe description
    std::string name;   // the name's bytes, a valid file name
};

// Names a failing case by its label, not by its bytes.
inline void PrintTo(const HostileName& name, std::ostream* out)
{
    *out << name.label;
}

inline const std::vector<HostileName>& hostileNames()
{
    // None holds a "/": each is one name; each is 21 characters or more,
    // the length from which a folder cell gives its name a tooltip.
    static const std::vector<HostileName> names = {
        {"FontTag", "<font color=red size=7>BIG"},
        {"ImageTag", "<img width=20000 height=20000 src=x>"},
        {"Entity", "&lt;b&gt; &amp; Tom & Jerry"},
        {"Bold", "<b>bold<br>and <i>more"},
        {"TitlePlaceholder", "draft[*] of the report [*][*]"},
        {"LineFeed", "first line\nsecond line"},
        {"VeryLong", std::string(200, 'w') + "<h1>" + std::string(40, 'z') + ".bin"},
    };
    return names;
}

} // namespace vantory::test
