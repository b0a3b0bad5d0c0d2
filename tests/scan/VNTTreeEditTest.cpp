// Copies of a scan tree with entries taken out and put back: every folder
// above totals exactly, the source tree is untouched, and names of any
// length and bytes come through.

#include "scan/VNTTreeEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// /home/ann (own size 4)
//   docs (4): a.pdf 100, deep (4): b.bin 1000, c.bin 10
//   video.mkv 5000
//   <300-byte name> 7
struct Fixture {
    // The sizes given here are each entry's own; with the 4 bytes of every folder the whole tree
    // comes to 6129, the figure the tests start from.
    std::shared_ptr<VNTFileContainer> root = VNTFileContainer::make("/home/ann", 4);
    VNTFileContainer* docs = nullptr;
    VNTFileContainer* deep = nullptr;
    const VNTFileItem* b = nullptr;
    const VNTFileItem* video = nullptr;
    // 302 bytes in all, with a line break and a byte that no UTF-8 text contains, so a copy that
    // cleans or shortens names would no longer be found under this one.
    std::string longName = std::string(300, 'L') + "\n\xff";
    Fixture()
    {
        root->setSizeMeasure(VNTSizeMeasure::DiskUsage);
        docs = root->appendContainer("docs", 4);
        docs->appendItem("a.pdf", 100);
        deep = docs->appendContainer("deep", 4);
        b = deep->appendItem("b.bin", 1000);
        deep->appendItem("c.bin", 10);
        video = root->appendItem("video.mkv", 5000);
        root->appendItem(longName, 7);
        root->valueOfSubitems();
    }
};

// Looks an entry up by its names below the root and gives a folder's whole total or a file's own
// size. A path that leads nowhere also gives 0, so the tests check for absence with find itself.
uint64_t totalAt(const VNTFileContainer& root, std::vector<std::string> names)
{
    const VNTFileItem* item = VNTTreeEdit::find(root, names);
    return item && item->asContainer() ? item->asContainer()->valueOfSubitems() : item ? item->itemSize() : 0;
}

TEST(VNTTreeEdit, LeavingOutEntriesTakesTheirSizeOffEveryFolderAbove)
{
    Fixture f;
    ASSERT_EQ(f.root->valueOfSubitems(), 4u + 4 + 100 + 4 + 1000 + 10 + 5000 + 7);
    // Entries are picked by their address in the source tree, at any depth. Here 6129 loses 1000
    // and 5000 and leaves 129.
    const auto copy = VNTTreeEdit::copy(*f.root, {f.b, f.video});
    EXPECT_EQ(copy->valueOfSubitems(), 4u + 4 + 100 + 4 + 10 + 7);
    EXPECT_EQ(totalAt(*copy, {"docs"}), 4u + 100 + 4 + 10);
    EXPECT_EQ(totalAt(*copy, {"docs", "deep"}), 4u + 10);
    EXPECT_EQ(VNTTreeEdit::find(*copy, {"docs", "deep", "b.bin"}), nullptr);
    EXPECT_EQ(VNTTreeEdit::find(*copy, {"video.mkv"}), nullptr);
    EXPECT_EQ(totalAt(*copy, {f.longName}), 7u);
    EXPECT_EQ(copy->itemName(), "/home/ann");
    EXPECT_EQ(copy->sizeMeasure(), VNTSizeMeasure::DiskUsage);
    // The copied folder has to hang below the copied docs, not point back into the source.
    const VNTFileItem* deep = VNTTreeEdit::find(*copy, {"docs", "deep"});
    EXPECT_EQ(deep->asContainer()->parentContainer()->itemName(), "docs");
    // The source is as it was.
    EXPECT_EQ(f.root->valueOfSubitems(), 4u + 4 + 100 + 4 + 1000 + 10 + 5000 + 7);
    EXPECT_EQ(f.deep->subitems().size(), 2u);

    // A whole folder.
    const auto noDocs = VNTTreeEdit::copy(*f.root, {f.docs});
    EXPECT_EQ(noDocs->valueOfSubitems(), 4u + 5000 + 7);
}

TEST(VNTTreeEdit, PuttingBackFromTheOldTreeRestoresEveryTotalAndPlace)
{
    Fixture f;
    // b lies inside docs, so leaving out both must take its 1000 bytes off once, not twice.
    const auto without = VNTTreeEdit::copy(*f.root, {f.docs, f.b});
    const auto* root = without.get();
    // An insertion names a folder of the tree being copied, a place among its entries, and an
    // entry of another tree. docs comes from the first tree, where b is still inside it, so deep
    // is back at 1014.
    const auto back = VNTTreeEdit::copy(*without, {}, {{root, 0, f.docs}});
    EXPECT_EQ(back->valueOfSubitems(), f.root->valueOfSubitems());
    EXPECT_EQ(back->subitems()[0]->itemName(), "docs");
    EXPECT_EQ(totalAt(*back, {"docs", "deep"}), 4u + 1000 + 10);

    // Into a folder deeper down, at a place past the end (clamped).
    const auto noB = VNTTreeEdit::copy(*f.root, {f.b});
    const auto* deep = VNTTreeEdit::find(*noB, {"docs", "deep"})->asContainer();
    // deep belongs to noB, which has to stay alive until this copy is made. It holds one entry, so
    // place 99 means the end.
    const auto again = VNTTreeEdit::copy(*noB, {}, {{deep, 99, f.b}});
    EXPECT_EQ(again->valueOfSubitems(), f.root->valueOfSubitems());
    EXPECT_EQ(totalAt(*again, {"docs"}), 4u + 100 + 4 + 1000 + 10);
}

TEST(VNTTreeEdit, NamesBelowARootPath)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(VNTTreeEdit::namesBelow("/home/ann", "/home/ann/docs/deep"), (Names{"docs", "deep"}));
    // The root itself gives an empty list, which is a result of its own and not the same as the
    // failure below for a path outside the root. The slash at the end makes no difference.
    EXPECT_EQ(VNTTreeEdit::namesBelow("/home/ann/", "/home/ann"), Names{});
    EXPECT_EQ(VNTTreeEdit::namesBelow("/", "/etc/x"), (Names{"etc", "x"}));
    // The root has to match whole names: anna begins with ann but is another folder.
    EXPECT_FALSE(VNTTreeEdit::namesBelow("/home/ann", "/home/anna/x"));
    EXPECT_FALSE(VNTTreeEdit::namesBelow("/home/ann", "/srv"));
}

} // namespace
