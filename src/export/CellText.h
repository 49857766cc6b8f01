#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>

namespace planivo {

// Excel's limit for one cell, counted as Excel counts: UTF-16 code units.
inline constexpr quint32 kMaxCellLength = 32767;

// A cell text ready for libxlsxwriter.
struct CellText {
    const char* data;  // NUL-terminated, valid UTF-8; points into the caller's buffer
    quint32 length;    // in UTF-16 code units, what Excel shows as the text's length
    quint32 points;    // code points of `data`, escapes included: libxlsxwriter's count
    bool cut;          // the value was longer than a cell holds and lost its end
};

// Prepares one value for a workbook cell, reusing `buffer` so that no cell allocates:
// - bytes that are not UTF-8, NUL and the non-characters U+FFFE and U+FFFF (none of
//   which an XML file can hold) become U+FFFD;
// - a literal "_xHHHH_", or "_xHHHH" before a control character, gets its underscore
//   escaped as "_x005F_", since Excel reads that pattern as an escaped character;
// - the text is cut after kMaxCellLength code units as Excel reads them back (an
//   escaped underscore is one), never inside a character. The escapes can take
//   `points` past the limit of libxlsxwriter's own count: see WorkbookWriter.
CellText prepareCellText(std::string_view utf8, std::string& buffer);

} // namespace planivo
