// libFuzzer entry point for the ncdu export reader; see NcduFuzzInput.h.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/NcduFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    if (!vantory::fuzz::runNcduFuzzInput(data, size, &problem)) {
        std::fprintf(stderr, "ncdu fuzz invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
