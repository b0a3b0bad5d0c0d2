// The single running instance: the bus name and its application interface,
// the hand-over of a later start's folders, and the lock file without a bus.

#include "platform/SingleInstance.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
// A running instance that is still starting (loading its window) answers
// late; one that does not answer in this time is taken to be hung.
constexpr int kHandOverTimeoutMs = 20000;

QDBusConnection connectionFor(const QString& busAddress, const QString& name)
{
    if (busAddress.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(busAddress, name);
}

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vantory-single-instance-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

SingleInstance::SingleInstance(QString applicationId, QString busAddress, QString lockFilePath, QObject* parent)
    : QObject(parent)
    , applicationId_(std::move(applicationId))
    , busAddress_(std::move(busAddress))
    , lockFilePath_(std::move(lockFilePath))
    , connectionName_(uniqueConnectionName())
    , connection_(connectionFor(busAddress_, connectionName_))
    , busObject_(std::make_unique<ApplicationBusObject>())
{
    connect(busObject_.get(), &ApplicationBusObject::activationRequested, this,
            &SingleInstance::activationRequested);
}

SingleInstance::~SingleInstance()
{
    if (ownsName_)
        connection_.unregisterService(applicationId_);
    if (registeredObject_)
        connection_.unregisterObject(objectPathOf(applicationId_));
    // Registering an object ties the connection's own object, which lives on
    // Qt's D-Bus thread, to the object's destroyed(), and unregistering does
    // not undo that. The exported object therefore goes while this
    // connection is still held: its destroyed() reaches the connection and
    // unties it. Were the connection let go first, the D-Bus thread would
    // untie it while deleting the connection's object, calling into the
    // exported object at the same time as this thread destroys it.
    busObject_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
    if (lockFd_ >= 0)
        ::close(lockFd_);  // the lock goes with it; the file stays for the next start
}

QString SingleInstance::objectPathOf(const QString& applicationId)
{
    QString path = applicationId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QLatin1Char('/') + path;
}

SingleInstance::Claim SingleInstance::claim(const QList<QUrl>& folders, const QString& activationToken)
{
    error_.clear();
    if (!connection_.isConnected()) {
        error_ = QStringLiteral("no session bus (%1)").arg(connection_.lastError().message());
        return claimLockFile();
    }
    // The object first, so that a call that comes the moment the name is
    // ours finds it.
    const QString path = objectPathOf(applicationId_);
    registeredObject_ =
        connection_.registerObject(path, kInterface, busObject_.get(), QDBusConnection::ExportScriptableSlots);
    if (!registeredObject_) {
        error_ = QStringLiteral("the object %1 could not be registered").arg(path);
        return claimLockFile();
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        applicationId_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        error_ = QStringLiteral("the name %1 could not be asked for (%2)").arg(applicationId_, reply.error().message());
        connection_.unregisterObject(path);
        registeredObject_ = false;
        return claimLockFile();
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        ownsName_ = true;
        return Claim::First;
    }
    connection_.unregisterObject(path);
    registeredObject_ = false;
    return handOver(folders, activationToken);
}

SingleInstance::Claim SingleInstance::handOver(const QList<QUrl>& folders, const QString& activationToken)
{
    QVariantMap platformData;
    if (!activationToken.isEmpty()) {
        // X11 launchers give a startup id, Wayland ones an activation token.
        platformData.insert(QStringLiteral("desktop-startup-id"), activationToken);
        platformData.insert(QStringLiteral("activation-token"), activationToken);
    }
    QDBusMessage call;
    if (folders.isEmpty()) {
        call = QDBusMessage::createMethodCall(applicationId_, objectPathOf(applicationId_), kInterface,
                                              QStringLiteral("Activate"));
        call << platformData;
    } else {
        QStringList uris;
        for (const QUrl& folder : folders)
            uris << QString::fromUtf8(folder.toEncoded());
        call = QDBusMessage::createMethodCall(applicationId_, objectPathOf(applicationId_), kInterface,
                                              QStringLiteral("Open"));
        call << uris << platformData;
    }
    const QDBusMessage answer = connection_.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Claim::HandedOver;
    error_ = QStringLiteral("the running instance did not answer (%1)").arg(answer.errorMessage());
    qWarning().noquote() << QStringLiteral("Vantory: %1; starting another one.").arg(error_);
    return Claim::First;
}

SingleInstance::Claim SingleInstance::claimLockFile()
{
    if (lockFilePath_.isEmpty())
        return Claim::First;
    QDir().mkpath(QFileInfo(lockFilePath_).absolutePath());
    const QByteArray path = QFile::encodeName(lockFilePath_);
    lockFd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        // A lock that cannot be had is no reason not to start.
        error_ += QStringLiteral("; the lock file %1 cannot be opened (%2)")
                      .arg(lockFilePath_, QString::fromLocal8Bit(std::strerror(errno)));
        return Claim::First;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return Claim::First;
    const int why = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    if (why == EWOULDBLOCK)
        return Claim::AlreadyRunning;
    error_ += QStringLiteral("; the lock file %1 cannot be locked (%2)")
                  .arg(lockFilePath_, QString::fromLocal8Bit(std::strerror(why)));
    return Claim::First;
}

QList<QUrl> SingleInstance::folderArguments(const QStringList& arguments, const QString& workingFolder,
                                            QStringList* refused)
{
    QList<QUrl> folders;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')))
            continue;  // an option: Qt's, or --version and --help, answered before
        // A name that is there is a path, even one that reads like a URL
        // ("notes:2024"); otherwise a URL with a scheme is taken as one.
        QString path = QDir(workingFolder).absoluteFilePath(argument);
        const QUrl url(argument, QUrl::StrictMode);
        if (!QFileInfo::exists(path) && url.isValid() && url.scheme().size() > 1) {
            if (!url.isLocalFile()) {
                if (refused)
                    *refused << QStringLiteral("%1: only local folders can be scanned").arg(argument);
                continue;
            }
            path = url.toLocalFile();
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            if (refused)
                *refused << (info.exists() ? QStringLiteral("%1: not a folder").arg(path)
                                           : QStringLiteral("%1: no such folder").arg(path));
            continue;
        }
        folders << QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
    }
    return folders;
}
