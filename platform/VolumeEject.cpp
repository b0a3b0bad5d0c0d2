// A small chain of asynchronous steps: read the service's objects, work out
// the calls for the volume, make them one after another, and stop at the
// first failure.

#include "platform/VolumeEject.h"

#include "platform/MountTable.h"
#include "platform/UDisks2Client.h"
#include "platform/VolumeList.h"

#include "platform/Threads.h"

#include <QPointer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <unistd.h>
#include <vector>

// Takes a mounted volume away by one of two routes. A volume the disk service lists becomes a list
// of D-Bus calls, which runNext() makes one at a time, each started from the answer to the one
// before. A FUSE mount of this user is instead unmounted by a helper program run on a background
// thread. Both routes share a Job, which carries the state through the callbacks and reports the
// outcome through finish(), as long as the context object still exists.
extern char** environ;

namespace {

struct Step {
    std::string objectPath;
    QString interface;
    QString method;
    // A failure of this step that says the file system is no longer mounted
    // is not one: another step, or the user, got there first.
    bool goneIsFine = false;
    // ... and when it is the volume the user clicked, another request is
    // already ejecting it: stop without a word.
    bool goneEndsSilently = false;
};

// Held by shared_ptr in whichever callback is pending, so it lives until the last one has run.
// `next` is the index of the step under way, and `context` turns null when its object is
// destroyed.
struct Job {
    QPointer<QObject> context;
    VolumeEject::Mode mode;
    std::function<void(const VolumeEject::Outcome&)> done;
    std::vector<Step> steps;
    std::size_t next = 0;
};

// The first name comes from a file system that is not mounted; the other three arise when the
// object or its interface has left the bus, as after a device is pulled out.
bool saysGone(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.UDisks2.Error.NotMounted") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface");
}

void finish(const std::shared_ptr<Job>& job, VolumeEject::Outcome::Kind kind, const QString& message = QString())
{
    if (job->context && job->done)
        job->done(VolumeEject::Outcome{kind, message});
    // Clearing it makes a later finish() do nothing and releases whatever the callback captured.
    job->done = nullptr;
}

void runNext(const std::shared_ptr<Job>& job)
{
    if (!job->context)
        return;
    if (job->next >= job->steps.size()) {
        finish(job, VolumeEject::Outcome::Kind::Done);
        return;
    }
    const Step step = job->steps[job->next];
    UDisks2Client::call(job->context, step.objectPath, step.interface, step.method, VolumeEject::kCallTimeoutMs,
                        [job, step](const QString& errorName, const QString& errorMessage) {
                            if (!errorName.isEmpty()) {
                                if (errorName == UDisks2Client::kNotAuthorizedDismissed) {
                                    finish(job, VolumeEject::Outcome::Kind::Silent);
                                    return;
                                }
                                // Tested before goneIsFine, as the two flags lead to different
                                // ends. With steps Unmount other, Unmount this, Eject, a "not
                                // mounted" answer to the first moves next from 0 to 1, while the
                                // same answer to the second ends the job before Eject is called.
                                if (step.goneEndsSilently && saysGone(errorName)) {
                                    finish(job, VolumeEject::Outcome::Kind::Silent);
                                    return;
                                }
                                if (!(step.goneIsFine && saysGone(errorName))) {
                                    finish(job, VolumeEject::Outcome::Kind::Failed,
                                           errorMessage.isEmpty() ? errorName : errorMessage);
                                    return;
                                }
                            }
                            ++job->next;
                            runNext(job);
                        });
}

// The order matters: a drive can be ejected only once its file systems are unmounted, and an
// encrypted block locked only once its clear text is no longer in use. Without a known drive, even
// Mode::Eject comes down to the single unmount.
std::vector<Step> stepsFor(const UDisks2Snapshot& udisks, const UDisks2Block& block, VolumeEject::Mode mode)
{
    std::vector<Step> steps;
    const Step unmountThis{block.objectPath, UDisks2Client::kFilesystem, QStringLiteral("Unmount"), false, true};
    const UDisks2Drive* drive = udisks.driveOf(block);
    if (mode == VolumeEject::Mode::Unmount || !drive) {
        steps.push_back(unmountThis);
        return steps;
    }
    // Every other mounted file system on the drive first, then this one.
    for (const UDisks2Block& other : udisks.blocks) {
        // Compares addresses, so `block` must refer to an element of udisks.blocks, not to a copy;
        // otherwise this volume would be unmounted twice.
        if (&other != &block && other.hasFilesystem && !other.mountPoints.empty() &&
            udisks.drivePathOf(other) == drive->objectPath)
            steps.push_back({other.objectPath, UDisks2Client::kFilesystem, QStringLiteral("Unmount"), true});
    }
    steps.push_back(unmountThis);
    // Then lock what is unlocked: an encrypted block some other block is the
    // clear text of.
    for (const UDisks2Block& encrypted : udisks.blocks) {
        if (!encrypted.isEncrypted || udisks.drivePathOf(encrypted) != drive->objectPath)
            continue;
        // For example, if block B names encrypted block A as its cryptoBackingDevice, A is
        // unlocked and gets a Lock step. If no block names A, it is already locked and gets none.
        bool unlocked = false;
        for (const UDisks2Block& clear : udisks.blocks)
            unlocked = unlocked || clear.cryptoBackingDevice == encrypted.objectPath;
        if (unlocked)
            steps.push_back({encrypted.objectPath, UDisks2Client::kEncrypted, QStringLiteral("Lock"), false});
    }
    // Eject wins when the drive offers both; with neither, the job ends after the unmounts and
    // locks.
    if (drive->ejectable)
        steps.push_back({drive->objectPath, UDisks2Client::kDrive, QStringLiteral("Eject"), false});
    else if (drive->canPowerOff)
        steps.push_back({drive->objectPath, UDisks2Client::kDrive, QStringLiteral("PowerOff"), false});
    return steps;
}

struct ProgramRun {
    bool started = false;
    int status = 0;
    std::string output;   // standard output and error together
};

// Runs the program without a shell and waits for it. QProcess would pass the
// arguments through QString, which cannot hold a mount point's bytes that are
// not UTF-8; posix_spawn takes them as they are.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    ProgramRun run;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the program, while the copies that dup2 makes on
    // its standard output and error lack the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.output = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // The pointers borrow from `program` and `arguments`, which outlive the spawn; the list must
    // end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, hence strerror(spawned) below. A
    // name without a slash is looked up in PATH.
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        run.output = program + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    char buffer[4096];
    // The read gives 0 only when no write end is left open, which is why the parent closes its own
    // before this loop.
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Past the limit the output is still read but thrown away, so the program cannot block on
        // a full pipe. The size is tested before appending, so at most 65535 + 4096 = 69631 bytes
        // are kept.
        if (run.output.size() < 65536)
            run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

void unmountFuse(const std::shared_ptr<Job>& job, const std::string& mountPoint, const QString& configured)
{
    const std::string program = configured.isEmpty() ? std::string("fusermount3") : configured.toStdString();
    // runProgram() blocks until the helper exits, so it runs off the main thread, and the result
    // is posted back because finish() touches the context.
    runInBackground([job, program, mountPoint] {
        const ProgramRun run = runProgram(program, {"-u", mountPoint});
        // A status still at its initial 0 would read as a clean exit, so `started` is tested
        // first. A helper ended by a signal counts as failed, like one with a nonzero exit code.
        runOnMainThread([job, run] {
            if (run.started && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
                finish(job, VolumeEject::Outcome::Kind::Done);
            else
                finish(job, VolumeEject::Outcome::Kind::Failed,
                       QString::fromLocal8Bit(run.output.data(), static_cast<qsizetype>(run.output.size())).trimmed());
        });
    });
}

} // namespace

void VolumeEject::start(const std::string& mountPoint, Mode mode, QObject* context,
                        std::function<void(const Outcome&)> done, const Tools& tools)
{
    auto job = std::make_shared<Job>();
    job->context = context;
    job->mode = mode;
    job->done = std::move(done);
    UDisks2Client::queryAsync(context, kQueryTimeoutMs, [job, mountPoint, tools](UDisks2Snapshot udisks) {
        if (!job->context)
            return;
        // The block points into the snapshot, which lives only as long as this callback;
        // stepsFor() copies the paths it needs into the steps.
        if (const UDisks2Block* block = udisks.blockForMountPoint(mountPoint)) {
            job->steps = stepsFor(udisks, *block, job->mode);
            runNext(job);
            return;
        }
        const std::string path = tools.mountInfoPath.empty() ? MountTable::kSelfMountInfo : tools.mountInfoPath;
        const std::optional<std::string> table = MountTable::readFile(path.c_str());
        // A table that cannot be read counts as one without mounts, so the job ends silently
        // below.
        const std::vector<MountEntry> mounts = table ? MountTable::parse(*table) : std::vector<MountEntry>();
        const MountEntry* mount = VolumeList::findMount(mounts, mountPoint);
        if (!mount) {
            // Unmounted since the row was made: the second of two quick clicks.
            finish(job, Outcome::Kind::Silent);
            return;
        }
        if (VolumeList::isUserFuseMount(*mount, ::getuid())) {
            unmountFuse(job, mountPoint, tools.fuseUnmountProgram);
            return;
        }
        finish(job, Outcome::Kind::Failed, QStringLiteral("The disk service does not manage this volume."));
    });
}
