/*
 * Reads the text forms PostgreSQL sends for dates, times, timestamps, money and bytea without
 * allocating. The ISO readers fill DateTimeFields. readMoney reduces a money text to a plain
 * signed decimal number. Bytea in hex or escape form is decoded byte by byte, and ByteSink
 * converts it from the ANSI code page to UTF-8 in blocks of 256 bytes. Each reader reports failure
 * through its result instead of throwing.
 */
#include "data/ServerText.h"

#include "foundation/Platform.h"

#include <algorithm>
#include <cstring>

namespace planivo::server {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class IsoReader {
public:
    IsoReader(const char* raw, size_t length) : m_p(raw), m_end(raw + length) {}

    bool atEnd() const { return m_p == m_end; }

    bool skip(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // The year has four digits or more.
    bool date(DateTimeFields& f)
    {
        // number stops after nine digits, so the year fits an int; a tenth digit leaves skip('-')
        // to fail.
        return number(f.year, 4, 9) && skip('-') && number(f.month, 2, 2) && skip('-') && number(f.day, 2, 2);
    }

    bool clock(DateTimeFields& f, bool& fraction)
    {
        if (!(number(f.hour, 2, 2) && skip(':') && number(f.minute, 2, 2) && skip(':') && number(f.second, 2, 2)))
            return false;
        // fraction is true only for a non-zero fraction: "12:00:00.000" gives false and
        // "12:00:00.5" gives true, while a "." without digits fails.
        fraction = false;
        if (!skip('.'))
            return true;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        for (; m_p != m_end && isDigit(*m_p); ++m_p)
            fraction = fraction || *m_p != '0';
        return true;
    }

    // "+03", "-03:30", "-03:06:28".
    void skipZone()
    {
        // The zone is stepped over, not applied: the clock fields keep the server's local values.
        if (m_p == m_end || (*m_p != '+' && *m_p != '-'))
            return;
        ++m_p;
        while (m_p != m_end && (isDigit(*m_p) || *m_p == ':'))
            ++m_p;
    }

    void era(DateTimeFields& f)
    {
        // " BC" counts only as the text's last three characters; anything else stays unread, so
        // atEnd() fails in the caller.
        if (m_end - m_p == 3 && std::memcmp(m_p, " BC", 3) == 0) {
            f.beforeChrist = true;
            m_p = m_end;
        }
    }

private:
    bool number(int& value, int minDigits, int maxDigits)
    {
        const char* begin = m_p;
        value = 0;
        // Reads at most maxDigits digits: in "2024-01-05", the year takes 2024 and stops at "-".
        while (m_p != m_end && isDigit(*m_p) && m_p - begin < maxDigits)
            value = value * 10 + (*m_p++ - '0');
        return m_p - begin >= minDigits;
    }

    const char* m_p;
    const char* m_end;
};

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Collects decoded bytes and converts them in blocks, so that a long bytea needs no buffer
// of its own size.
class ByteSink {
public:
    explicit ByteSink(std::string& out) : m_out(out) {}

    void put(char byte)
    {
        // The buffer is flushed only when it is full, before the next byte goes in.
        if (m_count == sizeof m_bytes)
            flush();
        m_bytes[m_count++] = byte;
    }

    void flush()
    {
        platform::appendAnsiCodePageAsUtf8(m_bytes, m_count, m_out);
        m_count = 0;
    }

private:
    std::string& m_out;
    char m_bytes[256];
    size_t m_count = 0;
};

bool decodeBytea(const char* raw, size_t length, ByteSink& sink)
{
    // Hex form: after "\x", two hex digits make each byte, so "\x4142" gives 0x41 and 0x42; an odd
    // length would leave half a byte and is refused.
    if (length >= 2 && raw[0] == '\\' && raw[1] == 'x') {
        if (length % 2 != 0)
            return false;
        for (size_t i = 2; i < length; i += 2) {
            const int high = hexValue(raw[i]);
            const int low = hexValue(raw[i + 1]);
            if (high < 0 || low < 0)
                return false;
            sink.put(char(high << 4 | low));
        }
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (raw[i] != '\\') {
            sink.put(raw[i]);
        } else if (i + 1 < length && raw[i + 1] == '\\') {
            sink.put('\\');
            ++i;
        } else if (i + 3 < length && raw[i + 1] <= '3' && isOctal(raw[i + 1]) && isOctal(raw[i + 2])
                   && isOctal(raw[i + 3])) {
            sink.put(char((raw[i + 1] - '0') << 6 | (raw[i + 2] - '0') << 3 | (raw[i + 3] - '0')));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool readDate(const char* raw, size_t length, DateTimeFields& date)
{
    IsoReader reader(raw, length);
    if (!reader.date(date))
        return false;
    reader.era(date);
    return reader.atEnd();
}

bool readTime(const char* raw, size_t length, DateTimeFields& time)
{
    IsoReader reader(raw, length);
    bool fraction;
    if (!reader.clock(time, fraction))
        return false;
    reader.skipZone();
    return reader.atEnd();
}

bool readTimestamp(const char* raw, size_t length, DateTimeFields& timestamp, bool& fraction)
{
    IsoReader reader(raw, length);
    // The zone comes before the era, as in "2024-01-05 12:00:00+00 BC".
    if (!(reader.date(timestamp) && reader.skip(' ') && reader.clock(timestamp, fraction)))
        return false;
    reader.skipZone();
    reader.era(timestamp);
    return reader.atEnd();
}

// Seen from lc_monetary: "$1,234.56", "-$1,234.56", "($1,234.56)", "R$ 1.234,56",
// "1 234,56 kr", "$1,235" (a currency without cents). The amount runs from the first digit
// to the last; every other character between them separates digits. The last separator is
// the decimal point when it is "." or "," and occurs once, unless it is the only separator
// and three digits follow it: then it groups thousands of a currency without cents. A "-"
// or "(" anywhere makes the value negative.
size_t readMoney(const char* raw, size_t length, char (&number)[64])
{
    const char* end = raw + length;
    const char* first = raw;
    while (first != end && !isDigit(*first))
        ++first;
    const char* last = end;
    while (last != first && !isDigit(last[-1]))
        --last;
    // With no digit at all the result is 0, and 0 also marks an unreadable text. At most 63
    // characters plus a sign fill the 64 places. No terminator is written, so the returned size is
    // the length.
    if (first == last || last - first >= std::ptrdiff_t(sizeof number))
        return 0;
    const char* separator = nullptr;
    int separators = 0;
    for (const char* p = first; p != last; ++p) {
        if (!isDigit(*p)) {
            separator = p;
            ++separators;
        }
    }
    const char* decimalPoint = nullptr;
    // For example, "R$ 1.234,56" has the separators "." and ",". The last one, ",", occurs once
    // among two separators, so it is the decimal point and the result is "1234.56". In "$1,235"
    // the only separator has three digits after it, so the result is "1235".
    if (separator && (*separator == '.' || *separator == ',') && std::count(first, last, *separator) == 1
        && (separators > 1 || last - separator - 1 != 3))
        decimalPoint = separator;
    size_t size = 0;
    // The sign is looked for in the whole text, also before the first digit, as in "-$1" or
    // "($1)".
    if (std::memchr(raw, '-', length) || std::memchr(raw, '(', length))
        number[size++] = '-';
    for (const char* p = first; p != last; ++p) {
        if (isDigit(*p))
            number[size++] = *p;
        else if (p == decimalPoint)
            number[size++] = '.';
    }
    return size;
}

bool appendByteaAsAnsi(const char* raw, size_t length, std::string& out)
{
    const size_t start = out.size();
    ByteSink sink(out);
    if (!decodeBytea(raw, length, sink)) {
        // Blocks already flushed before a bad byte are cut away too, so a failure leaves out as it
        // was.
        out.resize(start);
        return false;
    }
    // Converts the last, partly filled block.
    sink.flush();
    return true;
}

} // namespace planivo::server
