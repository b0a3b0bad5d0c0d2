// Comparing two scan trees: entry states by exact name, folder changes as
// total changes, the two growth lists, and the trees that cannot be compared.
#include "scan/VNTTreeDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = VNTTreeDiff::State;

struct Trees {
    std::shared_ptr<VNTFileContainer> before = VNTFileContainer::make("/data", 0);
    std::shared_ptr<VNTFileContainer> after = VNTFileContainer::make("/data", 0);
};

// One folder scanned twice: a file grown, one removed, one the same, a
// folder with a new file, a folder renamed, a folder added, one shrunk, a
// file that became a folder, and a deep folder named by bytes that are not
// UTF-8 whose own files grew.
Trees changedFolder()
{
    Trees t;
    VNTFileContainer& b = *t.before;
    b.appendItem("grow.txt", 100);
    b.appendItem("gone.txt", 50);
    b.appendItem("same.txt", 10);
    VNTFileContainer* docs = b.appendContainer("docs", 0);
    docs->appendItem("a", 10);
    docs->appendItem("b", 20);
    b.appendContainer("renamed-old", 0)->appendItem("x", 5);
    b.appendContainer("shrink", 0)->appendItem("big", 1000);
    b.appendItem("kind", 7);
    b.appendContainer("deep", 0)->appendContainer("\xff", 0)->appendItem("k", 1);

    VNTFileContainer& a = *t.after;
    a.appendContainer("shrink", 0)->appendItem("big", 10); // another listing order
    a.appendItem("same.txt", 10);
    a.appendItem("grow.txt", 300);
    docs = a.appendContainer("docs", 0);
    docs->appendItem("a", 10);
    docs->appendItem("b", 20);
    docs->appendItem("c", 400);
    a.appendContainer("renamed-new", 0)->appendItem("x", 5);
    VNTFileContainer* added = a.appendContainer("added", 0);
    for (const char* name : {"p", "q", "r"})
        added->appendItem(name, 100);
    a.appendContainer("kind", 0)->appendItem("f", 3);
    VNTFileContainer* odd = a.appendContainer("deep", 0)->appendContainer("\xff", 0);
    odd->appendItem("k", 1);
    odd->appendItem("l", 50);
    return t;
}

std::string describe(const VNTTreeDiff::Entry& e)
{
    return std::string(e.name) + (e.isFolder ? "/" : "") + " " + std::to_string(e.oldSize) + ">" +
           std::to_string(e.newSize) + " " + std::string(VNTTreeDiff::stateName(e.state));
}

std::vector<std::string> describe(const std::vector<VNTTreeDiff::Entry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(describe(e));
    return out;
}

std::vector<std::string> describe(const std::vector<VNTTreeDiff::Growth>& list)
{
    std::vector<std::string> out;
    for (const auto& g : list)
        out.push_back(g.path + " " + std::to_string(g.change));
    return out;
}

TEST(VNTTreeDiff, EveryEntryOfALevelHasItsStateByExactName)
{
    Trees t = changedFolder();
    std::string error;
    auto diff = VNTTreeDiff::compare(t.before, t.after, error);
    ASSERT_TRUE(diff) << error;
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(t.before.get(), t.after.get())),
              (std::vector<std::string>{
                  "added/ 0>300 new", "deep/ 1>51 grown", "docs/ 30>430 grown", "gone.txt 50>0 gone",
                  "grow.txt 100>300 grown",
                  "kind 7>0 gone", "kind/ 0>3 new", // a file that became a folder is two entries
                  "renamed-new/ 0>5 new", "renamed-old/ 5>0 gone", // a rename is gone plus new
                  "same.txt 10>10 same", "shrink/ 1000>10 shrunk"}));

    // A level present on one side only: everything in it is new (or gone).
    const VNTFileContainer* added = t.after->subitems()[5]->asContainer();
    ASSERT_EQ(added->itemName(), "added");
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(nullptr, added)),
              (std::vector<std::string>{"p 0>100 new", "q 0>100 new", "r 0>100 new"}));
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(added, nullptr)),
              (std::vector<std::string>{"p 100>0 gone", "q 100>0 gone", "r 100>0 gone"}));
}

// A change is its sign and magnitude, whatever the two sizes: a difference
// past 2^63 must not flip its sign, nor a saturated total wrap.
TEST(VNTTreeDiff, ChangesOfAnySizeKeepTheirSignAndMagnitude)
{
    constexpr uint64_t kMax = ~uint64_t(0);
    const struct {
        const char* name;
        uint64_t before, after;
        const char* state;
        bool negative;
        uint64_t magnitude;
    } cases[] = {
        {"grown past 2^63", 0, (uint64_t(1) << 63) + 1, "grown", false, (uint64_t(1) << 63) + 1},
        {"shrunk by almost everything", kMax, 7, "shrunk", true, kMax - 7},
        {"shrunk by one", kMax, kMax - 1, "shrunk", true, 1},
        {"grown to the limit", 1, kMax, "grown", false, kMax - 1},
        {"same at the limit", kMax, kMax, "same", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trees t;
        t.before->appendContainer("f", 0)->appendItem("x", c.before);
        t.after->appendContainer("f", 0)->appendItem("x", c.after);
        const auto entries = VNTTreeDiff::compareLevel(t.before.get(), t.after.get());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(VNTTreeDiff::stateName(entries[0].state), c.state);
        EXPECT_EQ(entries[0].change().negative, c.negative);
        EXPECT_EQ(entries[0].change().magnitude, c.magnitude);
        std::string error;
        const auto diff = VNTTreeDiff::compare(t.before, t.after, error);
        ASSERT_TRUE(diff) << error;
        const std::vector<std::string> grown =
            c.negative || c.magnitude == 0 ? std::vector<std::string>{}
                                           : std::vector<std::string>{"f " + std::to_string(c.magnitude)};
        EXPECT_EQ(describe(diff->ownGrowth()), grown);
    }
}

// A folder one scan could not read is empty in its tree: its entries are
// unknown, not gone, and the folder did not shrink.
TEST(VNTTreeDiff, FoldersAScanCouldNotReadAreUnreadableNotShrunk)
{
    Trees t;
    VNTFileContainer* locked = t.before->appendContainer("locked", 0);
    locked->appendItem("secret", 900);
    t.before->appendContainer("fine", 0)->appendItem("x", 5);
    t.after->appendContainer("locked", 0)->markUnreadable();
    t.after->appendContainer("fine", 0)->appendItem("x", 5);
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(t.before.get(), t.after.get())),
              (std::vector<std::string>{"fine/ 5>5 same", "locked/ 900>0 unreadable"}));
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(locked, t.after->subitems()[0]->asContainer())),
              (std::vector<std::string>{"secret 900>0 unreadable"}));
    // The other way round: unreadable then, readable now.
    EXPECT_EQ(describe(VNTTreeDiff::compareLevel(t.after.get(), t.before.get())),
              (std::vector<std::string>{"fine/ 5>5 same", "locked/ 0>900 unreadable"}));
}

TEST(VNTTreeDiff, GrowthListsFindWhereTheSpaceWent)
{
    Trees t = changedFolder();
    std::string error;
    auto diff = VNTTreeDiff::compare(t.before, t.after, error);
    ASSERT_TRUE(diff) << error;
    // Own files: docs gained c; added is all new; the root's own files gained
    // 200 - 50 - 7; the folder named by the byte ff gained l.
    EXPECT_EQ(describe(diff->ownGrowth()),
              (std::vector<std::string>{"docs 400", "added 300", ". 143", "deep/\xff 50", "renamed-new 5", "kind 3"}));
    // Only "added" grew with no one entry accounting for most of its growth.
    EXPECT_EQ(describe(diff->spreadGrowth()), (std::vector<std::string>{"added 300"}));
}

TEST(VNTTreeDiff, ListsKeepTheTenLargestOfManyFolders)
{
    Trees t;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i);
        t.before->appendContainer(name, 0)->appendItem("x", 1);
        VNTFileContainer* grown = t.after->appendContainer(name, 0);
        grown->appendItem("x", 1);
        grown->appendItem("y", uint64_t(i) * 10);
        grown->appendItem("z", uint64_t(i) * 10);
    }
    std::string error;
    auto diff = VNTTreeDiff::compare(t.before, t.after, error);
    ASSERT_TRUE(diff) << error;
    std::vector<std::string> expected;
    for (int i = 29; i >= 20; --i)
        expected.push_back("f" + std::to_string(i) + " " + std::to_string(i * 20));
    EXPECT_EQ(describe(diff->ownGrowth()), expected);
    // The root grew by all of it, spread over thirty folders.
    expected.insert(expected.begin(), ". 8700");
    expected.pop_back();
    EXPECT_EQ(describe(diff->spreadGrowth()), expected);
}

TEST(VNTTreeDiff, ATreeComparedWithItselfIsTheSameEverywhere)
{
    Trees t = changedFolder();
    std::string error;
    auto diff = VNTTreeDiff::compare(t.after, t.after, error);
    ASSERT_TRUE(diff) << error;
    for (const auto& entry : VNTTreeDiff::compareLevel(t.after.get(), t.after.get()))
        EXPECT_EQ(entry.state, State::Same) << describe(entry);
    EXPECT_TRUE(diff->ownGrowth().empty());
    EXPECT_TRUE(diff->spreadGrowth().empty());
}

TEST(VNTTreeDiff, TreesOfDifferentMeasuresAreRefused)
{
    Trees t = changedFolder();
    t.after->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    std::string error;
    EXPECT_FALSE(VNTTreeDiff::compare(t.before, t.after, error));
    EXPECT_EQ(error, "the old result measures file-size and the new one disk-usage; only results of one measure can "
                     "be compared");
    EXPECT_FALSE(VNTTreeDiff::compare(nullptr, t.after, error));
}

} // namespace
