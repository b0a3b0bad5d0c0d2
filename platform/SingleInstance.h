// One running Vantory per desktop session. The first start owns a name on
// the session bus (the application id) and answers the freedesktop
// application interface (org.freedesktop.Application: Activate, Open,
// ActivateAction) at the id's object path; a later start finds the name
// taken, hands its folders to the running one with Open (Activate when it
// has none) and ends. Without a session bus a lock file stands in: a later
// start finds it locked and ends, with nothing to hand its folders to.
// Main thread; claim() may run on any one thread of the caller's, as long as
// the object lives on it.
#pragma once

#include "platform/ApplicationBusObject.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This is the one instance: it answers the others from now on.
        First,
        // Another instance runs and has taken the folders (or was raised).
        HandedOver,
        // Another instance holds the lock file and no bus reaches it.
        AlreadyRunning,
    };

    // `applicationId` names the service ("org.vantory.Vantory") and its
    // object path ("/org/vantory/Vantory"); `busAddress` is the bus to use,
    // the session bus when empty; `lockFilePath` is the lock taken when no
    // bus answers.
    SingleInstance(QString applicationId, QString busAddress, QString lockFilePath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance, or hands `folders` (local file URLs) to the one
    // running. `activationToken` (the launcher's startup id, when there is
    // one) goes along so that the desktop lets the running window come to
    // the front. A running instance that does not answer in time does not
    // hold this one back: it starts as First, without the name.
    Claim claim(const QList<QUrl>& folders, const QString& activationToken = QString());
    // Why the last claim() could not use the bus or the lock; empty if it could.
    QString error() const { return error_; }
    // True once claim() answered First while owning the bus name.
    bool ownsBusName() const { return ownsName_; }

    // The object path of an application id: "/" and its dots made slashes.
    static QString objectPathOf(const QString& applicationId);
    // The folders among a start's arguments (what QCoreApplication::arguments()
    // leaves after Qt's own options; the program name first): paths,
    // relative ones taken from `workingFolder`, and file: URLs; "--" ends
    // the options. What cannot be a local folder is put in `refused` with
    // the reason.
    static QList<QUrl> folderArguments(const QStringList& arguments, const QString& workingFolder,
                                       QStringList* refused = nullptr);

signals:
    // Another start asked for the window, with its folders (maybe none)
    // and its activation token (maybe empty).
    void activationRequested(const QList<QUrl>& folders, const QString& activationToken);

private:
    Claim claimLockFile();
    Claim handOver(const QList<QUrl>& folders, const QString& activationToken);

    QString applicationId_;
    QString busAddress_;
    QString lockFilePath_;
    QString connectionName_;
    QDBusConnection connection_;
    // What the bus calls; registered on connection_, so it goes first.
    std::unique_ptr<ApplicationBusObject> busObject_;
    QString error_;
    bool ownsName_ = false;
    bool registeredObject_ = false;
    int lockFd_ = -1;
};
