#pragma once

#include <QLocale>
#include <QString>
#include <string>
#include <vector>

namespace planivo {

// A calendar date and a clock time as the server writes them: the year counts from 1
// within its era.
struct DateTimeFields {
    int year = 1;
    int month = 1;
    int day = 1;
    bool beforeChrist = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A QDate or QTime format pattern read once into a list of parts, so that writing a value
// takes neither a QString nor a pass over the pattern. Numbers, literal text and AM/PM are
// written here; the rest (names of months and days, milliseconds, time zones) is left to
// QLocale, as are numbers in a locale whose digits are not ASCII.
class DateTimePattern {
public:
    enum class Of { Date, Time };

    DateTimePattern(const QLocale& locale, const QString& pattern, Of of);

    // Appends the UTF-8 text of the date (Of::Date) or the time (Of::Time) of value.
    void append(const DateTimeFields& value, std::string& out) const;

private:
    enum class Field { Literal, Day, Month, Year, YearOfCentury, Hour24, Hour12, Minute, Second, AmPm, ByLocale };
    struct Part {
        explicit Part(Field f) : field(f) {}
        Field field;
        int width = 0;            // the least number of digits of a number
        std::string text;         // Literal: the text; AmPm: the morning text
        std::string afternoon;    // AmPm: the afternoon text
        QString pattern;          // ByLocale: the pattern piece QLocale writes
    };

    void addLiteral(const QString& text);
    void addNumber(Field field, int width);
    void addByLocale(const QString& piece);

    QLocale m_locale;
    Of m_of;
    std::vector<Part> m_parts;
};

} // namespace planivo
