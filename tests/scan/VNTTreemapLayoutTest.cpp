// The map's geometry: edge levels from empty to a million entries and sizes
// near 2^64, every byte and every pixel accounted for, the tile limit,
// headers, cancellation, hit testing and moving between tiles; the kinds of
// files; the shading of the buffer.
#include "scan/VNTTreemapLayout.h"

#include "scan/VNTFileContainer.h"
#include "scan/VNTFileKind.h"
#include "scan/VNTTreemapShading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include <algorithm>

namespace {

using Tree = std::shared_ptr<VNTFileContainer>;
using Status = VNTTreemapLayout::Status;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The size a tile must carry for an entry: everything below a folder, or the file's own size.
uint64_t totalOf(const VNTFileItem& item)
{
    const VNTFileContainer* folder = item.asContainer();
    return folder ? folder->valueOfSubitems() : item.itemSize();
}

// What every laid-out map must keep, whatever the level.
void expectSoundMap(const VNTTreemapLayout& layout, const VNTFileContainer& level, bool totalsExact)
{
    const auto& tiles = layout.tiles();
    const auto& options = layout.options();
    // An ASSERT in here ends this helper and not the test that called it, so the caller goes on
    // with its next lines after a failure.
    ASSERT_GT(layout.levelTileCount(), 0u);

    // Each pixel is painted by exactly one tile: a tile not opened, or an
    // opened folder's name strip.
    std::vector<uint8_t> cover(std::size_t(options.width) * std::size_t(options.height), 0);
    for (const VNTTreemapTile& tile : tiles) {
        // These bounds have to end the helper when they fail, because the loops below use the
        // coordinates as indices into cover.
        ASSERT_GE(tile.x0, 0);
        ASSERT_GE(tile.y0, 0);
        ASSERT_LE(tile.x1, options.width);
        ASSERT_LE(tile.y1, options.height);
        // Below contentTop the children paint. A folder opened without a strip has contentTop at
        // its upper edge and paints nothing itself, so a chain of such folders is still covered
        // once.
        const int32_t bottom = tile.opened() ? tile.contentTop : tile.y1;
        for (int32_t y = tile.y0; y < bottom; ++y)
            for (int32_t x = tile.x0; x < tile.x1; ++x)
                ++cover[std::size_t(y) * std::size_t(options.width) + std::size_t(x)];
    }
    std::size_t wrong = 0;
    for (uint8_t c : cover)
        wrong += c != 1;
    EXPECT_EQ(wrong, 0u) << "pixels not painted exactly once";

    // Every byte: the level's tiles sum to its total, and so do the tiles of
    // every opened folder; no tile but a rest tile is under the limit, and the
    // entries come largest first.
    auto checkGroup = [&](uint32_t first, uint32_t count, uint64_t expected, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) {
        uint64_t sum = 0;
        // Starts at the largest value so that the first tile passes the order check, even one of
        // 2^64 - 1 bytes.
        uint64_t previous = kMax;
        for (uint32_t i = first; i < first + count; ++i) {
            const VNTTreemapTile& tile = tiles[i];
            // Adds up to the limit and stops there instead of wrapping: with the sum at kMax, any
            // further size leaves it at kMax.
            sum = sum > kMax - tile.size ? kMax : sum + tile.size;
            EXPECT_TRUE(tile.x0 >= x0 && tile.x1 <= x1 && tile.y0 >= y0 && tile.y1 <= y1) << "tile " << i;
            // The rest is left out of the checks that follow: it gathers many entries, so it may
            // be larger than the tile before it, may be thinner than the limit, and stands for no
            // single item.
            if (tile.kind == VNTTreemapTile::Kind::Rest) {
                EXPECT_EQ(i, first + count - 1) << "the rest comes last";
                continue;
            }
            EXPECT_GE(tile.width(), options.minimumSide) << "tile " << i;
            EXPECT_GE(tile.height(), options.minimumSide) << "tile " << i;
            EXPECT_LE(tile.size, previous) << "largest first";
            previous = tile.size;
            EXPECT_EQ(tile.size, totalOf(*tile.item));
        }
        // Where sizes go past 64 bits the sums are held at the limit and prove nothing, so the
        // caller can switch this check off.
        if (totalsExact) {
            EXPECT_EQ(sum, expected);
        }
    };
    // The tiles of the level itself come first in the list, from index 0.
    checkGroup(0, layout.levelTileCount(), level.valueOfSubitems(), 0, 0, options.width, options.height);
    for (const VNTTreemapTile& tile : tiles) {
        if (tile.opened()) {
            // The children of a folder lie one after another from firstChild and must fit below
            // its strip. They add up to the folder's full size, its own bytes included.
            checkGroup(tile.firstChild, tile.childCount, tile.size, tile.x0, tile.contentTop, tile.x1, tile.y1);
        }
    }
}

struct EdgeCase {
    const char* name;
    // A function and not a finished tree, so the levels with a million entries exist just while
    // their case runs.
    std::function<Tree()> make;
    int32_t width;
    int32_t height;
    Status expected;
};

Tree flat(std::size_t count, const std::function<uint64_t(std::size_t)>& size)
{
    // The level has no size of its own, so its total is exactly the sum of its files.
    Tree level = VNTFileContainer::make("level", 0);
    level->reserveSubitems(count);
    for (std::size_t i = 0; i < count; ++i)
        level->appendItem("f" + std::to_string(i), size(i));
    return level;
}

TEST(VNTTreemapLayoutTest, EdgeLevelsGiveADefinedMapOrNothingToShow)
{
    // A folder's own blocks are no entry, so 4096 bytes with nothing inside still show nothing.
    // The mixed sizes run from 0 to 100002 in scrambled order with many repeats, which puts the
    // sorting and equal sizes to the test. On one pixel there is no room to divide, yet the map
    // must still hold all the bytes.
    const std::vector<EdgeCase> cases = {
        {"EmptyFolder", [] { return VNTFileContainer::make("empty", 0); }, 800, 600, Status::NothingToShow},
        {"EmptyFolderWithOwnBlocks", [] { return VNTFileContainer::make("empty", 4096); }, 800, 600,
         Status::NothingToShow},
        {"OneFile", [] { return flat(1, [](std::size_t) { return 100; }); }, 800, 600, Status::Laid},
        {"OneEmptyFile", [] { return flat(1, [](std::size_t) { return 0; }); }, 800, 600, Status::NothingToShow},
        {"ZeroByteFilesOnly", [] { return flat(1000, [](std::size_t) { return 0; }); }, 800, 600,
         Status::NothingToShow},
        {"OneEntryAmongEmptyOnes", [] { return flat(1000, [](std::size_t i) { return i == 500 ? 7 : 0; }); }, 800,
         600, Status::Laid},
        {"MillionEqualFiles", [] { return flat(1000000, [](std::size_t) { return 4096; }); }, 1600, 1000,
         Status::Laid},
        {"MillionFilesOfMixedSizes", [] { return flat(1000000, [](std::size_t i) { return (i * 7919) % 100003; }); },
         1600, 1000, Status::Laid},
        {"HundredPixelsWide", [] { return flat(5000, [](std::size_t i) { return i + 1; }); }, 100, 700,
         Status::Laid},
        {"OnePixel", [] { return flat(10, [](std::size_t i) { return i + 1; }); }, 1, 1, Status::Laid},
        {"NoPixels", [] { return flat(10, [](std::size_t i) { return i + 1; }); }, 0, 600, Status::NothingToShow},
        {"NegativeSize", [] { return flat(10, [](std::size_t i) { return i + 1; }); }, -5, -5,
         Status::NothingToShow},
    };
    for (const EdgeCase& c : cases) {
      // Every case runs on one thread and on eight, and the same rules must hold for both.
      for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(c.name + std::string(threads == 1 ? " on one thread" : " on eight threads"));
        // The tiles point to entries of this tree, so it has to live as long as the layout is
        // looked at.
        Tree level = c.make();
        VNTTreemapLayout layout;
        VNTTreemapLayout::Options options;
        options.width = c.width;
        options.height = c.height;
        options.headerHeight = 14;
        options.threads = threads;
        ASSERT_EQ(layout.layOut(*level, options), c.expected);
        if (c.expected == Status::Laid) {
            // Run for laid maps alone, as the helper turns width and height into an unsigned
            // buffer size that a negative value would make enormous. The limit below comes to
            // 177779 tiles for 1600 x 1000 pixels, far fewer than the million entries.
            expectSoundMap(layout, *level, true);
            // Bounded by the pixels, not by the entries.
            EXPECT_LE(layout.tiles().size(), std::size_t(c.width) * std::size_t(c.height) / 9 + 2);
        } else {
            EXPECT_TRUE(layout.tiles().empty());
        }
      }
    }
}

TEST(VNTTreemapLayoutTest, OneEntryFillsTheMapAndAMillionEqualFilesAreOneRestTile)
{
    Tree one = flat(1, [](std::size_t) { return 100; });
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*one, {.width = 640, .height = 480}), Status::Laid);
    ASSERT_EQ(layout.tiles().size(), 1u);
    const VNTTreemapTile& tile = layout.tiles()[0];
    EXPECT_EQ(tile.kind, VNTTreemapTile::Kind::File);
    EXPECT_EQ(tile.x0, 0);
    EXPECT_EQ(tile.y1, 480);
    EXPECT_EQ(tile.x1, 640);

    // 1.6 pixels each: none gets a tile, all are gathered, none is lost.
    Tree million = flat(1000000, [](std::size_t) { return 4096; });
    // The same layout object is used again, so the tile of the map before must be gone.
    ASSERT_EQ(layout.layOut(*million, {.width = 1600, .height = 1000}), Status::Laid);
    ASSERT_EQ(layout.tiles().size(), 1u);
    EXPECT_EQ(layout.tiles()[0].kind, VNTTreemapTile::Kind::Rest);
    // The rest tile says how many entries it stands for as well as their bytes, so nothing is
    // dropped unseen.
    EXPECT_EQ(layout.tiles()[0].count, 1000000u);
    EXPECT_EQ(layout.tiles()[0].size, 4096000000u);
}

TEST(VNTTreemapLayoutTest, SizesNearTwoToTheSixtyFourShareTheMapByTheirSizes)
{
    // The level's total is past 2^64 - 1 (held at that limit); the shares
    // are still right.
    Tree level = VNTFileContainer::make("level", 0);
    // This entry alone reaches the limit of 64 bits. If shares were taken of the level's held
    // total, it would get the whole map.
    level->appendItem("huge", kMax);
    level->appendItem("half", kMax / 2);
    level->appendItem("one", 1);
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*level, {.width = 900, .height = 600}), Status::Laid);
    expectSoundMap(layout, *level, false);
    // The third entry has one byte, far less than a pixel's worth, so nothing is said about
    // whether it gets a tile.
    ASSERT_GE(layout.levelTileCount(), 2u);
    const VNTTreemapTile& huge = layout.tiles()[0];
    const VNTTreemapTile& half = layout.tiles()[1];
    EXPECT_EQ(huge.item->itemName(), "huge");
    EXPECT_EQ(huge.size, kMax);
    // kMax against half of kMax is 2 to 1, so the shares are 2/3 and 1/3; the tolerance leaves
    // room for rounding to whole pixels.
    EXPECT_NEAR(double(huge.width()) * huge.height() / (900.0 * 600.0), 2.0 / 3.0, 0.01);
    EXPECT_NEAR(double(half.width()) * half.height() / (900.0 * 600.0), 1.0 / 3.0, 0.01);
}

// home/{big (a, b, tiny x 2000), video.mkv, notes.txt}: enough depth for
// headers, opened folders and a rest tile inside a folder.
Tree nestedTree()
{
    // big comes to 4096 + 5000000 + 4000000 + 20000 = 9024096 bytes, about 60 percent of the
    // 15124096 in the whole tree, so it is the largest entry of the level.
    Tree home = VNTFileContainer::make("home", 0);
    VNTFileContainer* big = home->appendContainer("big", 4096);
    VNTFileContainer* a = big->appendContainer("a", 0);
    a->appendItem("photo.JPG", 3000000);
    a->appendItem("song.flac", 2000000);
    big->appendItem("b.iso", 4000000);
    VNTFileContainer* tiny = big->appendContainer("tiny", 0);
    // At 800 x 500 pixels each of these files would get about a quarter of a pixel, while their
    // folder gets around 530.
    for (int i = 0; i < 2000; ++i)
        tiny->appendItem("t" + std::to_string(i), 10);
    home->appendItem("video.mkv", 6000000);
    home->appendItem("notes.txt", 100000);
    home->appendContainer("empty", 0);
    return home;
}

TEST(VNTTreemapLayoutTest, FoldersOpenUnderAHeaderAndGatherWhatIsTooSmall)
{
    Tree home = nestedTree();
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*home, {.width = 800, .height = 500, .headerHeight = 16}), Status::Laid);
    expectSoundMap(layout, *home, true);

    const auto& tiles = layout.tiles();
    // Gives the index of the first tile with this name. A tile may have no item, which has to be
    // checked before its name is read.
    auto find = [&](std::string_view name) {
        for (uint32_t i = 0; i < tiles.size(); ++i)
            if (tiles[i].item && tiles[i].item->itemName() == name)
                return i;
        return VNTTreemapTile::kNoTile;
    };
    const uint32_t big = find("big");
    ASSERT_NE(big, VNTTreemapTile::kNoTile);
    EXPECT_TRUE(tiles[big].opened());
    EXPECT_EQ(tiles[big].contentTop, tiles[big].y0 + 16);
    // Depth counts from the level shown, so its own entries have 0, a inside big has 1 and the
    // photo in a has 2.
    EXPECT_EQ(tiles[big].depth, 0u);

    // The 2000 tiny files are one rest tile in their folder (or their folder
    // is too small to open at all); the folder's own 4096 bytes are in big's rest.
    const uint32_t tiny = find("tiny");
    // Whether tiny opens depends on the shape its small area takes, so both outcomes are accepted,
    // but an opened one must hold a single rest tile.
    if (tiny != VNTTreemapTile::kNoTile && tiles[tiny].opened()) {
        ASSERT_EQ(tiles[tiny].childCount, 1u);
        EXPECT_EQ(tiles[tiles[tiny].firstChild].kind, VNTTreemapTile::Kind::Rest);
        EXPECT_EQ(tiles[tiles[tiny].firstChild].count, 2000u);
    }
    EXPECT_EQ(find("t5"), VNTTreemapTile::kNoTile);

    const uint32_t photo = find("photo.JPG");
    ASSERT_NE(photo, VNTTreemapTile::kNoTile);
    // The name ends in capitals, so the kind must not depend on case.
    EXPECT_EQ(tiles[photo].fileKind, VNTFileKind::Image);
    EXPECT_EQ(tiles[photo].depth, 2u);
    // Goes from a tile at any depth up to the entry of the level it lies in, here from the photo
    // through a to big.
    EXPECT_EQ(layout.levelTileOf(photo), big);
    const int32_t cx = (tiles[photo].x0 + tiles[photo].x1) / 2;
    const int32_t cy = (tiles[photo].y0 + tiles[photo].y1) / 2;
    // The photo's centre also lies within big and a; the innermost tile is the one wanted.
    EXPECT_EQ(layout.tileAt(cx, cy), photo);
    EXPECT_EQ(layout.tileAt(tiles[big].x0 + 1, tiles[big].y0 + 1), big) << "the header strip is the folder's";
    EXPECT_EQ(layout.tileAt(-1, 0), VNTTreemapTile::kNoTile);
    // Pixels run from 0 to 799, so 800 is the first one outside.
    EXPECT_EQ(layout.tileAt(800, 0), VNTTreemapTile::kNoTile);
    EXPECT_EQ(find("empty"), VNTTreemapTile::kNoTile) << "an empty folder takes no room";
}

TEST(VNTTreemapLayoutTest, ThreadsMakeTheSameTiles)
{
    // A tree wide and deep enough to be shared among threads: the same
    // tiles come out, in another order.
    Tree root = VNTFileContainer::make("root", 0);
    // 40 x 30 x 50 gives 60000 files in 1200 folders on the second level, with sizes from 1000 to
    // 97000 bytes.
    for (int i = 0; i < 40; ++i) {
        VNTFileContainer* folder = root->appendContainer("d" + std::to_string(i), 0);
        for (int j = 0; j < 30; ++j) {
            VNTFileContainer* sub = folder->appendContainer("s" + std::to_string(j), 0);
            for (int k = 0; k < 50; ++k)
                sub->appendItem("f" + std::to_string(k) + ".mp3", uint64_t(1 + (i * 31 + j * 7 + k) % 97) * 1000);
        }
    }
    // Leaves out firstChild, which is a place in the list and so changes with the order in which
    // threads add their tiles. The rectangle, depth, sizes and number of children must agree.
    auto key = [](const VNTTreemapTile& t) {
        return std::make_tuple(t.x0, t.y0, t.x1, t.y1, t.depth, t.size, t.count, int(t.kind), t.childCount);
    };
    std::vector<decltype(key(VNTTreemapTile{}))> one, many;
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*root, {.width = 1200, .height = 900, .headerHeight = 14, .threads = 1}), Status::Laid);
    expectSoundMap(layout, *root, true);
    // The keys are copied out now because the next layOut on the same object replaces these tiles.
    for (const VNTTreemapTile& tile : layout.tiles())
        one.push_back(key(tile));
    ASSERT_EQ(layout.layOut(*root, {.width = 1200, .height = 900, .headerHeight = 14, .threads = 8}), Status::Laid);
    expectSoundMap(layout, *root, true);
    for (const VNTTreemapTile& tile : layout.tiles())
        many.push_back(key(tile));
    // Makes sure the map is rich enough for the comparison to mean something.
    EXPECT_GT(one.size(), 1000u);
    // Threads may finish in any order, so both lists are sorted before they are compared.
    std::sort(one.begin(), one.end());
    std::sort(many.begin(), many.end());
    EXPECT_EQ(one, many);
}

TEST(VNTTreemapLayoutTest, FoldersUnderTheTileLimitAreNotOpened)
{
    // A deep chain is laid out to its end without recursion: a header strip
    // goes only where the rectangle is three strips high, and below that each
    // folder has its parent's whole rectangle. A folder whose content is
    // under the tile limit is not opened: with a 21-pixel limit the 20 rows
    // under the first strip hold nothing.
    Tree root = VNTFileContainer::make("root", 0);
    // Each folder holds just the next one, so all 20000 of them and the leaf carry the same single
    // byte.
    VNTFileContainer* folder = root.get();
    for (int i = 0; i < 20000; ++i)
        folder = folder->appendContainer("d" + std::to_string(i), 0);
    folder->appendItem("leaf", 1);

    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*root, {.width = 40, .height = 30, .headerHeight = 10}), Status::Laid);
    expectSoundMap(layout, *root, true);
    // 20000 folders and the leaf; the level itself has no tile.
    EXPECT_EQ(layout.tiles().size(), 20001u);
    // 30 rows are exactly three strips of 10, so the first folder gets one. The 20 rows below it
    // are fewer than three strips, so the next folder gets none.
    EXPECT_EQ(layout.tiles()[0].contentTop, 10);

    // The first folder still has its tile, since 30 rows are more than 21. Its content has 20, so
    // it stays closed and stands for everything below it.
    ASSERT_EQ(layout.layOut(*root, {.width = 200, .height = 30, .minimumSide = 21, .headerHeight = 10}),
              Status::Laid);
    expectSoundMap(layout, *root, true);
    ASSERT_EQ(layout.tiles().size(), 1u) << "a content of 20 rows holds no 21-pixel tile";
    EXPECT_FALSE(layout.tiles()[0].opened());

    ASSERT_EQ(layout.layOut(*root, {.width = 40, .height = 30}), Status::Laid);
    EXPECT_EQ(layout.tiles().size(), 20001u);
    expectSoundMap(layout, *root, true);
}

TEST(VNTTreemapLayoutTest, ACancelledLayoutSaysSo)
{
    Tree home = nestedTree();
    // Set before the start, so the layout has to notice it whatever its speed.
    std::atomic<bool> cancel{true};
    VNTTreemapLayout layout;
    EXPECT_EQ(layout.layOut(*home, {.width = 800, .height = 500}, &cancel), Status::Cancelled);
    cancel = false;
    // A cancelled layout leaves the object fit for use: the same one lays the map out once the
    // flag is cleared.
    EXPECT_EQ(layout.layOut(*home, {.width = 800, .height = 500}, &cancel), Status::Laid);
}

TEST(VNTTreemapLayoutTest, ArrowsMoveBetweenNeighbouringTiles)
{
    // Four equal files in a square map: a two-by-two grid.
    Tree level = flat(4, [](std::size_t) { return 10; });
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*level, {.width = 400, .height = 400}), Status::Laid);
    ASSERT_EQ(layout.levelTileCount(), 4u);
    // Each tile is 200 x 200, so these four points are the centres, well away from the borders.
    const uint32_t topLeft = layout.tileAt(100, 100);
    const uint32_t topRight = layout.tileAt(300, 100);
    const uint32_t bottomLeft = layout.tileAt(100, 300);
    const uint32_t bottomRight = layout.tileAt(300, 300);
    using D = VNTTreemapLayout::Direction;
    EXPECT_EQ(layout.neighbour(topLeft, D::Right), topRight);
    EXPECT_EQ(layout.neighbour(topLeft, D::Down), bottomLeft);
    EXPECT_EQ(layout.neighbour(bottomRight, D::Up), topRight);
    EXPECT_EQ(layout.neighbour(bottomRight, D::Left), bottomLeft);
    // At the edge of the map there is no neighbour; the move does not wrap round to the other
    // side.
    EXPECT_EQ(layout.neighbour(topLeft, D::Left), VNTTreemapTile::kNoTile);
    EXPECT_EQ(layout.neighbour(topLeft, D::Up), VNTTreemapTile::kNoTile);
    // 99 is no tile of this map, and an index out of range must give no tile instead of being
    // read.
    EXPECT_EQ(layout.neighbour(99, D::Up), VNTTreemapTile::kNoTile);
}

TEST(VNTTreemapLayoutTest, SquarifiedTilesStayNearlySquare)
{
    // Sizes 6, 6, 4, 3, 2, 2, 1 into 6 x 4, the squarified paper's example:
    // two 3 x 2 tiles, then 4 and 3 side by side, then 2, 2 and 1, the
    // thinnest of all (0.6 x 1.67, under 2.8 to 1); a slice layout would
    // make strips of up to 24 to 1.
    Tree level = VNTFileContainer::make("level", 0);
    // All have the same name, so tiles must be told apart by entry and not by name. The sizes add
    // up to 24000 on 240000 pixels, which is 10 pixels a byte: a file of 6000 gets 60000 pixels,
    // or 300 x 200.
    for (uint64_t size : {6, 6, 4, 3, 2, 2, 1})
        level->appendItem("x", size * 1000);
    VNTTreemapLayout layout;
    // A minimum side of 1 keeps even the smallest file as a tile of its own, so all seven can be
    // measured.
    ASSERT_EQ(layout.layOut(*level, {.width = 600, .height = 400, .minimumSide = 1}), Status::Laid);
    ASSERT_EQ(layout.levelTileCount(), 7u);
    for (const VNTTreemapTile& tile : layout.tiles()) {
        const double ratio = double(std::max(tile.width(), tile.height())) / std::min(tile.width(), tile.height());
        // The last tile is about 60 x 167 pixels, a ratio of 2.78, so the limit leaves little room
        // beyond rounding to whole pixels.
        EXPECT_LE(ratio, 2.8);
    }
    expectSoundMap(layout, *level, true);
}

TEST(VNTFileKindTest, ExtensionsNameTheKind)
{
    struct Case {
        const char* name;
        VNTFileKind kind;
    };
    // The last extension decides, so b.tar.gz goes by gz, but version numbers after .so are passed
    // over. A dot at the start of a name begins no extension, and a dot at the end leaves an empty
    // one; both count as Other, as do extensions that are unknown, too long or not text.
    const Case cases[] = {
        {"a.png", VNTFileKind::Image},        {"A.JPEG", VNTFileKind::Image},    {"movie.mkv", VNTFileKind::Video},
        {"x.flac", VNTFileKind::Audio},       {"b.tar.gz", VNTFileKind::Archive}, {"r.pdf", VNTFileKind::Document},
        {"main.cpp", VNTFileKind::Code},      {"libc.so", VNTFileKind::Executable}, {"libz.so.1.2.13", VNTFileKind::Executable}, {"d.iso", VNTFileKind::DiskImage},
        {"Makefile", VNTFileKind::Other},     {".bashrc", VNTFileKind::Other},   {"trailing.", VNTFileKind::Other},
        {"x.verylongextension", VNTFileKind::Other}, {"", VNTFileKind::Other}, {"a.\xff\xfe", VNTFileKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VNTFileKindOfName(c.name), c.kind) << c.name;
}

TEST(VNTTreemapShadingTest, EveryPixelIsShadedAndBandsOnThreadsMatchOneThread)
{
    Tree home = nestedTree();
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*home, {.width = 640, .height = 400, .headerHeight = 14}), Status::Laid);
    const VNTTreemapShading::Palette palette = VNTTreemapShading::defaultPalette();

    // Both buffers start at 0, a value whose top byte is not ff, so a pixel that was skipped can
    // be told from a painted one.
    std::vector<uint32_t> one(640 * 400, 0), many(640 * 400, 0);
    ASSERT_TRUE(VNTTreemapShading::shade(layout, palette, one.data(), 640, 1));
    // 400 rows do not divide evenly by 7, so the bands differ in height, and a row left out or
    // shaded differently at a seam would show in the comparison.
    ASSERT_TRUE(VNTTreemapShading::shade(layout, palette, many.data(), 640, 7));
    EXPECT_EQ(one, many);
    for (uint32_t pixel : one)
        ASSERT_EQ(pixel >> 24, 0xffu) << "a pixel left unpainted";

    // A cushion is lit at the upper left and darker at the lower right, in
    // its own hue.
    const VNTTreemapTile& video = layout.tiles()[layout.tileAt(639, 399)];
    ASSERT_TRUE(video.item);
    auto at = [&](int32_t x, int32_t y) { return one[std::size_t(y) * 640 + std::size_t(x)]; };
    // Adds up red, green and blue and leaves out the top byte, which is the same for every pixel.
    auto brightness = [](uint32_t p) { return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff); };
    // Measured two pixels in from the corners, so that the outermost edge of the tile does not
    // decide.
    EXPECT_GT(brightness(at(video.x0 + 2, video.y0 + 2)), brightness(at(video.x1 - 2, video.y1 - 2)));

    // A header strip is flat, in the header colour.
    for (const VNTTreemapTile& tile : layout.tiles()) {
        // A folder opened without room for a strip has contentTop equal to y0; that row belongs to
        // its children and has no header colour.
        if (tile.opened() && tile.contentTop > tile.y0) {
            EXPECT_EQ(at(tile.x0 + 1, tile.y0 + 1), palette.header);
        }
    }

    std::atomic<bool> cancel{true};
    // shade reports false when it was cancelled, which is how a caller knows that the buffer does
    // not hold a finished picture.
    EXPECT_FALSE(VNTTreemapShading::shade(layout, palette, many.data(), 640, 2, &cancel));
}

TEST(VNTTreemapShadingTest, NothingLaidOutIsTheBackground)
{
    Tree empty = VNTFileContainer::make("empty", 0);
    VNTTreemapLayout layout;
    ASSERT_EQ(layout.layOut(*empty, {.width = 50, .height = 40}), Status::NothingToShow);
    std::vector<uint32_t> pixels(50 * 40, 0);
    // The call gives the row length but no height, so the layout has to keep its width and height
    // even when it has no tiles. An empty map counts as success, not as a failure.
    ASSERT_TRUE(VNTTreemapShading::shade(layout, VNTTreemapShading::defaultPalette(), pixels.data(), 50));
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, VNTTreemapShading::defaultPalette().background);
}

} // namespace
