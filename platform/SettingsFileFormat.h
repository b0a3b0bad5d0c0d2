// The file format of the user defaults: a QSettings format that writes JSON
// with each value tagged by its type, so integers, text and bytes stay apart.
// Stateless; QSettings calls it from whichever thread syncs.
#pragma once

#include <QJsonValue>
#include <QSettings>

class SettingsFileFormat {
public:
    // The registered format, registered on first use.
    static QSettings::Format format();

    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);

    // One value to its tagged form and back; decode answers an invalid
    // QVariant for a form it does not know.
    static QJsonValue encodeValue(const QVariant& value);
    static QVariant decodeValue(const QJsonValue& tagged);
};
