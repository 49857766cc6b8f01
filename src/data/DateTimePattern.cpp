/*
 * Compiles a QLocale date or time format once into a list of parts, so values can be written many
 * times without parsing the format again. Day, month, year, hour, minute and second become number
 * parts written as ASCII digits. Text between fields becomes literal parts. Names of days and
 * months, am/pm texts, milliseconds and time zones are handled by the locale: am/pm texts are
 * computed from it once at build time, and the others are kept as locale pieces formatted by
 * QLocale at write time. append walks the parts in order, gathering the output in a PieceBuffer
 * that writes to the caller's string in few appends.
 */
#include "data/DateTimePattern.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace planivo {

namespace {

// Reads the quoted text that starts at pattern[i] as QLocale does: '' is one quote, both
// outside and inside quoted text; an unclosed quote runs to the end of the pattern.
QString readQuoted(const QString& pattern, qsizetype& i)
{
    // Steps past the opening quote; a quote right after it ('') stands for one literal quote.
    ++i;
    if (i < pattern.size() && pattern.at(i) == u'\'') {
        ++i;
        return QStringLiteral("'");
    }
    QString text;
    while (i < pattern.size()) {
        if (pattern.at(i) == u'\'') {
            // Inside quoted text, a doubled quote is one quote: 'it''s' reads as it's.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                text += u'\'';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text += pattern.at(i++);
    }
    return text;
}

// An 'a' or 'A' outside quoted text makes 'h' count the hours from 1 to 12.
bool hasAmPm(const QString& pattern)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

// Gathers the pieces of one value and hands them to the caller's string in one append:
// an append per piece would cost more than the digits themselves.
class PieceBuffer {
public:
    explicit PieceBuffer(std::string& out) : m_out(out) {}
    // The destructor flushes what is left, so out is complete once append's buffer goes out of
    // scope.
    ~PieceBuffer() { m_out.append(m_data, m_size); }

    void put(const char* text, size_t size)
    {
        // A piece that does not fit flushes the buffer first. A piece longer than the whole buffer
        // is then appended directly.
        if (size > sizeof m_data - m_size) {
            m_out.append(m_data, m_size);
            m_size = 0;
            if (size > sizeof m_data) {
                m_out.append(text, size);
                return;
            }
        }
        for (size_t i = 0; i < size; ++i)
            m_data[m_size++] = text[i];
    }

    void put(const std::string& text) { put(text.data(), text.size()); }

    // A field that is never negative, padded with zeros to width digits.
    void putNumber(int value, int width)
    {
        // Fast path for one or two digits: 7 at width 2 gives "07", 7 at width 1 gives "7", and 12
        // at width 1 gives "12".
        if (value < 100 && width <= 2 && m_size + 2 <= sizeof m_data) { // days, months, hours...
            if (value >= 10 || width == 2)
                m_data[m_size++] = char('0' + value / 10);
            m_data[m_size++] = char('0' + value % 10);
            return;
        }
        // Digits are written from the right end; an int needs at most 10 of them.
        char digits[16];
        char* const end = digits + sizeof digits;
        char* p = end;
        auto rest = unsigned(value);
        do {
            *--p = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (end - p < width)
            *--p = '0';
        put(p, size_t(end - p));
    }

    void put(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        put(utf8.constData(), size_t(utf8.size()));
    }

private:
    std::string& m_out;
    // Gathers output before it is written to m_out; m_size counts the bytes in use.
    char m_data[64];
    size_t m_size = 0;
};

} // namespace

DateTimePattern::DateTimePattern(const QLocale& locale, const QString& pattern, Of of)
    : m_locale(locale)
    , m_of(of)
{
    // A locale whose zero digit is not '0' gets the whole pattern through QLocale, since putNumber
    // only writes ASCII digits.
    if (locale.zeroDigit() != u"0") {
        addByLocale(pattern);
        return;
    }
    const bool twelveHour = of == Of::Time && hasAmPm(pattern);
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = pattern.at(i).unicode();
        if (c == u'\'') {
            addLiteral(readQuoted(pattern, i));
            continue;
        }
        // Counts how often the letter repeats. For "dddddd", run is 6 and take is 4 (the day
        // name); the next pass sees "dd", a two-digit day.
        qsizetype run = 1;
        while (i + run < size && pattern.at(i + run) == c)
            ++run;
        // How many letters QLocale reads as one field, as it splits a longer run.
        qsizetype take = 1;
        // A high surrogate and the code unit after it are taken together, so a literal pair is
        // never split.
        const qsizetype literalSize = QChar::isHighSurrogate(c) && i + 1 < size ? 2 : 1;
        if (of == Of::Date) {
            switch (c) {
            case u'd':
            case u'M':
                take = std::min<qsizetype>(run, 4);
                if (take <= 2)
                    addNumber(c == u'd' ? Field::Day : Field::Month, int(take));
                else
                    addByLocale(pattern.mid(i, take)); // names of days and months
                break;
            case u'y':
                // A run of 3 takes 2 (a two-digit year) and leaves one 'y', which the next pass
                // writes as a literal letter.
                take = run >= 4 ? 4 : run >= 2 ? 2 : 1;
                if (take == 4)
                    addNumber(Field::Year, 4);
                else if (take == 2)
                    addNumber(Field::YearOfCentury, 2);
                else
                    addLiteral(QStringLiteral("y"));
                break;
            default:
                take = literalSize;
                addLiteral(pattern.mid(i, take));
            }
        } else {
            switch (c) {
            case u'h':
            case u'H':
                take = std::min<qsizetype>(run, 2);
                addNumber(c == u'h' && twelveHour ? Field::Hour12 : Field::Hour24, int(take));
                break;
            case u'm':
            case u's':
                take = std::min<qsizetype>(run, 2);
                addNumber(c == u'm' ? Field::Minute : Field::Second, int(take));
                break;
            case u'a':
            case u'A': {
                // "ap" or "AP" (any case for the second letter) is one piece, otherwise the letter
                // alone. The morning text is taken at 1:00 and the afternoon text at 13:00, both
                // once, here.
                take = i + 1 < size && pattern.at(i + 1).toLower() == u'p' ? 2 : 1;
                const QString piece = pattern.mid(i, take);
                Part part(Field::AmPm);
                part.text = locale.toString(QTime(1, 0), piece).toStdString();
                part.afternoon = locale.toString(QTime(13, 0), piece).toStdString();
                m_parts.push_back(std::move(part));
                break;
            }
            case u'z':
            case u't':
                // The whole run of z or t goes to the locale as one piece.
                take = run;
                addByLocale(pattern.mid(i, take)); // milliseconds and time zones
                break;
            default:
                take = literalSize;
                addLiteral(pattern.mid(i, take));
            }
        }
        i += take;
    }
}

void DateTimePattern::addLiteral(const QString& text)
{
    // Adjacent literals are merged into one part, so each is written with a single put.
    if (m_parts.empty() || m_parts.back().field != Field::Literal)
        m_parts.emplace_back(Field::Literal);
    m_parts.back().text += text.toStdString();
}

void DateTimePattern::addNumber(Field field, int width)
{
    Part part(field);
    part.width = width;
    m_parts.push_back(std::move(part));
}

void DateTimePattern::addByLocale(const QString& piece)
{
    Part part(Field::ByLocale);
    part.pattern = piece;
    m_parts.push_back(std::move(part));
}

void DateTimePattern::append(const DateTimeFields& value, std::string& out) const
{
    PieceBuffer text(out);
    for (const Part& part : m_parts) {
        switch (part.field) {
        case Field::Literal:
            text.put(part.text);
            break;
        case Field::Day:
            text.putNumber(value.day, part.width);
            break;
        case Field::Month:
            text.putNumber(value.month, part.width);
            break;
        case Field::Year:
            text.putNumber(value.year, part.width);
            break;
        case Field::YearOfCentury:
            text.putNumber(value.year % 100, part.width);
            break;
        case Field::Hour24:
            text.putNumber(value.hour, part.width);
            break;
        case Field::Hour12:
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            text.putNumber(value.hour % 12 == 0 ? 12 : value.hour % 12, part.width);
            break;
        case Field::Minute:
            text.putNumber(value.minute, part.width);
            break;
        case Field::Second:
            text.putNumber(value.second, part.width);
            break;
        case Field::AmPm:
            // Hours are taken modulo 24 before choosing between morning and afternoon.
            text.put(value.hour % 24 < 12 ? part.text : part.afternoon);
            break;
        case Field::ByLocale:
            if (m_of == Of::Date) {
                // QDate has no year 0: its year -1 is the year 1 before Christ.
                const QDate date(value.beforeChrist ? -value.year : value.year, value.month, value.day);
                text.put(m_locale.toString(date, part.pattern));
            } else {
                text.put(m_locale.toString(QTime(value.hour, value.minute, value.second), part.pattern));
            }
            break;
        }
    }
}

} // namespace planivo
