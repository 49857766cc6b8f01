#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace planivo {

// The number, date and time formats of the user's regional settings, in the Windows
// sense: the short date always has a four-digit year and the long time has seconds and
// no time zone. The C/POSIX locale counts as Portuguese (Brazil).
struct Regional {
    QLocale locale;
    QChar decimalSeparator;
    QString shortDateFormat; // QDate::toString pattern
    QString longTimeFormat;  // QTime::toString pattern

    static Regional fromLocale(const QLocale& locale);
    // The machine's settings, read once; tests may replace them.
    static const Regional& current();
    static void setCurrent(const Regional& regional);

    QString dateText(QDate date) const;
    QString timeText(QTime time) const;
    // Reads a text written in the short date format back as a date; nothing when it is not one.
    std::optional<QDate> readDate(const QString& text) const;
};

} // namespace planivo
