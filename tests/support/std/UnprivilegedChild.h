// Runs part of a test in a forked child as an unprivileged user (uid and gid
// 65534 when the test runs as root, as CI does), for cases root would not see,
// such as a folder it cannot read, and hands the child's text result back.
#pragma once

#include <functional>
#include <string>

namespace vantory::test {

struct UnprivilegedRun {
    enum class Outcome {
        Finished,      // the body ran; result holds what it returned
        CannotReach,   // the unprivileged user cannot pass into the fixture
        CannotSwitch,  // the user could not be changed, or prepare() failed
        Failed,        // the body threw or the child ended abnormally
    };
    Outcome outcome = Outcome::Failed;
    std::string result;
};

// In the child: drop to the unprivileged user, check that `folderToReach` can
// be entered, run `prepare` (e.g. to set a resource limit; false stops with
// CannotSwitch), then `body`, whose return value travels back through a pipe.
UnprivilegedRun runAsUnprivilegedUser(const std::string& folderToReach, const std::function<std::string()>& body,
                                      const std::function<bool()>& prepare = {});

} // namespace vantory::test
