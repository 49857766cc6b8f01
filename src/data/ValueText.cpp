/*
 * Maps a PostgreSQL column type to a ValueKind and turns each value's server text into the text
 * the user sees. valueKindOf picks the kind once per column. ValueFormatter then sends each value
 * through appendByKind, which parses it by kind and writes the regional form. When that parse
 * fails, the raw bytes are copied instead, converted to UTF-8 from the connection's encoding.
 * Decimal numbers are written in plain notation by appendNumeric, and floating-point values in a
 * %.15g-like form by appendGeneral, both using the regional decimal separator.
 */
#include "data/ValueText.h"

#include "data/ServerText.h"
#include "foundation/Platform.h"
#include "foundation/TextCodec.h"

#include <charconv>
#include <cmath>

namespace planivo {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when text is [-]digits[.digits] with at most 15 significant digits and a magnitude
// that the general format writes without an exponent. Its value text is then its decimal
// digits as they stand, which spares the trip through binary for most amounts.
bool writtenPlainByGeneralFormat(const char* text, size_t length)
{
    // Trace of "-0012.50": the sign is skipped and the point is seen after four digits, so point =
    // 4. The first nonzero digit is at index 2 and the last at index 4, giving exponent 4 - 2 - 1
    // = 1 and a span of 2. The text is therefore plain. For "0.0001" the exponent is -4, which is
    // accepted; for "0.00001" it is -5, which %.15g would write as 1e-05.
    const char* p = text;
    const char* end = text + length;
    if (p != end && *p == '-')
        ++p;
    int digits = 0;
    int point = -1;
    int firstSignificant = -1;
    int lastSignificant = -1;
    for (; p != end; ++p) {
        if (*p == '.' && point < 0) {
            point = digits;
            continue;
        }
        if (!isDigit(*p))
            return false;
        if (*p != '0') {
            if (firstSignificant < 0)
                firstSignificant = digits;
            lastSignificant = digits;
        }
        ++digits;
    }
    // With no nonzero digit, "0" and "0.00" count as zero. "-" or "." alone has no digit at all
    // and is refused. A second '.' already failed the digit test above.
    if (firstSignificant < 0)
        return digits > 0; // zero
    const int exponent = (point < 0 ? digits : point) - firstSignificant - 1;
    // These bounds match %.15g, which switches to an exponent when the exponent is below -4 or at
    // least the precision of 15.
    return lastSignificant - firstSignificant < 15 && exponent >= -4 && exponent < 15;
}

template <typename Number>
bool readNumber(const char* raw, size_t length, Number& value)
{
    // The whole text must be consumed, so trailing characters or a leading '+' fail. "Infinity"
    // and "NaN" do parse, but isfinite refuses them, so they are shown as the server sent them.
    const auto [end, error] = std::from_chars(raw, raw + length, value);
    return error == std::errc() && end == raw + length && std::isfinite(value);
}

} // namespace

ValueKind valueKindOf(unsigned int typeOid)
{
    switch (typeOid) {
    case 16: return ValueKind::Boolean;
    case 17: return ValueKind::Bytea;
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return ValueKind::Integer;
    case 700: return ValueKind::Real;
    case 701: return ValueKind::Double;
    case 790: return ValueKind::Money;
    case 1082: return ValueKind::Date;
    case 1083: // time
    case 1266: // timetz
        return ValueKind::Time;
    case 1114: // timestamp
    case 1184: // timestamptz
        return ValueKind::Timestamp;
    case 1700: return ValueKind::Numeric;
    default: return ValueKind::Text;
    }
}

// The separator is converted to UTF-8 once here, so that writing each number only copies bytes.
ValueFormatter::ValueFormatter(const Regional& regional, text::Encoding encoding)
    : m_encoding(encoding)
    , m_decimalSeparator(QString(regional.decimalSeparator).toStdString())
    , m_date(regional.locale, regional.shortDateFormat, DateTimePattern::Of::Date)
    , m_time(regional.locale, regional.longTimeFormat, DateTimePattern::Of::Time)
{
}

void ValueFormatter::appendUtf8(ValueKind kind, const char* raw, size_t length, std::string& out) const
{
    // The raw text is copied only for Text or when the kind's parse refused the value.
    if (appendByKind(kind, raw, length, out))
        return;
    if (m_encoding == text::Encoding::Utf8)
        out.append(raw, length);
    else
        platform::appendAnsiCodePageAsUtf8(raw, length, out);
}

QString ValueFormatter::text(ValueKind kind, const char* raw, size_t length) const
{
    // Texts and integers are shown as sent: decoded straight, one allocation.
    if (kind == ValueKind::Text || kind == ValueKind::Integer)
        return text::decode(raw, qsizetype(length), m_encoding);
    // The grid asks for a value text per cell painted: the buffer is reused.
    thread_local std::string utf8;
    // The buffer is shared by every call on this thread and still holds the previous cell's text,
    // so it must be cleared first.
    utf8.clear();
    appendUtf8(kind, raw, length, utf8);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool ValueFormatter::appendByKind(ValueKind kind, const char* raw, size_t length, std::string& out) const
{
    switch (kind) {
    case ValueKind::Boolean:
        // Only the server's single letters 't' and 'f' are accepted; anything else is shown as
        // sent.
        if (length != 1 || (raw[0] != 't' && raw[0] != 'f'))
            return false;
        out += raw[0] == 't' ? "True" : "False";
        return true;
    case ValueKind::Integer:
        // Digits and sign are kept as the server wrote them, with no grouping. Through text() this
        // case is never reached, because Integer is decoded directly there.
        out.append(raw, length);
        return true;
    case ValueKind::Numeric:
        return appendNumeric(raw, length, out);
    case ValueKind::Double: {
        // Text that is already what %.15g would print skips the binary round trip. For example,
        // "3.14" goes straight to appendNumeric, while "1e+20" is parsed and rewritten by
        // appendGeneral as "1E20".
        if (writtenPlainByGeneralFormat(raw, length))
            return appendNumeric(raw, length, out);
        double value;
        if (!readNumber(raw, length, value))
            return false; // NaN, Infinity
        appendGeneral(value, out);
        return true;
    }
    case ValueKind::Real: {
        float value;
        if (!readNumber(raw, length, value))
            return false;
        appendGeneral(value, out);
        return true;
    }
    case ValueKind::Money: {
        char number[64];
        // An amount keeps every digit: it is exact on the server, and far from 15 digits
        // would lose cents.
        const size_t size = server::readMoney(raw, length, number);
        // A size of 0 means server::readMoney could not read the amount, and the value falls back
        // to the server's text.
        return size != 0 && appendNumeric(number, size, out);
    }
    case ValueKind::Date: {
        DateTimeFields date;
        if (!server::readDate(raw, length, date))
            return false; // infinity, -infinity
        m_date.append(date, out);
        // The era is carried in the fields, not in the pattern, so it is appended after the
        // regional date.
        if (date.beforeChrist)
            out += " BC";
        return true;
    }
    case ValueKind::Time: {
        DateTimeFields time;
        if (!server::readTime(raw, length, time))
            return false;
        m_time.append(time, out);
        return true;
    }
    case ValueKind::Timestamp: {
        DateTimeFields timestamp;
        bool fraction;
        if (!server::readTimestamp(raw, length, timestamp, fraction))
            return false;
        m_date.append(timestamp, out);
        // Midnight with no fraction shows as the date alone. The fraction flag keeps a time like
        // 00:00:00.5, whose hour, minute and second are all zero.
        if (timestamp.hour != 0 || timestamp.minute != 0 || timestamp.second != 0 || fraction) {
            out += ' ';
            m_time.append(timestamp, out);
        }
        if (timestamp.beforeChrist)
            out += " BC";
        return true;
    }
    case ValueKind::Bytea:
        return server::appendByteaAsAnsi(raw, length, out);
    case ValueKind::Text:
        break;
    }
    // Text and every refused value end here, and appendUtf8 then writes the server's text.
    return false;
}

// Plain notation with the regional separator and no zeros at either end. False for
// "NaN" and the infinities.
bool ValueFormatter::appendNumeric(const char* raw, size_t length, std::string& out) const
{
    // Trace of "-007.500" with separator ',': the integer part "007" trims to "7" and the fraction
    // "500" trims to "5", giving "-7,5". Likewise ".5" becomes "0,5" and "5." becomes "5".
    const char* p = raw;
    const char* end = raw + length;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    const char* integerBegin = p;
    while (p != end && isDigit(*p))
        ++p;
    const char* integerEnd = p;
    const char* fractionBegin = p;
    if (p != end && *p == '.')
        fractionBegin = ++p;
    while (p != end && isDigit(*p))
        ++p;
    const char* fractionEnd = p;
    // Leftover characters (an exponent such as "1e5", or "NaN") or no digit at all ("", "-", ".")
    // refuse the value.
    if (p != end || (integerBegin == integerEnd && fractionBegin == fractionEnd))
        return false;
    while (integerBegin != integerEnd && *integerBegin == '0')
        ++integerBegin;
    while (fractionEnd != fractionBegin && fractionEnd[-1] == '0')
        --fractionEnd;
    // An all-zero value such as "-0.00" is written as "0", without a sign.
    if (integerBegin == integerEnd && fractionBegin == fractionEnd) {
        out += '0';
        return true;
    }
    if (negative)
        out += '-';
    if (integerBegin == integerEnd)
        out += '0';
    else
        out.append(integerBegin, integerEnd);
    if (fractionBegin != fractionEnd) {
        out += m_decimalSeparator;
        out.append(fractionBegin, fractionEnd);
    }
    return true;
}

// At most 15 significant digits, switching to an exponent where printf's %.15g does, the
// exponent without "+" and leading zeros: 1,5E-7 and 1E20.
void ValueFormatter::appendGeneral(double value, std::string& out) const
{
    if (value == 0) {
        out += '0'; // negative zero too
        return;
    }
    char digits[32];
    // 32 bytes is enough, since the longest 15-digit general form, such as
    // "-1.23456789012345e-308", is 22 characters.
    const char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15).ptr;
    for (const char* p = digits; p != end; ++p) {
        if (*p == '.') {
            out += m_decimalSeparator;
        } else if (*p == 'e') {
            out += 'E';
            // The exponent's '+' is dropped and its '-' kept. Then leading zeros are skipped,
            // leaving at least one digit: "1.5e-07" becomes "1,5E-7".
            if (*++p == '-')
                out += '-';
            ++p;
            while (end - p > 1 && *p == '0')
                ++p;
            out.append(p, end);
            return;
        } else {
            out += *p;
        }
    }
}

} // namespace planivo
