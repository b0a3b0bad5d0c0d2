// What the running instance exports at its application id's object path:
// the freedesktop application interface (org.freedesktop.Application), each
// call turned into one activationRequested(). SingleInstance owns it and
// lets it go before the bus connection it is registered on (see
// ~SingleInstance). The thread it lives on answers the calls.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

class ApplicationBusObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationBusObject(QObject* parent = nullptr);

public slots:
    // The interface's calls from another start. Only the bus calls them.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QVariantList& parameter,
                                     const QVariantMap& platformData);

signals:
    // Another start asked for the window, with its folders (maybe none)
    // and its activation token (maybe empty).
    void activationRequested(const QList<QUrl>& folders, const QString& activationToken);

private:
    static QString tokenOf(const QVariantMap& platformData);
};
