// Dates in the user's locale in the styles the sections show: the medium date
// style, which QLocale lacks, taken from ICU's pattern for the locale, and
// QLocale's short time. Any thread.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class DateFormatter {
public:
    // The date in the medium style of `locale` ("Nov 14, 2023" in en_US,
    // "14.11.2023" in de_DE), a space, and the time in its short style; in
    // local time. Empty for an invalid date.
    static QString mediumDateShortTime(const QDateTime& date, const QLocale& locale);
    // The same for the locale of the system, QLocale::system().
    static QString mediumDateShortTime(const QDateTime& date);

    // The medium-style date alone, in local time; empty for an invalid date.
    static QString mediumDate(const QDateTime& date, const QLocale& locale);
    // ICU's medium date pattern for `locale` ("MMM d, y" in en_US).
    static QString mediumDatePattern(const QLocale& locale);
    // The ICU locale name for a QLocale: its name, and "en_US_POSIX" for C.
    static QByteArray icuLocaleName(const QLocale& locale);
};
