// Search over a scan tree: the query forms, the case rule, globs, size
// bounds, and the filtered tree (what is shown, what each folder totals),
// single-threaded and split among threads, with cancellation.
#include "scan/VNTGlob.h"
#include "scan/VNTNameFold.h"
#include "scan/VNTSearchQuery.h"
#include "scan/VNTTreeFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Every entry of the tree as "path" for files and "path/ total" for folders,
// depth first in listing order.
void collect(const VNTFileContainer& folder, const std::string& prefix, std::vector<std::string>& out)
{
    // Goes down by recursion, so it suits the small fixture but not the chain of 200000 folders
    // further down, which is checked by its totals instead.
    for (const VNTFileItem* child : folder.subitems()) {
        const std::string path = prefix + std::string(child->itemName());
        if (const VNTFileContainer* sub = child->asContainer()) {
            // The total comes from the tree under test, so a folder that kept the size of a hidden
            // entry shows up as a wrong line.
            out.push_back(path + "/ " + std::to_string(sub->valueOfSubitems()));
            collect(*sub, path + "/", out);
        } else {
            out.push_back(path);
        }
    }
}

std::vector<std::string> visible(const VNTFileContainer& root)
{
    std::vector<std::string> out;
    collect(root, "", out);
    return out;
}

std::shared_ptr<VNTFileContainer> fixture()
{
    // Folders have no size of their own here, so each total in the expected lists is just the sum
    // of the files shown below that folder.
    auto root = VNTFileContainer::make("/home/u", 0);
    root->appendItem("README.md", 10);
    root->appendItem("big video.mkv", 3'000'000'000);
    VNTFileContainer* docs = root->appendContainer("Docs", 0);
    docs->appendItem("report final.PDF", 2'000'000);
    docs->appendItem("<b>bold</b>.txt", 5);
    // The first two bytes are not valid UTF-8, while the rest is plain ASCII that a name search
    // must still find.
    docs->appendItem("\xff\xfe report.bin", 7);
    VNTFileContainer* umlaut = docs->appendContainer("\xc3\x84rger", 0); // Ärger
    umlaut->appendItem("\xd0\x9c\xd0\x98\xd0\xa0.txt", 20);          // МИР.txt
    // Stands for 12 files of 40 bytes together and is listed as "12 smaller files". Its folder
    // totals 60 with it and 20 without it, which tells the two apart in the cases below.
    umlaut->appendGathered(12, 40);
    VNTFileContainer* modules = root->appendContainer("node_modules", 0);
    modules->appendContainer("left-pad", 0)->appendItem("index.js", 100);
    modules->appendItem("x", 1);
    root->appendContainer("empty", 0);
    return root;
}

// The expected list is in listing order and exact, so an entry too many fails as surely as one
// missing.
struct Case {
    const char* name;
    const char* query;
    std::vector<std::string> expected;
};

TEST(VNTTreeFilter, QueriesShowTheMatchesAndTheFoldersOnTheWay)
{
    // A folder on the way to a match totals what is shown and not what it holds: for "report" Docs
    // has 2000000 + 7 = 2000007, without the 5 bytes of the bold file. A folder that matches by
    // its own name keeps everything below it, so Ärger found by name shows 60, but 20 when just
    // the file inside matches.
    const std::vector<Case> cases = {
        {"name part, any case", "readme", {"README.md"}},
        {"name part with a space", "t fin", {"Docs/ 2000000", "Docs/report final.PDF"}},
        {"name part in names that are not UTF-8",
         "report",
         {"Docs/ 2000007", "Docs/report final.PDF", "Docs/\xff\xfe report.bin"}},
        {"raw bytes that are not UTF-8", "\xff\xfe", {"Docs/ 7", "Docs/\xff\xfe report.bin"}},
        {"markup is a name like any other", "<b>", {"Docs/ 5", "Docs/<b>bold</b>.txt"}},
        {"capital letters beyond ASCII", "\xc3\xa4rger", // ärger
         {"Docs/ 60", "Docs/\xc3\x84rger/ 60", "Docs/\xc3\x84rger/\xd0\x9c\xd0\x98\xd0\xa0.txt",
          "Docs/\xc3\x84rger/12 smaller files"}},
        {"Cyrillic folded", "\xd0\xbc\xd0\xb8\xd1\x80", // мир
         {"Docs/ 20", "Docs/\xc3\x84rger/ 20", "Docs/\xc3\x84rger/\xd0\x9c\xd0\x98\xd0\xa0.txt"}},
        {"a folder matching by name comes whole",
         "node_modules",
         {"node_modules/ 101", "node_modules/left-pad/ 100", "node_modules/left-pad/index.js", "node_modules/x"}},
        {"glob on the whole name", "*.pdf", {"Docs/ 2000000", "Docs/report final.PDF"}},
        {"glob question mark is one character", "?rger", {"Docs/ 60", "Docs/\xc3\x84rger/ 60",
          "Docs/\xc3\x84rger/\xd0\x9c\xd0\x98\xd0\xa0.txt", "Docs/\xc3\x84rger/12 smaller files"}},
        {"glob that needs the whole name", "index", {"node_modules/ 100", "node_modules/left-pad/ 100",
          "node_modules/left-pad/index.js"}},
        {"glob anchored", "index*s", {"node_modules/ 100", "node_modules/left-pad/ 100",
          "node_modules/left-pad/index.js"}},
        {"size above", ">1G", {"big video.mkv"}},
        {"size above, inclusive, with a space and unit", ">= 2 MB", {"big video.mkv", "Docs/ 2000000", "Docs/report final.PDF"}},
        {"size below leaves gathered entries out",
         "<6",
         {"Docs/ 5", "Docs/<b>bold</b>.txt", "node_modules/ 1", "node_modules/x"}},
        {"an empty folder matching by name", "empt", {"empty/ 0"}},
        {"nothing matches", "zzz", {}},
        {"'>' that is no size is a name part", ">x", {}},
    };
    const auto root = fixture();
    for (const Case& c : cases) {
        // With four threads the entries must come out in the same order as with one, since the
        // lists are compared line by line.
        for (unsigned threads : {1u, 4u}) {
            const VNTTreeFilter::Result result = VNTTreeFilter::filter(*root, VNTSearchQuery::parse(c.query), threads);
            // A search without a match still gives a tree, a root with nothing in it; a missing
            // tree is what cancelling gives.
            ASSERT_TRUE(result.tree) << c.name;
            EXPECT_EQ(result.tree->itemName(), "/home/u") << c.name;
            EXPECT_EQ(visible(*result.tree), c.expected) << c.name << " threads " << threads;
        }
    }
}

TEST(VNTTreeFilter, CountsMatchesAndKeepsTheSourceTreeAsItWas)
{
    const auto root = fixture();
    // Listed before the search and compared after it, since the filter works on a tree that others
    // may still be showing.
    const std::vector<std::string> before = visible(*root);
    const auto result = VNTTreeFilter::filter(*root, VNTSearchQuery::parse("e"), 2);
    ASSERT_TRUE(result.tree);
    // README.md, big video.mkv, report final.PDF, " report.bin", Ärger,
    // node_modules (its left-pad and index.js come with it, not counted), empty.
    EXPECT_EQ(result.matches, 7u);
    EXPECT_EQ(visible(*root), before);
    // 10 + 3000000000 for the two files at the top, 2000000 + 5 + 7 + 20 + 40 below Docs, and 100
    // + 1 below node_modules.
    EXPECT_EQ(root->valueOfSubitems(), 3'002'000'183u);
}

TEST(VNTTreeFilter, AnEmptyTreeGivesAnEmptyRoot)
{
    const auto root = VNTFileContainer::make("/empty", 0);
    // More threads than there is work: with no entry to share out, the filter still has to finish
    // and give a root.
    const auto result = VNTTreeFilter::filter(*root, VNTSearchQuery::parse("a"), 4);
    ASSERT_TRUE(result.tree);
    EXPECT_EQ(result.tree->subitems().size(), 0u);
    EXPECT_EQ(result.tree->valueOfSubitems(), 0u);
    EXPECT_EQ(result.matches, 0u);
}

// Many folders, so the work is split into pieces at several depths, and one
// chain deeper than any stack would take by recursion.
TEST(VNTTreeFilter, SplitWorkGivesTheSameTreeAsOneThread)
{
    auto root = VNTFileContainer::make("/wide", 0);
    // Gives 30 folders with 20 folders each, 600 at the second level, and every one of them holds
    // something to find.
    for (int a = 0; a < 30; ++a) {
        VNTFileContainer* first = root->appendContainer("a" + std::to_string(a), 0);
        for (int b = 0; b < 20; ++b) {
            VNTFileContainer* second = first->appendContainer("b" + std::to_string(b), 0);
            // f runs from 0 to 4, so the odd values 1 and 3 give two hits of 2 and 4 bytes in each
            // folder, and the other three files have to go.
            for (int f = 0; f < 5; ++f)
                second->appendItem((f % 2 ? "hit" : "miss") + std::to_string(a * b + f), uint64_t(f + 1));
        }
        // A match beside the subfolders, so a folder whose children are handled as separate pieces
        // also has an entry of its own to keep.
        first->appendItem("hit-top", 1000);
    }
    VNTFileContainer* deep = root->appendContainer("deep", 0);
    // None of these names matches, so the whole chain is there just because of the file at its
    // end. Building, filtering, totalling and freeing it all have to do without recursion.
    for (int d = 0; d < 200000; ++d)
        deep = deep->appendContainer("d", 0);
    deep->appendItem("hit-deep", 9);

    // Written in capitals while the names are in small letters, so the query has to be folded as
    // well as the names.
    const VNTSearchQuery query = VNTSearchQuery::parse("HIT");
    const auto one = VNTTreeFilter::filter(*root, query, 1);
    const auto many = VNTTreeFilter::filter(*root, query, 8);
    ASSERT_TRUE(one.tree && many.tree);
    // 1200 hits in the second-level folders, 30 named hit-top and the one at the end of the chain:
    // 1231.
    EXPECT_EQ(one.matches, 30u * 20u * 2u + 30u + 1u);
    EXPECT_EQ(many.matches, one.matches);
    // 600 folders with 6 bytes each, 30 files of 1000 and the last 9 bytes: 33609.
    EXPECT_EQ(one.tree->valueOfSubitems(), 30u * 20u * (2 + 4) + 30u * 1000u + 9u);
    EXPECT_EQ(many.tree->valueOfSubitems(), one.tree->valueOfSubitems());
    // Parents link up in the new tree, as drilling up needs.
    const VNTFileContainer* firstFolder = many.tree->subitems()[0]->asContainer();
    ASSERT_NE(firstFolder, nullptr);
    EXPECT_EQ(firstFolder->parentContainer(), many.tree.get());
    // Checked one level further down too, where a folder may have been built by another thread
    // than its parent.
    EXPECT_EQ(firstFolder->subitems()[0]->asContainer()->parentContainer(), firstFolder);
}

TEST(VNTTreeFilter, ACancelledFilterHandsBackNoTree)
{
    const auto root = fixture();
    // Set before the call, so the outcome does not depend on how fast the filter runs.
    std::atomic<bool> cancel{true};
    const auto result = VNTTreeFilter::filter(*root, VNTSearchQuery::parse("e"), 2, &cancel);
    EXPECT_FALSE(result.tree);
}

TEST(VNTSearchQuery, Forms)
{
    struct Form {
        const char* text;
        VNTSearchQuery::Kind kind;
        uint64_t bound;
    };
    using K = VNTSearchQuery::Kind;
    // Units are powers of 1000, in either case and with an optional b, and spaces around the parts
    // do not count: " > 1.5 kb " is 1500. A number too large for 64 bits is held at the maximum
    // instead of wrapping round to a small bound. Text after the sign that does not read fully as
    // a size, such as 1Q or 1GiB, makes the whole query a name part.
    const std::vector<Form> forms = {
        {"", K::Empty, 0},           {"abc", K::NamePart, 0},      {"a*c", K::Glob, 0},
        {"a?c", K::Glob, 0},         {">1G", K::SizeAbove, 1'000'000'000}, {"<10M", K::SizeBelow, 10'000'000},
        {" > 1.5 kb ", K::SizeAbove, 1500}, {">=300", K::SizeAbove, 300}, {"<2t", K::SizeBelow, 2'000'000'000'000},
        {">1Q", K::NamePart, 0},     {">", K::NamePart, 0},        {"<>", K::NamePart, 0},
        {">99999999999999T", K::SizeAbove, UINT64_MAX}, {">1GiB", K::NamePart, 0}, {"> b", K::NamePart, 0},
    };
    for (const Form& f : forms) {
        const VNTSearchQuery q = VNTSearchQuery::parse(f.text);
        EXPECT_EQ(q.kind(), f.kind) << f.text;
        // The 0 given for the other kinds is a filler and is not compared.
        if (q.isSizeBound()) {
            EXPECT_EQ(q.bound(), f.bound) << f.text;
        }
    }
    // Both signs give the kind SizeAbove, so whether the bound itself counts has to be kept apart
    // from the kind: a file of exactly 300 bytes passes with >= and fails with >.
    EXPECT_TRUE(VNTSearchQuery::parse(">=300").matchesFile("x", 300));
    EXPECT_FALSE(VNTSearchQuery::parse(">300").matchesFile("x", 300));
    // A size query matches no name, otherwise a folder would be taken whole by its name.
    EXPECT_FALSE(VNTSearchQuery::parse(">1").matchesName("x"));
}

TEST(VNTGlob, EdgeCases)
{
    using VNTGlob::Slashes;
    struct G {
        const char* pattern;
        const char* text;
        // With Separate neither the star nor the question mark takes a slash, as paths need; with
        // Plain a slash is a character like any other.
        Slashes slashes;
        bool expected;
    };
    // In aXbXb the star first meets a b that is not the last character and has to be stretched to
    // the second one. The long row of a without a b at its end is there for time: a matcher that
    // tried every way of sharing the letters among seven stars would not finish.
    const std::vector<G> cases = {
        {"*", "", Slashes::Plain, true},
        {"", "", Slashes::Plain, true},
        {"", "a", Slashes::Plain, false},
        {"?", "", Slashes::Plain, false},
        {"a*", "a", Slashes::Plain, true},
        {"*a*b*c*", "xaybzc", Slashes::Plain, true},
        {"*a*b*c*", "xaybz", Slashes::Plain, false},
        {"**", "abc", Slashes::Plain, true},
        {"a*b", "aXbXb", Slashes::Plain, true},
        {"a*b", "aXbXc", Slashes::Plain, false},
        {"?", "\xc3\xa9", Slashes::Plain, true},      // é is one character
        {"??", "\xc3\xa9", Slashes::Plain, false},
        {"?", "\xff", Slashes::Plain, true},           // a byte that is no UTF-8
        {"?\xfe", "\xff\xfe", Slashes::Plain, true},
        {"/home/*/.cache", "/home/u/.cache", Slashes::Separate, true},
        {"/home/*/.cache", "/home/u/x/.cache", Slashes::Separate, false},
        {"/home/*", "/home/u/x", Slashes::Separate, false},
        {"a?b", "a/b", Slashes::Separate, false},
        {"a?b", "a/b", Slashes::Plain, true},
        {"*.txt", "a.TXT", Slashes::Plain, false},      // globs alone are exact; search folds first
        {"a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", Slashes::Plain, false},
    };
    for (const G& g : cases)
        EXPECT_EQ(VNTGlob::matches(g.pattern, g.text, g.slashes), g.expected) << g.pattern << " ~ " << g.text;
}

TEST(VNTNameFold, KeepsLengthAndFoldsOnlyValidLetters)
{
    // Folding must leave the number of bytes as it was, so each result here is as long as its
    // input.
    EXPECT_EQ(VNTNameFold::folded("ABC xyz"), "abc xyz");
    EXPECT_EQ(VNTNameFold::folded("\xc3\x84\xc3\x96\xc3\x9c"), "\xc3\xa4\xc3\xb6\xc3\xbc"); // ÄÖÜ
    // The multiplication sign lies in the middle of the accented capitals, so a plain range check
    // would turn it into the division sign.
    EXPECT_EQ(VNTNameFold::folded("\xc3\x97"), "\xc3\x97");                               // × stays
    // Here the lead byte changes as well, from ce to cf: the small sigma lies in the next block of
    // 64 code points.
    EXPECT_EQ(VNTNameFold::folded("\xce\xa3"), "\xcf\x83");                               // Σ → σ
    // In this block capital and small letters alternate, so the step is 1 and not the 32 of the
    // block before.
    EXPECT_EQ(VNTNameFold::folded("\xc5\x81"), "\xc5\x82");                               // Ł → ł
    EXPECT_EQ(VNTNameFold::folded("\xc3"), "\xc3");                                       // cut short
    // The literal is in two parts because a hex escape takes in every hex digit that follows, and
    // A is one. The lone lead byte must stay and must not swallow the letter after it.
    EXPECT_EQ(VNTNameFold::folded("\xc3" "A"), "\xc3" "a");
    // This is the Kelvin sign, whose small form is the one-byte k; folding it would change the
    // length.
    EXPECT_EQ(VNTNameFold::folded("\xe2\x84\xaa"), "\xe2\x84\xaa"); // three-byte sequences stay
    // Eight bytes at a time and one at a time agree, at every ASCII byte.
    std::string all;
    for (int c = 1; c < 128; ++c)
        all += static_cast<char>(c);
    std::string expected = all;
    // Worked out one byte at a time, apart from the code under test: A is 65 and becomes 97.
    for (char& c : expected)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    EXPECT_EQ(VNTNameFold::folded(all), expected);
    // The signs are the direct neighbours of the letter ranges, where a check that is off by one
    // would show. The text has 17 bytes and the two of É are the 16th and 17th, so the letter lies
    // across the end of the second group of eight.
    EXPECT_EQ(VNTNameFold::folded("@[`{AZaz\x7f@[`{AZ\xc3\x89"), "@[`{azaz\x7f@[`{az\xc3\xa9");
}

} // namespace
