// Exclude patterns: what is a pattern, names against paths, globs within one
// name, the scanned folder never left out, bytes that are not UTF-8.
#include "scan/VNTExcludeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VNTExcludeRules, LinesBecomePatterns)
{
    // Seven lines go in and four patterns come out. The blank line, the # line and the lone "/"
    // yield nothing, "  .cache/  " loses its outer spaces and then its slash, and "build/tmp//"
    // loses both slashes.
    const VNTExcludeRules rules =
        VNTExcludeRules::fromLines("node_modules\r\n\n# a comment\n  .cache/  \n/home/*/.cache\nbuild/tmp//\n/\n");
    EXPECT_EQ(rules.patterns(),
              (std::vector<std::string>{"node_modules", ".cache", "/home/*/.cache", "build/tmp"}));
    // Two of the patterns hold a slash, so names alone cannot decide them; a list of plain names
    // such as "a" reports false.
    EXPECT_TRUE(rules.needsPaths());
    EXPECT_TRUE(VNTExcludeRules::fromLines("").empty());
    EXPECT_FALSE(VNTExcludeRules::fromLines("a\n").needsPaths());
    EXPECT_EQ(VNTExcludeRules::fromLines("a\nb"), VNTExcludeRules::fromLines("a\r\nb\n"));
    // Order counts in the comparison, while line endings and a missing last newline do not.
    EXPECT_FALSE(VNTExcludeRules::fromLines("a\nb") == VNTExcludeRules::fromLines("b\na"));
}

TEST(VNTExcludeRules, WhatIsLeftOut)
{
    struct Case {
        const char* patterns;
        const char* root;
        const char* path;
        bool excluded;
    };
    const std::vector<Case> cases = {
        {"node_modules", "/home/u", "/home/u/dev/app/node_modules", true},
        {"node_modules", "/home/u", "/home/u/dev/app/node_modules2", false},
        {"node_modules", "/home/u", "/home/u/dev/Node_Modules", false}, // exact case
        {"*.tmp", "/d", "/d/a/b.tmp", true},
        {"*.tmp", "/d", "/d/a.tmp/b", false}, // only the entry's own name
        {"/home/*/.cache", "/home", "/home/u/.cache", true},
        {"/home/*/.cache", "/home", "/home/u/x/.cache", false},
        {"/home/*/.cache", "/", "/home/u/.cache", true},
        {"build/tmp", "/src", "/src/build/tmp", true},
        {"build/tmp", "/src", "/src/x/build/tmp", false},
        {"build/tmp", "/", "/build/tmp", true},
        {"b?ild/*", "/src", "/src/build/a", true},
        {"b?ild/*", "/src", "/src/build/a/b", false},
        {"*", "/d", "/d/anything", true},
        {"*", "/d", "/d", false},             // the scanned folder itself
        {"d", "/d", "/d", false},
        {"/d", "/d", "/d", false},
        {"caf\xe9", "/d", "/d/caf\xe9", true}, // bytes that are no UTF-8
        {"caf?", "/d", "/d/caf\xe9", true},
        {"caf?", "/d", "/d/caf\xc3\xa9", true},  // é as UTF-8 is one character
        {"caf??", "/d", "/d/caf\xc3\xa9", false},
        {"\xff*", "/d", "/d/\xff\xfe", true},
        {"", "/d", "/d/a", false},
    };
    for (const Case& c : cases) {
        const VNTExcludeRules rules = VNTExcludeRules::fromLines(c.patterns);
        const std::string path = c.path;
        // excludes() takes the name beside the path, so both must agree: "/d/a/b.tmp" gives
        // "b.tmp".
        const std::string name = path.substr(path.find_last_of('/') + 1);
        EXPECT_EQ(rules.excludes(c.root, path, name), c.excluded) << c.patterns << " on " << c.path << " below " << c.root;
    }
}

TEST(VNTExcludeRules, PatternsNamingTheScannedFolderAreTold)
{
    // excludes() answers false for the scanned folder, so this separate call tells that a pattern
    // names it.
    EXPECT_TRUE(VNTExcludeRules::fromLines("node_modules").matchesRoot("/dev/app/node_modules"));
    EXPECT_TRUE(VNTExcludeRules::fromLines("/home/*").matchesRoot("/home/u"));
    EXPECT_FALSE(VNTExcludeRules::fromLines("/home/*").matchesRoot("/home/u/x"));
    // "a/b" is relative to the scanned folder, so it can only name something below it.
    EXPECT_FALSE(VNTExcludeRules::fromLines("a/b").matchesRoot("/x/a/b"));
}

} // namespace
