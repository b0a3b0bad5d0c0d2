// Medium-style dates through ICU. A formatter is costly to make, so each
// thread keeps the last one it made, for the last locale it was asked for.

#include "platform/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// This thread's formatter for `localeName`, in GMT: it is given the local
// wall-clock time, so that ICU and Qt cannot disagree on the zone.
icu::DateFormat* mediumFormatter(const QByteArray& localeName)
{
    thread_local QByteArray cachedName;
    thread_local std::unique_ptr<icu::DateFormat> cached;
    if (cached && cachedName == localeName)
        return cached.get();
    cached.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(localeName.constData())));
    cachedName = localeName;
    if (cached)
        cached->setTimeZone(*icu::TimeZone::getGMT());
    return cached.get();
}

} // namespace

QByteArray DateFormatter::icuLocaleName(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

QString DateFormatter::mediumDatePattern(const QLocale& locale)
{
    const icu::DateFormat* formatter = mediumFormatter(icuLocaleName(locale));
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(formatter);
    if (!simple)
        return QString();
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return toQString(pattern);
}

QString DateFormatter::mediumDate(const QDateTime& date, const QLocale& locale)
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    const double wallClock = static_cast<double>(local.toMSecsSinceEpoch()) + 1000.0 * local.offsetFromUtc();
    icu::DateFormat* formatter = mediumFormatter(icuLocaleName(locale));
    if (!formatter)
        return locale.toString(local.date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    formatter->format(wallClock, text);
    return toQString(text);
}

QString DateFormatter::mediumDateShortTime(const QDateTime& date, const QLocale& locale)
{
    if (!date.isValid())
        return QString();
    const QString day = mediumDate(date, locale);
    const QString time = locale.toString(date.toLocalTime().time(), QLocale::ShortFormat);
    return day + QLatin1Char(' ') + time;
}

QString DateFormatter::mediumDateShortTime(const QDateTime& date)
{
    return mediumDateShortTime(date, QLocale::system());
}
