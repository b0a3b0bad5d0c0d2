// Replays the archive fuzzer's seed inputs and every input that once broke a
// reader (tests/fuzz/regressions), in the normal test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/ArchiveFuzzInput.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const char* folder)
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(fs::path(VANTORY_SOURCE_DIR) / "tests/fuzz" / folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

void replay(const std::vector<fs::path>& paths)
{
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string problem;
        EXPECT_TRUE(vantory::fuzz::runArchiveFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                      &problem))
            << path.filename() << ": " << problem;
    }
}

TEST(VNTArchiveFuzzRegression, SeedInputsReadWithoutFault)
{
    const auto seeds = inputsIn("corpus");
    ASSERT_FALSE(seeds.empty());
    replay(seeds);

    // The seeds are well-formed: each whole-file seed reads as a tree or as records.
    for (const auto& path : seeds) {
        if (path.filename().string().find("tree-file") == std::string::npos)
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        VNTArchiveMemorySource source(std::string_view(bytes).substr(1));
        std::string error;
        EXPECT_TRUE(VNTTreeArchive::readRoot(source, &error)) << path.filename() << ": " << error;
    }
}

TEST(VNTArchiveFuzzRegression, InputsThatOnceBrokeAReaderStayHarmless)
{
    replay(inputsIn("regressions"));
}

} // namespace
