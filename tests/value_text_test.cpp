/*
 * Checks how ValueFormatter turns PostgreSQL values, in the text form a server sends, into the
 * text the program shows and exports. Each case pairs a type OID with raw bytes and the expected
 * UTF-8. expectCases maps the OID to a ValueKind with valueKindOf, appends the value through a
 * formatter for the ANSI code page, and compares. The tests cover each type under Portuguese
 * (Brazil), separators and formats under US English, agreement with Regional's own date and time
 * text for arbitrary patterns, and appending to a caller's buffer.
 */
#include "data/ValueText.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace planivo;

namespace {

// PostgreSQL type OIDs, as libpq reports them.
enum Oid : unsigned int {
    // These are the fixed OIDs of PostgreSQL's built-in types. OidType is named so as not to clash
    // with the enum's own name.
    Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, OidType = 26,
    Json = 114, Float4 = 700, Float8 = 701, Money = 790, Int4Array = 1007, Bpchar = 1042, Varchar = 1043,
    Date = 1082, Time = 1083, Timestamp = 1114, Timestamptz = 1184, Interval = 1186, Timetz = 1266,
    Numeric = 1700, Uuid = 2950, Jsonb = 3802,
};

struct Case {
    unsigned int oid;
    const char* raw; // as an SQL_ASCII server sends it: text form, Windows-1252
    const char* expected; // UTF-8
};

void expectCases(const Regional& regional, const std::vector<Case>& cases)
{
    // The ANSI code page in these tests is Windows-1252, so raw text bytes are read as
    // Windows-1252 before being written as UTF-8.
    const ValueFormatter formatter(regional, text::Encoding::AnsiCodePage);
    for (const Case& c : cases) {
        // Each case starts from an empty buffer, so each comparison sees only that value.
        std::string out;
        formatter.appendUtf8(valueKindOf(c.oid), c.raw, std::strlen(c.raw), out);
        // The OID and the raw text go into the failure message, because the expected text alone
        // would not say which case failed.
        EXPECT_EQ(out, c.expected) << "type " << c.oid << ", raw \"" << c.raw << '"';
    }
}

Regional brazil()
{
    return Regional::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace

// For numeric, trailing zeros go, the comma is the separator and every digit is kept. Float8 is
// rounded to 15 significant digits: 14285.714285714286 becomes 14285,7142857143. It switches to E
// notation past 15 integer digits or below 0.0001, as 0.00001 becomes 1E-5. Float4 is widened to
// double first, so 0.1 shows its binary error. For money, currency marks and thousands separators
// in either convention are stripped, and parentheses mean negative. A single separator followed by
// three digits, as in $1.235, is read as thousands.
TEST(ValueText, EachTypeInPortugueseBrazil)
{
    // Dates are written in the short date format, and BC and infinities are kept. Times lose their
    // fraction and time zone. A timestamp at exact midnight drops its time, but 00:00:00.5 keeps
    // 00:00:00. Text types are decoded from Windows-1252. Bytea is unpacked from hex or escape
    // form, and the bytes are then read as Windows-1252 text. Blank-padded bpchar, json, uuid,
    // interval, oid and arrays pass through as sent.
    expectCases(brazil(), {
        {Bool, "t", "True"},
        {Bool, "f", "False"},

        {Int2, "-32768", "-32768"},
        {Int4, "1234567", "1234567"},
        {Int8, "9223372036854775807", "9223372036854775807"},

        {Numeric, "1.50", "1,5"},
        {Numeric, "0.00", "0"},
        {Numeric, "-0.50", "-0,5"},
        {Numeric, "100", "100"},
        {Numeric, "-100.000", "-100"},
        {Numeric, "0.000001", "0,000001"},
        {Numeric, "12345678901234567890.123456789012345678901", "12345678901234567890,123456789012345678901"},
        {Numeric, "NaN", "NaN"},
        {Numeric, "-Infinity", "-Infinity"},

        {Float8, "14285.714285714286", "14285,7142857143"},
        {Float8, "-2.5", "-2,5"},
        {Float8, "100", "100"},
        {Float8, "123456789012345", "123456789012345"},
        {Float8, "1234567890123456", "1,23456789012346E15"},
        {Float8, "123456789012345.6", "123456789012346"},
        {Float8, "1e+20", "1E20"},
        {Float8, "0.0001", "0,0001"},
        {Float8, "0.00001", "1E-5"},
        {Float8, "1.5e-07", "1,5E-7"},
        {Float8, "1.7976931348623157e+308", "1,79769313486232E308"},
        {Float8, "5e-324", "4,94065645841247E-324"},
        {Float8, "-0", "0"},
        {Float8, "NaN", "NaN"},
        {Float8, "-Infinity", "-Infinity"},

        {Float4, "0.1", "0,100000001490116"},
        {Float4, "1.5", "1,5"},
        {Float4, "-3.4028235e+38", "-3,40282346638529E38"},

        {Money, "$1,234.56", "1234,56"},
        {Money, "-$1,234.56", "-1234,56"},
        {Money, "($1,234.56)", "-1234,56"},
        {Money, "R$ 1.234,56", "1234,56"},
        {Money, "kr. 1.234,50", "1234,5"},
        {Money, "1\xa0" "234,56 kr", "1234,56"},
        {Money, "$0.05", "0,05"},
        {Money, "$0.00", "0"},
        {Money, "$1,234,567.00", "1234567"},
        {Money, "$1,235", "1235"}, // a currency without cents
        {Money, "$1.235", "1235"},
        {Money, "-$92,233,720,368,547,758.08", "-92233720368547758,08"},

        {Date, "2024-03-01", "01/03/2024"},
        {Date, "10000-12-31", "31/12/10000"},
        {Date, "0044-03-15 BC", "15/03/0044 BC"},
        {Date, "infinity", "infinity"},
        {Date, "-infinity", "-infinity"},
        {Date, "03/01/2024", "03/01/2024"}, // not ISO: as sent

        {Time, "13:45:07", "13:45:07"},
        {Time, "00:00:00", "00:00:00"},
        {Time, "13:45:07.123456", "13:45:07"},
        {Time, "24:00:00", "24:00:00"},
        {Timetz, "13:45:07+03", "13:45:07"},
        {Timetz, "13:45:07.5-03:30", "13:45:07"},

        {Timestamp, "2024-03-01 13:45:07.123", "01/03/2024 13:45:07"},
        {Timestamp, "2024-03-01 00:00:00", "01/03/2024"},
        {Timestamp, "2024-03-01 00:00:00.5", "01/03/2024 00:00:00"},
        {Timestamp, "2024-03-01 00:00:01", "01/03/2024 00:00:01"},
        {Timestamp, "0044-03-15 12:00:00 BC", "15/03/0044 12:00:00 BC"},
        {Timestamp, "infinity", "infinity"},
        {Timestamptz, "2024-03-01 13:45:07-03", "01/03/2024 13:45:07"},
        {Timestamptz, "2024-03-01 00:00:00+05:30", "01/03/2024"},
        {Timestamptz, "1900-01-01 09:30:00.25-03:06:28", "01/01/1900 09:30:00"},

        {Text, "007", "007"},
        {Varchar, "S\xe3o Jo\xe3o \xa7", "S\xc3\xa3o Jo\xc3\xa3o \xc2\xa7"},
        {Varchar, "\x80 \x96 \x93ok\x94", "\xe2\x82\xac \xe2\x80\x93 \xe2\x80\x9cok\xe2\x80\x9d"},
        {Bpchar, "ab   ", "ab   "},
        {Char, "x", "x"},
        {Name, "pg_class", "pg_class"},
        {Json, "{\"a\": [1, 2.50]}", "{\"a\": [1, 2.50]}"},
        {Jsonb, "{\"a\": \"\xe7\"}", "{\"a\": \"\xc3\xa7\"}"},

        {Bytea, "\\x48656c6c6f", "Hello"},
        {Bytea, "\\x80E9", "\xe2\x82\xac\xc3\xa9"}, // Windows-1252: euro sign, e acute
        {Bytea, "\\x", ""},
        {Bytea, "a\\\\b\\200\\351", "a\\b\xe2\x82\xac\xc3\xa9"}, // escape form
        {Bytea, "\\x41ZZ", "\\x41ZZ"}, // neither form: as sent

        {Uuid, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        {Interval, "1 day 02:00:00.5", "1 day 02:00:00.5"},
        {OidType, "16384", "16384"},
        {Int4Array, "{1,2,NULL}", "{1,2,NULL}"},
    });
}

TEST(ValueText, SeparatorAndFormatsFollowTheLocale)
{
    // The same rules under US English: a point separator, and money in Brazilian notation still
    // parses. Times use 12-hour AM/PM, with midnight shown as 12, and a midnight timestamp still
    // drops its time.
    expectCases(Regional::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)), {
        {Numeric, "-1.50", "-1.5"},
        {Float8, "1.5e-07", "1.5E-7"},
        {Money, "R$ 1.234,56", "1234.56"},
        {Date, "2024-03-01", "3/1/2024"},
        {Time, "13:45:07", "1:45:07 PM"},
        {Time, "00:05:00", "12:05:00 AM"},
        {Timestamp, "2024-03-01 12:00:00", "3/1/2024 12:00:00 PM"},
        {Timestamp, "2024-03-01 00:00:00", "3/1/2024"},
    });
}

// Whatever the regional patterns hold, dates and times come out as QLocale writes them.
TEST(ValueText, DatesAndTimesMatchQLocaleForAnyPattern)
{
    // The patterns include quoted literals, an escaped quote, a five-letter year and a character
    // outside the Basic Multilingual Plane. Whatever the pattern, the formatter must agree with
    // Regional.
    const QString datePatterns[] = {"dd/MM/yyyy", "M/d/yy", "yy. M. d.", "dddd, d 'de' MMMM 'de' yyyy",
                                    "d. MMM yyyy", "y 'y''x' ''yyyyy",
                                    QString::fromUtf16(u"dd\U0001F4C5MM/yyyy")};
    const QString timePatterns[] = {"HH:mm:ss", "h:mm:ss AP", "hh.mm.ss ap", "AP h'h' m'm' s's'", "H:m:s a 'at' h"};
    // Year 5 gives an ISO text of 0005-01-09 and checks years with fewer than four significant
    // digits.
    const QDate dates[] = {QDate(2024, 3, 1), QDate(1999, 12, 31), QDate(5, 1, 9)};
    const QTime times[] = {QTime(0, 0, 0), QTime(9, 5, 7), QTime(12, 30, 0), QTime(23, 59, 59)};
    for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Korean),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) { // digits that are not ASCII
        // regional is one copy per locale whose patterns are reassigned in the loops. A formatter
        // is made after each assignment so that it works from the pattern just set.
        Regional regional = Regional::fromLocale(locale);
        for (const QString& pattern : datePatterns) {
            regional.shortDateFormat = pattern;
            const ValueFormatter formatter(regional, text::Encoding::Utf8);
            for (const QDate& date : dates) {
                // The raw value is the ISO text, the form a server sends. It is plain ASCII, so
                // toLatin1 loses nothing, and its size is passed explicitly.
                const QByteArray raw = date.toString(Qt::ISODate).toLatin1();
                // Both sides are compared as std::string, so a failure prints readable text.
                EXPECT_EQ(formatter.text(ValueKind::Date, raw.data(), raw.size()).toStdString(),
                          regional.dateText(date).toStdString())
                    << qPrintable(locale.name()) << ' ' << qPrintable(pattern);
            }
        }
        for (const QString& pattern : timePatterns) {
            regional.longTimeFormat = pattern;
            const ValueFormatter formatter(regional, text::Encoding::Utf8);
            for (const QTime& time : times) {
                const QByteArray raw = time.toString(Qt::ISODate).toLatin1();
                EXPECT_EQ(formatter.text(ValueKind::Time, raw.data(), raw.size()).toStdString(),
                          regional.timeText(time).toStdString())
                    << qPrintable(locale.name()) << ' ' << qPrintable(pattern);
            }
        }
    }
}

TEST(ValueText, AppendsToTheCallersBufferAndKeepsLongTextWhole)
{
    struct Case { text::Encoding encoding; std::string accent; };
    // The accent is one byte in Windows-1252 and two in UTF-8. The inputs differ per encoding, but
    // the output must not.
    for (const Case& c : {Case{text::Encoding::AnsiCodePage, "\xe3"}, Case{text::Encoding::Utf8, "\xc3\xa3"}}) {
        const ValueFormatter formatter(brazil(), c.encoding);
        std::string out = "x;";
        const std::string longText = std::string(100000, 'a') + c.accent;
        formatter.appendUtf8(ValueKind::Text, longText.data(), longText.size(), out);
        // The expected size is the two bytes already in the buffer, the 100,000 letters whole, and
        // the accent as two UTF-8 bytes.
        EXPECT_EQ(out.size(), 2 + 100000 + 2u);
        EXPECT_EQ(out.substr(0, 3), "x;a");
        EXPECT_EQ(out.substr(out.size() - 2), "\xc3\xa3");
        const std::string name = "Jo" + c.accent + "o";
        // text() must decode the same bytes into a QString, under either encoding.
        EXPECT_EQ(formatter.text(ValueKind::Text, name.data(), name.size()), QString::fromUtf16(u"Jo\u00E3o"));
    }
}
