// The document directory under the XDG data home.

#include "platform/DocumentDirectory.h"

#include "platform/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString documentDirectory()
{
    // GenericDataLocation plus the name, rather than AppDataLocation: the
    // place must not move with the organisation or application name that
    // some other code sets on the application object.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Vantory");
    QDir().mkpath(path);
    return path;
}

std::string documentDirectoryPath()
{
    return PathBytes::fromPath(documentDirectory());
}
