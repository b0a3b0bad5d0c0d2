// The freedesktop application interface's three calls, as the folders and
// activation token another start sent.

#include "platform/ApplicationBusObject.h"

ApplicationBusObject::ApplicationBusObject(QObject* parent)
    : QObject(parent)
{
}

QString ApplicationBusObject::tokenOf(const QVariantMap& platformData)
{
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        const QString token = platformData.value(QString::fromLatin1(key)).toString();
        if (!token.isEmpty())
            return token;
    }
    return QString();
}

void ApplicationBusObject::Activate(const QVariantMap& platformData)
{
    emit activationRequested({}, tokenOf(platformData));
}

void ApplicationBusObject::Open(const QStringList& uris, const QVariantMap& platformData)
{
    QList<QUrl> folders;
    for (const QString& uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        // Only what the other start made of its arguments: local file URLs.
        if (url.isValid() && url.isLocalFile())
            folders << url;
    }
    emit activationRequested(folders, tokenOf(platformData));
}

void ApplicationBusObject::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                          const QVariantMap& platformData)
{
    // The application has no actions of its own: any of them shows the window.
    (void)actionName;
    (void)parameter;
    Activate(platformData);
}
