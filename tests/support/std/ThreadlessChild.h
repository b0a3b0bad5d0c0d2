// Runs part of a test in a forked child that cannot make a thread: the child
// becomes the unprivileged user (see UnprivilegedChild.h) with its process
// limit already reached, a limit that would not hold for root.
#pragma once

#include "tests/support/std/UnprivilegedChild.h"

#include <functional>
#include <string>

namespace vantory::test {

// runAsUnprivilegedUser() with RLIMIT_NPROC set to one before `body` runs.
UnprivilegedRun runWithoutAThread(const std::string& folderToReach, const std::function<std::string()>& body);

} // namespace vantory::test
