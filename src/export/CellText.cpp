#include "export/CellText.h"

#include <algorithm>

namespace planivo {
namespace {

// One character of the input as it goes into the cell.
struct Piece {
    std::string_view text;
    size_t consumed;  // input bytes
    quint32 units;    // UTF-16 code units, Excel's count
    quint32 points;   // code points of `text`, libxlsxwriter's count
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEscapedUnderscore = "_x005F_";

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Bytes that pass unchanged and count one character both ways.
bool isPlainAscii(unsigned char b) { return b != 0 && b < 0x80 && b != '_'; }

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_xHHHH_" at i, which Excel would take for an escaped character. So is "_xHHHH"
// before a control character: libxlsxwriter writes that character as "_xHHHH_" itself,
// and the "_" it starts with would complete the pattern.
bool startsEscapePattern(std::string_view s, size_t i)
{
    return s.size() - i >= 7 && s[i + 1] == 'x' && isHexDigit(s[i + 2]) && isHexDigit(s[i + 3])
        && isHexDigit(s[i + 4]) && isHexDigit(s[i + 5])
        && (s[i + 6] == '_' || static_cast<unsigned char>(s[i + 6]) < 0x20);
}

struct Decoded {
    size_t length;  // 0 for bytes that are not UTF-8
    char32_t cp;
};

// The well-formed UTF-8 sequence of more than one byte at i.
Decoded decodeAt(std::string_view s, size_t i)
{
    const unsigned char lead = byteAt(s, i);
    size_t trail;
    char32_t cp;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {0, 0};
    }
    if (s.size() - i <= trail)
        return {0, 0};
    for (size_t k = 1; k <= trail; ++k) {
        const unsigned char b = byteAt(s, i + k);
        if ((b & 0xC0) != 0x80)
            return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < smallest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return {0, 0};
    return {trail + 1, cp};
}

Piece pieceAt(std::string_view s, size_t i)
{
    const unsigned char b = byteAt(s, i);
    if (isPlainAscii(b))
        return {s.substr(i, 1), 1, 1, 1};
    if (b == '_') {
        if (startsEscapePattern(s, i))
            return {kEscapedUnderscore, 1, 1, static_cast<quint32>(kEscapedUnderscore.size())};
        return {s.substr(i, 1), 1, 1, 1};
    }
    const Decoded decoded = decodeAt(s, i);
    if (decoded.length == 0 || decoded.cp == 0xFFFE || decoded.cp == 0xFFFF)  // no place in XML
        return {kReplacement, std::max<size_t>(decoded.length, 1), 1, 1};
    return {s.substr(i, decoded.length), decoded.length, decoded.cp > 0xFFFF ? 2u : 1u, 1};
}

} // namespace

CellText prepareCellText(std::string_view utf8, std::string& buffer)
{
    buffer.clear();
    quint32 units = 0;
    quint32 points = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        // Plain ASCII runs are the common case: one append per run.
        const size_t room = kMaxCellLength - units;
        const size_t runLimit = std::min(utf8.size(), i + room);
        size_t end = i;
        while (end < runLimit && isPlainAscii(byteAt(utf8, end)))
            ++end;
        if (end > i) {
            buffer.append(utf8.data() + i, end - i);
            units += static_cast<quint32>(end - i);
            points += static_cast<quint32>(end - i);
            i = end;
            continue;
        }
        const Piece piece = pieceAt(utf8, i);
        if (units + piece.units > kMaxCellLength)
            return {buffer.c_str(), units, points, true};
        buffer.append(piece.text);
        units += piece.units;
        points += piece.points;
        i += piece.consumed;
    }
    return {buffer.c_str(), units, points, false};
}

} // namespace planivo
