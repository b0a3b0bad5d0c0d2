// Scan-tree nodes: defaults, totals and their cache, child order, exact name bytes, descriptions.
#include "scan/VNTFileContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(VNTFileContainerTest, MadeEmptyHasDefaultNameNoChildrenAndNoParent)
{
    auto container = VNTFileContainer::make();
    EXPECT_EQ(container->itemName(), "Empty Item");
    EXPECT_EQ(container->itemSize(), 0u);
    EXPECT_TRUE(container->subitems().empty());
    EXPECT_EQ(container->parentContainer(), nullptr);
    EXPECT_TRUE(container->isContainer());

    auto file = VNTFileItem::make();
    EXPECT_EQ(file->itemName(), "Empty Item");
    EXPECT_FALSE(file->isContainer());
    EXPECT_EQ(file->asContainer(), nullptr);
}

TEST(VNTFileContainerTest, TotalAddsOwnSizesAndEveryDescendantFile)
{
    // A folder's own size counts even when it has no children.
    auto empty = VNTFileContainer::make("empty", 9);
    EXPECT_EQ(empty->valueOfSubitems(), 9u);

    auto root = VNTFileContainer::make("root", 5);
    root->appendItem("ten", 10);
    VNTFileContainer* sub = root->appendContainer("sub", 0);
    sub->appendItem("seven", 7);
    // 5 of its own, 10 from the file, and 0 + 7 from the folder below.
    EXPECT_EQ(root->valueOfSubitems(), 22u);
    EXPECT_EQ(sub->valueOfSubitems(), 7u);
    EXPECT_EQ(sub->parentContainer(), root.get());

    // Past 2^64 - 1 a total stays at that limit, through any depth, never wrapping.
    constexpr uint64_t kHalf = (uint64_t(1) << 63) - 1;
    // Two of these files reach 2^64 - 2, so the third is the one that would wrap, to 2^63 - 3.
    auto huge = VNTFileContainer::make("huge", 0);
    for (const char* name : {"a", "b", "c"})
        huge->appendItem(name, kHalf);
    EXPECT_EQ(huge->valueOfSubitems(), ~uint64_t(0));
    // Here the folder's own size is already at the limit, and the single byte two levels down
    // would wrap the total to 0.
    auto nested = VNTFileContainer::make("nested", ~uint64_t(0));
    nested->appendContainer("inner", 0)->appendItem("one", 1);
    EXPECT_EQ(nested->valueOfSubitems(), ~uint64_t(0));
}

TEST(VNTFileContainerTest, CachedTotalFollowsLaterChanges)
{
    auto root = VNTFileContainer::make("root", 0);
    VNTFileContainer* a = root->appendContainer("a", 0);
    VNTFileContainer* b = a->appendContainer("b", 0);
    VNTFileItem* file = b->appendItem("f", 100);
    // Reading the totals first lets them be cached at the top and at the bottom. Without these
    // reads the later checks would pass even if a change left stale totals in the folders above.
    EXPECT_EQ(root->valueOfSubitems(), 100u);
    EXPECT_EQ(b->valueOfSubitems(), 100u);

    file->setItemSize(40);
    EXPECT_EQ(root->valueOfSubitems(), 40u);
    b->appendItem("g", 2);
    EXPECT_EQ(a->valueOfSubitems(), 42u);
    // A folder's own size counts for itself and the folders above it, not for those below: root
    // becomes 1000 + 42 while b stays at 42.
    a->setItemSize(1000);
    EXPECT_EQ(root->valueOfSubitems(), 1042u);
    EXPECT_EQ(b->valueOfSubitems(), 42u);
}

TEST(VNTFileContainerTest, ChildrenKeepAppendOrderThroughGrowthAndReserve)
{
    // Both ways of filling the list must give the same result: growing step by step, and room set
    // aside beforehand.
    for (const bool reserve : {false, true}) {
        auto root = VNTFileContainer::make("root", 0);
        constexpr int kCount = 20000; // past the size where lists move to the heap
        if (reserve)
            root->reserveSubitems(kCount);
        uint64_t expected = 0;
        // Every third child is a folder, so the list mixes both kinds and an order kept per kind
        // would show up.
        for (int i = 0; i < kCount; ++i) {
            if (i % 3 == 0)
                root->appendContainer("d" + std::to_string(i), 0);
            else
                root->appendItem("f" + std::to_string(i), uint64_t(i));
            expected += i % 3 == 0 ? 0 : uint64_t(i);
        }
        VNTSubitems children = root->subitems();
        // ASSERT stops here on a wrong count, before the loop below indexes past the end.
        ASSERT_EQ(children.size(), std::size_t(kCount));
        for (int i = 0; i < kCount; ++i) {
            ASSERT_EQ(children[i]->itemName(), (i % 3 == 0 ? "d" : "f") + std::to_string(i)) << "reserve " << reserve;
            ASSERT_EQ(children[i]->isContainer(), i % 3 == 0);
        }
        EXPECT_EQ(root->valueOfSubitems(), expected);
    }
}

TEST(VNTFileContainerTest, NamesKeepTheirExactBytesWhateverTheirLength)
{
    // The length is passed because the name holds a zero byte; without it the string would end
    // after \xfe and lose the c.
    const std::string odd("a\nb\xff\xfe\0c", 7);
    // 300 is more than a single length byte can hold.
    const std::string longName(300, 'x');
    auto root = VNTFileContainer::make(longName, 0);
    VNTFileItem* item = root->appendItem(odd, 1);
    VNTFileContainer* folder = root->appendContainer(longName + "y", 0);
    EXPECT_EQ(root->itemName(), longName);
    EXPECT_EQ(item->itemName(), odd);
    EXPECT_EQ(folder->itemName(), longName + "y");

    // Renaming to a shorter, a longer and then a shorter name again.
    item->setItemName("ab");
    EXPECT_EQ(item->itemName(), "ab");
    item->setItemName("a much longer name than before");
    EXPECT_EQ(item->itemName(), "a much longer name than before");
    item->setItemName("");
    EXPECT_EQ(item->itemName(), "");
    root->setItemName("/home/someone");
    EXPECT_EQ(root->itemName(), "/home/someone");
    // Renaming the item and the parent must leave the bytes of a neighbouring name untouched.
    EXPECT_EQ(folder->itemName(), longName + "y");
}

TEST(VNTFileContainerTest, DescriptionDescribesTheWholeSubtree)
{
    // Units are decimal: 2048 / 1000 is 2.048, shown as 2.05 KB.
    EXPECT_EQ(VNTFileItem::make("a.txt", 2048)->description(), "ITEM a.txt size:2.05 KB");

    auto root = VNTFileContainer::make("root", 5);
    root->appendItem("a", 1500);
    VNTFileContainer* sub = root->appendContainer("sub", 0);
    sub->appendItem("b", 500);
    root->appendItem("c", 0);
    // A folder's own size is printed as a plain number and its total with a unit. The text of sub
    // ends with a newline of its own and the parent adds another, hence the empty line before c.
    EXPECT_EQ(root->description(),
              "ITEM root size:5, total: 2.00 KB\n"
              "subitem: ITEM a size:1.50 KB\n"
              "subitem: ITEM sub size:0, total: 0.50 KB\n"
              "subitem: ITEM b size:0.50 KB\n"
              "\n"
              "subitem: ITEM c size:0.00 KB\n");
}

TEST(VNTFileContainerTest, BuildStringUsesDashesForMinusOneOnly)
{
    EXPECT_EQ(VNTFileItem::buildString(VNTNumber::fromSigned(-1)), "--");
    // 4294967295 has the same bits as a 32-bit -1, yet it is a real size and must not turn into
    // dashes.
    EXPECT_EQ(VNTFileItem::buildString(VNTNumber::fromUnsigned(4294967295u)), "4.29 GB");
    // The unit is picked before rounding: 999999 is below a million, so it stays in KB although
    // 999.999 rounds up to 1000.00.
    EXPECT_EQ(VNTFileItem::buildString(VNTNumber::fromUnsigned(999999)), "1000.00 KB");
}

TEST(VNTFileContainerTest, VeryDeepTreeHasTotalAndDescriptionWithoutRecursion)
{
    auto root = VNTFileContainer::make("root", 0);
    VNTFileContainer* level = root.get();
    // Deep enough that one stack frame per level could exhaust a thread's stack. Dropping root at
    // the end of the test has to cope with the same depth.
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i)
        level = level->appendContainer("d", 0);
    level->appendItem("leaf", 3);
    EXPECT_EQ(root->valueOfSubitems(), 3u);
    EXPECT_EQ(root->description().size() > std::size_t(kDepth) * 10, true);
}

TEST(VNTFileContainerTest, LevelKeepsItsTreeAliveAfterTheRootIsDropped)
{
    auto root = VNTFileContainer::make("root", 0);
    VNTFileContainer* sub = root->appendContainer("sub", 0);
    sub->appendItem("kept", 12);
    // This shares ownership of the whole tree with root but points at sub. The raw pointer from
    // appendContainer owns nothing, so without it the reset below would free sub as well.
    std::shared_ptr<VNTFileContainer> level(root, sub);
    root.reset();
    EXPECT_EQ(level->subitems()[0]->itemName(), "kept");
    EXPECT_EQ(level->valueOfSubitems(), 12u);
    EXPECT_NE(level->parentContainer(), nullptr);
}

TEST(VNTFileContainerTest, ThreadsReadingTotalsAtOnceAgree)
{
    auto root = VNTFileContainer::make("root", 0);
    uint64_t expected = 0;
    for (int i = 0; i < 50; ++i) {
        VNTFileContainer* sub = root->appendContainer("s" + std::to_string(i), 0);
        for (int j = 0; j < 200; ++j) {
            sub->appendItem("f", uint64_t(i * j));
            expected += uint64_t(i * j);
        }
    }
    // Each thread writes only its own slot, so the results need no lock. No total has been read
    // yet, so the threads all start without one cached by an earlier read.
    std::vector<uint64_t> seen(8);
    std::vector<std::thread> readers;
    // t is captured by value because the loop goes on changing it; seen and root can be captured
    // by reference since the threads are joined before either goes away.
    for (std::size_t t = 0; t < seen.size(); ++t)
        readers.emplace_back([&, t] { seen[t] = root->valueOfSubitems(); });
    for (auto& reader : readers)
        reader.join();
    // The expected sum is 1225 * 19900 = 24377500, the sum of all i times the sum of all j.
    for (uint64_t value : seen)
        EXPECT_EQ(value, expected);
}

} // namespace
