/*
 * Derives the program's number, date and time formats from a locale and keeps one shared copy of
 * them. fromLocale builds the formats, and current and setCurrent read and replace a single static
 * value, which is filled from the system locale on first use.
 */
#include "foundation/Regional.h"

#include <QRegularExpression>

namespace planivo {

namespace {

// Widens any two-digit year to four digits, as the Windows short date does.
QString widenYear(QString format)
{
    // The lookarounds leave an existing "yyyy" whole, while "dd/MM/yy" becomes "dd/MM/yyyy".
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)y{1,3}(?!y)"));
    return format.replace(shortYear, QStringLiteral("yyyy"));
}

// Drops the time zone ("t", "tt", "ttt", "tttt") and the blanks around it.
QString withoutZone(QString format)
{
    // For example, "HH:mm:ss t" becomes "HH:mm:ss" after the trim.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt{1,4}\\b\\s*"));
    return format.replace(zone, QStringLiteral(" ")).trimmed();
}

Regional& storage()
{
    static Regional regional = Regional::fromLocale(QLocale::system());
    return regional;
}

} // namespace

Regional Regional::fromLocale(const QLocale& given)
{
    // The C locale has no real regional formats, so Portuguese (Brazil) stands in for it.
    const QLocale locale = given.language() == QLocale::C
        ? QLocale(QLocale::Portuguese, QLocale::Brazil)
        : given;
    Regional r;
    r.locale = locale;
    r.decimalSeparator = locale.decimalPoint().at(0);
    r.shortDateFormat = widenYear(locale.dateFormat(QLocale::ShortFormat));
    r.longTimeFormat = withoutZone(locale.timeFormat(QLocale::LongFormat));
    return r;
}

const Regional& Regional::current()
{
    return storage();
}

void Regional::setCurrent(const Regional& regional)
{
    storage() = regional;
}

QString Regional::dateText(QDate date) const
{
    return locale.toString(date, shortDateFormat);
}

QString Regional::timeText(QTime time) const
{
    return locale.toString(time, longTimeFormat);
}

std::optional<QDate> Regional::readDate(const QString& text) const
{
    const QDate date = locale.toDate(text.trimmed(), shortDateFormat);
    // Text that does not match the format gives an invalid date, so it yields nothing.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace planivo
