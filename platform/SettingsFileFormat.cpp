// The user defaults file: a JSON object naming the format and its version,
// with one tagged value per key, e.g. "largeFilePreference": {"integer": "4"}.
// Integers are written as decimal text so that all 64 bits survive JSON.

#include "platform/SettingsFileFormat.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QtDebug>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// read() compares this name exactly, so a changed name makes it refuse each file written under the
// old one.
const QString kFormatName = QStringLiteral("Vantory user defaults");
// read() accepts this number alone, neither lower nor higher, so raising it without a conversion
// in read() gives up existing files.
constexpr int kFormatVersion = 1;
// Lists and maps nest; a hostile file must not nest without end.
constexpr int kMaxDepth = 32;

QJsonValue encode(const QVariant& value, int depth);

// Wraps a value as an object with one member whose key is the tag. decode() counts on that single
// member. The tag is taken as Latin-1 text, so tags must stay plain ASCII.
QJsonValue tagged(const char* tag, const QJsonValue& value)
{
    return QJsonObject{{QLatin1String(tag), value}};
}

// The fallback for types without a tag of their own and for containers at the depth limit:
// QDataStream serialises the whole QVariant, type included, and base64 makes the bytes fit a JSON
// string.
QJsonValue encodeOpaque(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // decodeOpaque() sets the same stream version. The two must change together, or stored bytes
    // may be read with another layout.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << value;
    return tagged("variant", QString::fromLatin1(bytes.toBase64()));
}

// Chooses the tag by the type the QVariant holds, not by what it could convert to: an int 4
// becomes {"integer": "4"}, a QString "4" becomes {"text": "4"}. The depth is the number of lists
// and maps around the value, 0 at the top.
QJsonValue encode(const QVariant& value, int depth)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    // The signed types share one tag, so the original width is not kept: an int comes back from
    // decodeInteger() as a qlonglong.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return tagged("integer", QString::number(value.toLongLong()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Unsigned values that fit a qlonglong use the common tag and come back signed. From
        // 9223372036854775808 (2^63) on they need the "unsigned" tag, because toLongLong() would
        // refuse the text.
        if (v <= static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
            return tagged("integer", QString::number(v));
        return tagged("unsigned", QString::number(v));
    }
    // A float is widened and comes back as a double. Seventeen significant digits are enough to
    // restore any finite double.
    case QMetaType::Float:
    case QMetaType::Double:
        // Text keeps every bit, infinities and NaN included.
        return tagged("double", QString::number(value.toDouble(), 'g', 17));
    case QMetaType::QString:
        return tagged("text", value.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QStringList:
        return tagged("textList", QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QVariantList:
        // Containers at depths 0 to 31 are written item by item. One at depth 32 leaves the switch
        // and is stored whole by encodeOpaque(), since decode() would refuse a tagged container
        // that deep.
        if (depth < kMaxDepth) {
            QJsonArray items;
            for (const QVariant& item : value.toList())
                items.append(encode(item, depth + 1));
            return tagged("list", items);
        }
        break;
    case QMetaType::QVariantMap:
        if (depth < kMaxDepth) {
            QJsonObject items;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                items.insert(it.key(), encode(it.value(), depth + 1));
            return tagged("map", items);
        }
        break;
    default:
        break;
    }
    return encodeOpaque(value);
}

// Text that is not a whole number, or that overflows the chosen type, gives an invalid QVariant,
// which decode() passes on as a failure.
QVariant decodeInteger(const QString& text, bool isUnsigned)
{
    bool ok = false;
    if (isUnsigned) {
        const qulonglong v = text.toULongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    const qlonglong v = text.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant();
}

QVariant decodeOpaque(const QString& base64)
{
    // With this option one stray character fails the whole value. The default would skip it and
    // return different bytes.
    const auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    QDataStream stream(*bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    stream >> value;
    // QDataStream does not throw; cut-off or damaged bytes show only in its status, so it is
    // checked before the value is used.
    if (stream.status() != QDataStream::Ok)
        return {};
    return value;
}

// The reverse of encode(). An invalid QVariant means failure, and a container with one failing
// item fails as a whole instead of coming back shorter. The tag and the JSON type must both match;
// otherwise control falls through to the last return.
QVariant decode(const QJsonValue& json, int depth)
{
    if (!json.isObject())
        return {};
    const QJsonObject object = json.toObject();
    // The single key is the tag. With two members it would be unclear which one names the type.
    if (object.size() != 1)
        return {};
    const QString tag = object.begin().key();
    const QJsonValue v = object.begin().value();

    if (tag == QLatin1String("bool") && v.isBool())
        return v.toBool();
    if (tag == QLatin1String("integer") && v.isString())
        return decodeInteger(v.toString(), false);
    if (tag == QLatin1String("unsigned") && v.isString())
        return decodeInteger(v.toString(), true);
    if (tag == QLatin1String("double") && v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
        const QString t = v.toString();
        if (t == QLatin1String("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (t == QLatin1String("inf"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-inf"))
            return -std::numeric_limits<double>::infinity();
        return {};
    }
    if (tag == QLatin1String("text") && v.isString())
        return v.toString();
    if (tag == QLatin1String("data") && v.isString()) {
        const auto bytes = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        return bytes ? QVariant(*bytes) : QVariant();
    }
    if (tag == QLatin1String("textList") && v.isArray()) {
        QStringList items;
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                return {};
            items.append(item.toString());
        }
        return items;
    }
    // The same limit as in encode(), which also bounds the recursion. A container nested deeper is
    // invalid, and that fails each container around it up to the entry in read().
    if (tag == QLatin1String("list") && v.isArray() && depth < kMaxDepth) {
        QVariantList items;
        for (const QJsonValue& item : v.toArray()) {
            QVariant decoded = decode(item, depth + 1);
            if (!decoded.isValid())
                return {};
            items.append(std::move(decoded));
        }
        return items;
    }
    if (tag == QLatin1String("map") && v.isObject() && depth < kMaxDepth) {
        QVariantMap items;
        const QJsonObject map = v.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            QVariant decoded = decode(it.value(), depth + 1);
            if (!decoded.isValid())
                return {};
            items.insert(it.key(), std::move(decoded));
        }
        return items;
    }
    if (tag == QLatin1String("variant") && v.isString())
        return decodeOpaque(v.toString());
    return {};
}

} // namespace

// The local static registers the format once, even when several threads arrive together. Each
// registration takes one of the few custom formats QSettings has. Keys are case-sensitive.
QSettings::Format SettingsFileFormat::format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), &SettingsFileFormat::read, &SettingsFileFormat::write,
                                  Qt::CaseSensitive);
    return registered;
}

QJsonValue SettingsFileFormat::encodeValue(const QVariant& value)
{
    return encode(value, 0);
}

QVariant SettingsFileFormat::decodeValue(const QJsonValue& json)
{
    return decode(json, 0);
}

// Damage to the frame (syntax, name, version, "values") returns false with the map untouched.
// Damage to a single value costs only that key, and the result is still true.
bool SettingsFileFormat::read(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // A new, empty file holds no values.
    if (bytes.trimmed().isEmpty())
        return true;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("User defaults: not a JSON object (%s at offset %d)", qPrintable(error.errorString()),
                 error.offset);
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // The version must be a JSON number: a missing one or the text "1" is refused, and so is 1.5,
    // which the comparison as double does not round.
    if (root.value(QLatin1String("format")).toString() != kFormatName || !version.isDouble() ||
        version.toDouble() != kFormatVersion) {
        qWarning("User defaults: unknown format or version");
        return false;
    }
    const QJsonValue values = root.value(QLatin1String("values"));
    if (!values.isObject()) {
        qWarning("User defaults: no \"values\" object");
        return false;
    }
    const QJsonObject entries = values.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QVariant value = decode(it.value(), 0);
        if (value.isValid())
            map.insert(it.key(), std::move(value));
        else
            qWarning("User defaults: the value of \"%s\" cannot be read; it is left out", qPrintable(it.key()));
    }
    return true;
}

bool SettingsFileFormat::write(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject values;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // decode() uses an invalid QVariant for failure, so one could not be told apart when read
        // back; the key is left out instead.
        if (it.value().isValid())
            values.insert(it.key(), encode(it.value(), 0));
    }
    const QJsonObject root{
        {QStringLiteral("format"), kFormatName},
        {QStringLiteral("version"), kFormatVersion},
        {QStringLiteral("values"), values},
    };
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // A short write, or -1 for an error, differs from the size and reports failure to QSettings.
    return device.write(bytes) == bytes.size();
}
