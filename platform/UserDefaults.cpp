// The user defaults over QSettings with a typed file format.

#include "platform/UserDefaults.h"

#include "platform/SettingsFileFormat.h"
#include "scan/VNTNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

#include <cstdlib>


namespace {

std::unique_ptr<QSettings> openSettings(const QString& filePath)
{
    auto settings = std::make_unique<QSettings>(filePath, SettingsFileFormat::format());
    settings->setFallbacksEnabled(false);
    return settings;
}

// Text read as an integer the way a number-from-text conversion does it:
// leading spaces, an optional sign, then decimal digits up to the first other
// character, saturating at the 64-bit limits.
int64_t leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const uint64_t digit = text[i].unicode() - u'0';
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    return int64_t(magnitude);
}

bool removesKey(const QVariant& value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Never destroyed, because a background thread may still write while the
    // process ends; the last changes are written out at exit instead. The exit
    // handler is registered after QSettings' own caches exist, so it runs
    // before they go.
    static UserDefaults* const defaults = [] {
        auto* made = new UserDefaults(standardFilePath());
        std::atexit([] { standardUserDefaults().synchronize(); });
        return made;
    }();
    return *defaults;
}

QString UserDefaults::standardFilePath()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return configHome + QStringLiteral("/Vantory/Vantory.conf");
}

UserDefaults::UserDefaults(const QString& filePath)
    : filePath_(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    settings_ = openSettings(filePath);
    if (settings_->status() == QSettings::FormatError) {
        // QSettings never writes over a file it could not read, so every later
        // change would be lost. Keep the broken file for the user and start anew.
        // An earlier unreadable file kept aside stays too: the new one takes
        // the first free name (QFile::rename never replaces a file).
        settings_.reset();
        const QString base = filePath + QStringLiteral(".unreadable");
        QString aside;
        for (int attempt = 1; attempt <= 1000 && aside.isEmpty(); ++attempt) {
            const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
            if (!QFile::exists(candidate) && QFile::rename(filePath, candidate))
                aside = candidate;
            else if (!QFile::exists(filePath))
                break;
        }
        startedFromUnreadableFile_ = true;
        unreadableFilePath_ = aside;
        if (aside.isEmpty())
            qWarning("User defaults: %s cannot be read nor moved aside", qPrintable(filePath));
        else
            qWarning("User defaults: %s cannot be read; it was moved to %s", qPrintable(filePath),
                     qPrintable(aside));
        settings_ = openSettings(filePath);
    }
}

UserDefaults::~UserDefaults()
{
    std::lock_guard lock(mutex_);
    settings_->sync();
}

QString UserDefaults::filePath() const
{
    return filePath_;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->value(key);
}

int32_t UserDefaults::integerForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return VNTNumber::fromSigned(value.toLongLong()).intValue();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return VNTNumber::fromUnsigned(value.toULongLong()).intValue();
    case QMetaType::Double:
    case QMetaType::Float:
        return VNTNumber::fromDouble(value.toDouble()).intValue();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return VNTNumber::fromSigned(leadingInteger(value.toString())).intValue();
    default:
        return 0;
    }
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
        return value.toString();
    default:
        return {};
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return {};
    return value.toByteArray();
}

void UserDefaults::setInteger(int64_t value, const QString& key)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(key, QVariant::fromValue<qlonglong>(value));
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    std::lock_guard lock(mutex_);
    if (removesKey(value)) {
        settings_->remove(key);
        return;
    }
    // Store the value as the file will give it back, so that it reads the
    // same now and after the next start (an int comes back as a qlonglong).
    const QVariant stored = SettingsFileFormat::decodeValue(SettingsFileFormat::encodeValue(value));
    settings_->setValue(key, stored.isValid() ? stored : value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(mutex_);
    settings_->remove(key);
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}
