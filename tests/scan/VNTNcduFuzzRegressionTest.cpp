// Replays the ncdu fuzzer's seeds (tests/fuzz/ncdu-corpus) and every input
// that once broke the reader (tests/fuzz/ncdu-regressions) in the normal suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/NcduFuzzInput.h"

namespace {

namespace fs = std::filesystem;

TEST(VNTNcduFuzzRegression, SeedsAndKeptInputsKeepTheInvariants)
{
    // The two folders carry different demands: both must keep the invariants, but only the seeds
    // must also be read successfully.
    for (const char* folder : {"ncdu-corpus", "ncdu-regressions"}) {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(fs::path(VANTORY_SOURCE_DIR) / "tests/fuzz" / folder))
            if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
                paths.push_back(entry.path());
        // The order of a directory iteration is unspecified; sorting makes failures appear in the
        // same order on each run.
        std::sort(paths.begin(), paths.end());
        const bool seeds = std::string(folder) == "ncdu-corpus";
        if (seeds) {
            // Without a minimum, an emptied corpus would pass unnoticed. The regressions folder
            // may be empty, so it has none.
            ASSERT_GE(paths.size(), 5u);
        }
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            // Reads the raw bytes, NULs included, which is why the length is passed along with the
            // pointer below.
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::string problem;
            EXPECT_TRUE(vantory::fuzz::runNcduFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                        &problem))
                << path.filename() << ": " << problem;
            // Every seed is a good export.
            std::string error;
            // A kept input may rightly be refused by the reader, so reading is not required of it.
            if (seeds) {
                EXPECT_TRUE(VNTNcduReader::readBytes(bytes, {}, &error)) << path.filename() << ": " << error;
            }
        }
    }
}

} // namespace
