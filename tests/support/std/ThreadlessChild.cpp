// A child whose process limit leaves no room for a thread.

#include "tests/support/std/ThreadlessChild.h"

#include <sys/resource.h>

namespace vantory::test {

UnprivilegedRun runWithoutAThread(const std::string& folderToReach, const std::function<std::string()>& body)
{
    return runAsUnprivilegedUser(folderToReach, body, [] {
        const rlimit one{1, 1};
        return setrlimit(RLIMIT_NPROC, &one) == 0;
    });
}

} // namespace vantory::test
