/*
 * Converts text between QString and the byte forms it travels in: Windows-1252, UTF-8, a mix of
 * the two, and the connection's encoding. The 32-entry table kHigh is the one piece of shared
 * state: decodeByte and encodeChar read it, and every Windows-1252 function here is built on those
 * two. utf8Sequence checks one multi-byte UTF-8 sequence, and both isUtf8 and fromUtf8OrCp1252
 * walk their input with it. The database functions hand the ANSI case to platform functions and
 * keep UTF-8 for Qt.
 */
#include "foundation/TextCodec.h"

#include "foundation/Platform.h"

#include <QChar>

namespace planivo::text {

namespace {

// The characters Windows-1252 puts at 0x80..0x9F; 0 marks the five unassigned codes,
// which decode to the control character of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes outside 0x80..0x9F, and the unassigned codes inside it, map to the code point of the same
// value; for example, 0xE9 gives U+00E9.
char16_t decodeByte(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

// The byte for a character, or -1 when the code page has none.
int encodeChar(char16_t c)
{
    // ASCII and 0xA0..0xFF map to the byte of the same value; any other character needs a linear
    // search of the 32 table entries.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    // Keeps the unassigned codes in step with decodeByte, so that fromCp1252 followed by toCp1252
    // gives back every byte unchanged.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0)
        return c;
    return -1;
}

// The callers pass only decodeByte results, which stay below 0x10000, so three bytes are enough;
// for example, 0xE9 gives 0xC0|3 = C3 and then 0x80|0x29 = A9.
void appendUtf8(char16_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

// The caller must supply at least one byte. Overlong forms are refused by the lead range and by E0
// needing a second byte of A0 or more; surrogates are refused by ED capping it at 9F; values
// beyond U+10FFFF by F4 capping it at 8F. Traced: E2 82 AC gives 2, then (2<<6)|0x02 = 0x82, then
// (0x82<<6)|0x2C = 0x20AC, and returns 3.
int utf8Sequence(const unsigned char* data, qsizetype available, char32_t& codePoint)
{
    const unsigned char lead = data[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // `available` is checked before data[1] is read, so a sequence cut off at the end of the
    // buffer is refused without reading past it.
    if (available < length || data[1] < low || data[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (data[i] & 0x3F);
    }
    return length;
}

// Empty input counts as UTF-8.
bool isUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint;
        if (data[i] < 0x80)
            ++i;
        else if (const int length = utf8Sequence(data + i, bytes.size() - i, codePoint))
            i += length;
        else
            return false;
    }
    return true;
}

char16_t cp1252Char(unsigned char byte)
{
    return decodeByte(byte);
}

// The decision is made at each position: a rejected byte costs only itself, and the scan resumes
// at the byte after it. For C3 E9 at the end of the input, both bytes decode as Windows-1252. A
// code point above U+FFFF becomes a surrogate pair.
QString fromUtf8OrCp1252(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint;
        if (bytes[i] < 0x80) {
            out += QChar(bytes[i++]);
        } else if (const int length = utf8Sequence(bytes + i, size - i, codePoint)) {
            out += QStringView(QChar::fromUcs4(codePoint));
            i += length;
        } else {
            out += QChar(decodeByte(bytes[i++]));
        }
    }
    return out;
}

// A text made only of such characters gives an empty string.
QString trimControl(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

// Exactly one QChar per byte, so the result has the same length as the input.
QString fromCp1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(decodeByte(static_cast<unsigned char>(data[i])));
    return out;
}

// The output can be shorter than `s`, because a surrogate pair collapses into one byte.
QByteArray toCp1252(const QString& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        int b = encodeChar(c.unicode());
        if (b < 0) {
            // A look-alike: the base character of a decomposable form, such as A for Ā.
            const QString base = c.decomposition();
            if (!base.isEmpty())
                b = encodeChar(base.at(0).unicode());
            if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
                ++i; // one question mark for the whole character
        }
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

// Appends to `out` without clearing it.
void appendCp1252AsUtf8(const char* data, size_t size, std::string& out)
{
    size_t i = 0;
    while (i < size) {
        // Copy runs of ASCII in one go; most values are plain ASCII.
        size_t run = i;
        while (run < size && static_cast<unsigned char>(data[run]) < 0x80)
            ++run;
        out.append(data + i, run - i);
        if (run == size)
            break;
        appendUtf8(decodeByte(static_cast<unsigned char>(data[run])), out);
        i = run + 1;
    }
}

// Surrogate halves are never encodable, so a character outside the BMP reports the index of its
// high half.
qsizetype firstMissingFromCp1252(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (encodeChar(s.at(i).unicode()) < 0)
            return i;
    return -1;
}

// A start shorter than its mark counts as Ansi.
FileEncoding fileEncodingOf(const QByteArray& start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        return FileEncoding::Utf8;
    if (start.startsWith("\xFF\xFE"))
        return FileEncoding::Utf16Le;
    if (start.startsWith("\xFE\xFF"))
        return FileEncoding::Utf16Be;
    return FileEncoding::Ansi;
}

qsizetype byteOrderMarkSize(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8: return 3;
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be: return 2;
    case FileEncoding::Ansi: break;
    }
    return 0;
}

const char* clientEncodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? "UTF8" : "SQL_ASCII";
}

QString encodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF8") : platform::ansiCodePageName();
}

// The scan stops where the ANSI code page first fails, so a NUL or lone surrogate before that
// point wins. For example, with "a", NUL, "é" and é missing at index 2, the result is 1.
qsizetype firstUnsendable(const QString& s, Encoding encoding)
{
    const qsizetype missing = encoding == Encoding::Utf8 ? -1 : platform::firstMissingFromAnsiCodePage(s);
    const qsizetype end = missing < 0 ? s.size() : missing;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = s.at(i);
        if (c.isNull())
            return i;
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i; // half a character
    }
    return missing;
}

QByteArray encode(const QString& s, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? s.toUtf8() : platform::toAnsiCodePage(s);
}

QString decode(const char* data, qsizetype size, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(data, size);
    // QString::fromUtf8 reads to the NUL itself when the size is negative; the platform call needs
    // the length measured first.
    return platform::fromAnsiCodePage(data, size < 0 ? qsizetype(qstrlen(data)) : size);
}

// The extra 1/32 reserved is room for CR LF pairs that replace single breaks. For example, "a",
// CR, CR, LF, "b" becomes "a", CR LF, CR LF, "b".
QString normalizeLineBreaks(const QString& s)
{
    QString out;
    out.reserve(s.size() + s.size() / 32);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < s.size() && s.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace planivo::text
