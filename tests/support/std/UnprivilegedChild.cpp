/*
 * Forks a child that gives up root, runs the caller's body and writes its text into a pipe, while
 * the parent collects the text and then the exit status. The two sides share only that pipe and
 * the ChildExit codes, which the parent turns into an Outcome.
 */
#include "tests/support/std/UnprivilegedChild.h"

#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantory::test {

namespace {

enum ChildExit { kFinished = 0, kCannotSwitch = 3, kCannotReach = 4, kPrepareFailed = 5, kThrew = 6 };

// Leaves through _exit on every path, so the child never returns into its copy of the caller's
// test or runs the exit handlers it inherited.
[[noreturn]] void runChild(int out, const std::string& folderToReach, const std::function<std::string()>& body,
                           const std::function<bool()>& prepare)
{
    // The uid goes last, because without root the groups and gid could no longer be changed.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(kCannotSwitch);
    if (access(folderToReach.c_str(), X_OK) != 0)
        _exit(kCannotReach);
    if (prepare && !prepare())
        _exit(kPrepareFailed);
    std::string result;
    try {
        result = body();
    } catch (...) {
        _exit(kThrew);
    }
    const char* data = result.data();
    std::size_t left = result.size();
    while (left > 0) {
        const ssize_t written = write(out, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    _exit(kFinished);
}

} // namespace

UnprivilegedRun runAsUnprivilegedUser(const std::string& folderToReach, const std::function<std::string()>& body,
                                      const std::function<bool()>& prepare)
{
    UnprivilegedRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        runChild(pipeFds[1], folderToReach, body, prepare);
    }
    // While the parent held this write end, read() would never report end of file.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // Reading comes before waitpid(), since a child blocked on a full pipe could not exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.result.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    // A child killed by a signal keeps the default outcome, Failed.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return run;
    switch (WEXITSTATUS(status)) {
    case kFinished: run.outcome = UnprivilegedRun::Outcome::Finished; break;
    case kCannotReach: run.outcome = UnprivilegedRun::Outcome::CannotReach; break;
    case kCannotSwitch:
    case kPrepareFailed: run.outcome = UnprivilegedRun::Outcome::CannotSwitch; break;
    default: run.outcome = UnprivilegedRun::Outcome::Failed; break;
    }
    return run;
}

} // namespace vantory::test
