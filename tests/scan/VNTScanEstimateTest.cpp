// The estimate of a rescan, fed with the counts of real scans: a folder that
// grew and one that shrank since the result the estimate starts from. The
// share found rises, never passes 99 before the end, and the time left
// shrinks as the pace holds.

#include "scan/VNTScanEstimate.h"

#include "scan/VNTThreadedScanner.h"
#include "tests/support/std/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

using vantory::test::TemporaryFolder;

uint64_t entriesOf(const std::string& folder)
{
    VNTThreadedScanner scanner(2);
    auto root = scanner.scanRootFolder(folder);
    scanner.waitUntilFinished();
    return scanner.progress().entries;
}

TEST(VNTScanEstimate, aRescanOfAGrownAndOfAShrunkFolder)
{
    struct Case {
        const char* name;
        int before;  // files in each of 4 folders at the earlier scan
        int after;   // and at the rescan
    };
    for (const Case& c : {Case{"grown", 20, 60}, Case{"shrunk", 60, 20}, Case{"same", 30, 30}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        auto fill = [&](int files) {
            for (int f = 0; f < 4; ++f)
                for (int i = 0; i < 60; ++i) {
                    const std::string file = folder.file("d" + std::to_string(f) + "/f" + std::to_string(i));
                    if (i < files)
                        folder.writeFile("d" + std::to_string(f) + "/f" + std::to_string(i), 1);
                    else
                        ::unlink(file.c_str());
                }
        };
        fill(c.before);
        const uint64_t earlier = entriesOf(folder.path());
        ASSERT_EQ(earlier, static_cast<uint64_t>(4 + 4 * c.before));
        fill(c.after);
        const uint64_t now = entriesOf(folder.path());

        // The rescan's readings at a steady pace of 100 entries a second.
        const VNTScanEstimate estimate(earlier);
        ASSERT_TRUE(estimate.known());
        int last = -1;
        double lastLeft = 1e300;
        for (uint64_t found = 0; found <= now; ++found) {
            const double seconds = static_cast<double>(found) / 100.0;
            const VNTScanEstimate::Reading reading = estimate.read(found, seconds);
            EXPECT_GE(reading.percent, last) << found;
            EXPECT_LE(reading.percent, 99) << found;
            last = reading.percent;
            if (reading.secondsLeft) {
                EXPECT_LE(*reading.secondsLeft, lastLeft + 1e-9) << found;
                EXPECT_GT(*reading.secondsLeft, 0.0) << found << ": some time is always left before the end";
                lastLeft = *reading.secondsLeft;
            }
        }
        if (now >= earlier)
            EXPECT_GE(last, 94) << "a grown folder ends near the top of the bar";
        else
            EXPECT_LT(last, 50) << "a folder a third of its size ends early";
        // The expectation never falls below the earlier count, and follows a
        // grown folder up.
        EXPECT_EQ(estimate.expectedAt(0), earlier);
        EXPECT_GT(estimate.expectedAt(now), now);
    }
    EXPECT_FALSE(VNTScanEstimate(0).known());
    EXPECT_EQ(VNTScanEstimate(0).read(500, 10.0).percent, 0);
    EXPECT_FALSE(VNTScanEstimate(0).read(500, 10.0).secondsLeft);
}

} // namespace
