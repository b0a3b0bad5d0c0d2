// libFuzzer entry point for the archive readers; see ArchiveFuzzInput.h.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/ArchiveFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    if (!vantory::fuzz::runArchiveFuzzInput(data, size, &problem)) {
        std::fprintf(stderr, "archive fuzz invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
