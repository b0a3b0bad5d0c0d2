// The icons of volumes, from the desktop's icon theme by name
// (VolumeRules::iconNameFor), read once per name. Main thread only.
#pragma once

#include <QIcon>
#include <QString>

class VolumeIcon {
public:
    VolumeIcon() = delete;

    // The theme's icon; where the desktop names no theme (a bare X server),
    // the freedesktop themes installed with the system are searched, and
    // without any, Qt's own drive or network icon stands in.
    static const QIcon& named(const QString& name);
};
