/*
 * Checks the text conversions between Qt strings and Windows-1252 or UTF-8 bytes, and the date,
 * time and decimal conventions that Regional takes from a QLocale. Each test feeds literal inputs
 * to one function of the text namespace or to Regional and compares the result with a literal
 * expectation. Most use a table of cases and stream the input into the failure message, so a
 * failure names the case. The tests share no state and may run in any order.
 */
#include "foundation/Regional.h"
#include "foundation/TextCodec.h"

#include <gtest/gtest.h>
#include <string_view>

#include <cstring>

using namespace planivo;

TEST(TextCodec, Cp1252DecodesTheHighRangeAndEncodesBack)
{
    // The length is given explicitly, so the array holds exactly these seven bytes.
    const QByteArray bytes("\x80\x93\x94\xe7\xe3o\x81", 7);
    const QString text = text::fromCp1252(bytes);
    // The byte \x81 has no character assigned in Windows-1252. It is expected to come back as
    // U+0081, which lets toCp1252 rebuild the identical seven bytes on the next line.
    EXPECT_EQ(text, QString::fromUtf16(u"\u20AC\u201C\u201D\u00E7\u00E3o\u0081"));
    EXPECT_EQ(text::toCp1252(text), bytes);
}

TEST(TextCodec, CharactersOutsideCp1252BecomeLookAlikesOrQuestionMarks)
{
    // Inputs are UTF-16 literals so that characters outside the code page can be written. Outputs
    // are built from C strings, so no expected output may contain a NUL.
    struct Case { const char16_t* in; const char* out; };
    const Case cases[] = {
        {u"10.0.0.5", "10.0.0.5"},
        {u"S\u00E3o", "S\xe3o"},      // in the code page: kept
        {u"\u0100rvore", "Arvore"},    // A with macron: its base letter
        {u"\u4E2D", "?"},              // no look-alike
        {u"\U0001F600x", "?x"},        // one mark for a whole surrogate pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::toCp1252(QString::fromUtf16(c.in)), QByteArray(c.out)) << QString::fromUtf16(c.in).toStdString();
}

TEST(TextCodec, Cp1252ToUtf8)
{
    std::string out = "x";
    // The call appends to out rather than replacing it, so the leading "x" must survive. The
    // length 10 covers every byte of the literal.
    text::appendCp1252AsUtf8("Jo\xe3o \x80\x93ok\x94", 10, out);
    EXPECT_EQ(out, "xJo\xc3\xa3o \xe2\x82\xac\xe2\x80\x9cok\xe2\x80\x9d");
}

// The ANSI code page of these tests is Windows-1252, as on a Brazilian Windows.
TEST(TextCodec, WhatCannotBeSentToTheServer)
{
    using namespace std::literals;
    // utf8 and ansi are the index of the first character that cannot be sent under each encoding,
    // or -1 when all can. The macron A at 0 and the emoji at 1 fail only under the ANSI code page.
    // The NUL and the lone surrogate at 1 fail under both.
    struct Case { std::u16string_view text; qsizetype utf8; qsizetype ansi; };
    const Case cases[] = {
        {u"select 'S\u00E3o'"sv, -1, -1},
        {u"like '%\u20AC \u2013 \u201C\u201D%'"sv, -1, -1},
        {u"\u0100rvore"sv, -1, 0},
        {u"a\U0001F600"sv, -1, 1},
        {u"a\0b"sv, 1, 1},
        {u"x\xD800y"sv, 1, 1}, // half a character
    };
    for (const Case& c : cases) {
        // The text is built from data and size rather than as a C string, so the embedded NUL in
        // "a\0b" stays part of it.
        const QString text = QString::fromUtf16(c.text.data(), qsizetype(c.text.size()));
        EXPECT_EQ(text::firstUnsendable(text, text::Encoding::Utf8), c.utf8) << text.toStdString();
        EXPECT_EQ(text::firstUnsendable(text, text::Encoding::AnsiCodePage), c.ansi) << text.toStdString();
    }
}

// isUtf8 accepts empty input. It rejects single high bytes, overlong forms, encoded surrogates and
// a sequence cut off at the end.
TEST(TextCodec, ValidUtf8)
{
    struct Case { QByteArray bytes; bool utf8; };
    const Case cases[] = {
        {"", true},
        {"select 1", true},
        {"S\xc3\xa3o \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"S\xe3o", false},                  // Windows-1252
        {"\xc3\xa3 \xe3", false},            // a valid sequence, then a lone byte
        {"\xc0\xaf", false},                 // overlong
        {"\xed\xa0\x80", false},             // a surrogate
        {"fim \xc3", false},                  // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::isUtf8(c.bytes), c.utf8) << c.bytes.toHex().toStdString();
}

// fromUtf8OrCp1252 decodes every valid UTF-8 run as UTF-8 and every other byte on its own as
// Windows-1252, so one message mixing both encodings reads correctly. Invalid sequences fall apart
// into their single bytes.
TEST(TextCodec, Utf8RunsAndSingleBytesEachReadAsWhatTheyAre)
{
    struct Case { const char* in; const char16_t* out; };
    const Case cases[] = {
        {"Conex\xc3\xa3o recusada", u"Conex\u00E3o recusada"},                // the locale's UTF-8
        {"rela\xe7\xe3o n\xe3o existe", u"rela\u00E7\u00E3o n\u00E3o existe"}, // the server's LATIN1
        {"falhou: Conex\xc3\xa3o: rela\xe7\xe3o", u"falhou: Conex\u00E3o: rela\u00E7\u00E3o"},
        {"\x80 \xe2\x82\xac \xf0\x9f\x98\x80", u"\u20AC \u20AC \U0001F600"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", // overlong, surrogate, beyond U+10FFFF
         u"\u00C0\u00AF \u00ED\u00A0\u20AC \u00F4\u0090\u20AC\u20AC"},
        {"fim \xc3", u"fim \u00C3"}, // a sequence cut short
    };
    // strlen bounds each input, so no case here may contain a NUL.
    for (const Case& c : cases)
        EXPECT_EQ(text::fromUtf8OrCp1252(c.in, qsizetype(strlen(c.in))), QString::fromUtf16(c.out)) << c.in;
}

TEST(TextCodec, LineBreaksAndTrim)
{
    // Each lone \n, each lone \r and each existing \r\n becomes exactly one \r\n; an existing pair
    // is not doubled.
    EXPECT_EQ(text::normalizeLineBreaks("a\nb\rc\r\nd\n"), QString("a\r\nb\r\nc\r\nd\r\n"));
    // Whitespace and control characters go from both ends while the inner space stays. Text that
    // is all blanks ends as an empty string.
    EXPECT_EQ(text::trimControl(QString(" \t\r\n x y \x01")), QString("x y"));
    EXPECT_EQ(text::trimControl("   "), QString());
}

TEST(Regional, PortugueseBrazilAndTheCLocale)
{
    // Both Portuguese (Brazil) and the C locale must give a decimal comma, day/month/four-digit
    // year and 24-hour time. readDate returns nothing for empty text and for an impossible date
    // such as 31 February, instead of moving it to another day.
    for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale::c()}) {
        const Regional r = Regional::fromLocale(locale);
        EXPECT_EQ(r.decimalSeparator, QChar(u','));
        EXPECT_EQ(r.dateText(QDate(2024, 3, 1)), QString("01/03/2024"));
        EXPECT_EQ(r.timeText(QTime(9, 5, 7)), QString("09:05:07"));
        EXPECT_EQ(r.readDate("31/03/2024"), QDate(2024, 3, 31));
        EXPECT_FALSE(r.readDate("").has_value());
        EXPECT_FALSE(r.readDate("31/02/2024").has_value());
    }
}

TEST(Regional, OtherLocalesGetAFourDigitYearAndNoTimeZone)
{
    // US English gives a point separator, month/day/year without leading zeros and a 12-hour time
    // whose suffix is left unchecked. The long time format keeps the seconds and drops the time
    // zone letter t.
    const Regional us = Regional::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.decimalSeparator, QChar(u'.'));
    EXPECT_EQ(us.dateText(QDate(2024, 3, 1)), QString("3/1/2024"));
    EXPECT_TRUE(us.timeText(QTime(15, 5, 7)).startsWith("3:05:07"));
    EXPECT_FALSE(us.longTimeFormat.contains(u't'));
    EXPECT_TRUE(us.longTimeFormat.contains(u's'));
}
