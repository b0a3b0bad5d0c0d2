// A small chain of asynchronous steps: read the service's objects, work out
// the calls for the volume, make them one after another, and stop at the
// first failure.

#include "platform/VolumeEject.h"

#include "platform/MountTable.h"
#include "platform/UDisks2Client.h"
#include "platform/VolumeList.h"

#include <QPointer>
#include <QProcess>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString& fuseProgram()
{
    static QString program;
    return program;
}

std::string& mountInfoPath()
{
    static std::string path;
    return path;
}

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

struct Job {
    QPointer<QObject> context;
    VolumeEject::Mode mode;
    std::function<void(const VolumeEject::Outcome&)> done;
    std::vector<Step> steps;
    std::size_t next = 0;
};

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
        bool unlocked = false;
        for (const UDisks2Block& clear : udisks.blocks)
            unlocked = unlocked || clear.cryptoBackingDevice == encrypted.objectPath;
        if (unlocked)
            steps.push_back({encrypted.objectPath, UDisks2Client::kEncrypted, QStringLiteral("Lock"), false});
    }
    if (drive->ejectable)
        steps.push_back({drive->objectPath, UDisks2Client::kDrive, QStringLiteral("Eject"), false});
    else if (drive->canPowerOff)
        steps.push_back({drive->objectPath, UDisks2Client::kDrive, QStringLiteral("PowerOff"), false});
    return steps;
}

void unmountFuse(const std::shared_ptr<Job>& job, const std::string& mountPoint)
{
    auto* process = new QProcess(job->context);
    process->setProgram(fuseProgram().isEmpty() ? QStringLiteral("fusermount3") : fuseProgram());
    // An argument, never a shell word: a mount point may hold any byte.
    process->setArguments(
        {QStringLiteral("-u"), QString::fromLocal8Bit(mountPoint.data(), static_cast<qsizetype>(mountPoint.size()))});
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::finished, job->context, [job, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            finish(job, VolumeEject::Outcome::Kind::Done);
        else
            finish(job, VolumeEject::Outcome::Kind::Failed, QString::fromLocal8Bit(process->readAll()).trimmed());
    });
    QObject::connect(process, &QProcess::errorOccurred, job->context, [job, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finish(job, VolumeEject::Outcome::Kind::Failed, process->errorString());
    });
    process->start();
}

} // namespace

void VolumeEject::setFuseUnmountProgram(const QString& program)
{
    fuseProgram() = program;
}

void VolumeEject::setMountInfoPath(const std::string& path)
{
    mountInfoPath() = path;
}

void VolumeEject::start(const std::string& mountPoint, Mode mode, QObject* context,
                        std::function<void(const Outcome&)> done)
{
    auto job = std::make_shared<Job>();
    job->context = context;
    job->mode = mode;
    job->done = std::move(done);
    UDisks2Client::queryAsync(context, kQueryTimeoutMs, [job, mountPoint](UDisks2Snapshot udisks) {
        if (!job->context)
            return;
        if (const UDisks2Block* block = udisks.blockForMountPoint(mountPoint)) {
            job->steps = stepsFor(udisks, *block, job->mode);
            runNext(job);
            return;
        }
        const std::string path = mountInfoPath().empty() ? MountTable::kSelfMountInfo : mountInfoPath();
        const std::optional<std::string> table = MountTable::readFile(path.c_str());
        const std::vector<MountEntry> mounts = table ? MountTable::parse(*table) : std::vector<MountEntry>();
        const MountEntry* mount = VolumeList::findMount(mounts, mountPoint);
        if (!mount) {
            // Unmounted since the row was made: the second of two quick clicks.
            finish(job, Outcome::Kind::Silent);
            return;
        }
        if (VolumeList::isUserFuseMount(*mount, ::getuid())) {
            unmountFuse(job, mountPoint);
            return;
        }
        finish(job, Outcome::Kind::Failed, QStringLiteral("The disk service does not manage this volume."));
    });
}
