#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>

namespace planivo::text {

// Removes leading and trailing characters whose code is 32 or less.
QString trimControl(const QString& s);

// Windows-1252, the 8-bit code page that files without a byte-order mark and the
// settings value pass through.
QString fromCp1252(const char* data, qsizetype size);
inline QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }
// Characters the code page lacks become a look-alike (the base letter of an accented
// form) when it has one, else '?'.
QByteArray toCp1252(const QString& s);

// The length of the UTF-8 sequence of two to four bytes that starts at data[0], with its
// code point; 0 when the bytes there do not form one (a plain ASCII byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, a sequence cut short).
int utf8Sequence(const unsigned char* data, qsizetype available, char32_t& codePoint);
// True when every byte belongs to a well-formed UTF-8 sequence (plain ASCII included).
bool isUtf8(QByteArrayView bytes);
// The character of one Windows-1252 byte.
char16_t cp1252Char(unsigned char byte);

// Texts that mix two encodings, as the client library's messages do: its own words and the
// system's come in the locale's encoding, the server's in the connection's character set.
// Every run of bytes that forms UTF-8 is read as UTF-8, every other byte as Windows-1252
// (what an SQL_ASCII server's text mostly is). Text in an 8-bit encoding practically never
// forms UTF-8 by chance.
QString fromUtf8OrCp1252(const char* data, qsizetype size);

// Appends the UTF-8 form of one Windows-1252 byte string.
void appendCp1252AsUtf8(const char* data, size_t size, std::string& out);
// The position of the first character that Windows-1252 lacks, or -1 when it has them all.
qsizetype firstMissingFromCp1252(const QString& s);

// How a text file is written: told by its byte-order mark, else in the ANSI code page.
enum class FileEncoding { Ansi, Utf8, Utf16Le, Utf16Be };
FileEncoding fileEncodingOf(const QByteArray& start);
// The length of the byte-order mark that tells it; 0 for the ANSI code page.
qsizetype byteOrderMarkSize(FileEncoding encoding);

// How text crosses the database connection: UTF-8, or where the server keeps its text
// as bytes without an encoding (SQL_ASCII) the bytes of the ANSI code page, which is what
// the Windows programs that wrote them used.
enum class Encoding { Utf8, AnsiCodePage };
// The client character set the server is told: it converts nothing for SQL_ASCII.
const char* clientEncodingName(Encoding encoding);
// The encoding's name for the user.
QString encodingName(Encoding encoding);
// The position of the first character of `s` that cannot be sent in `encoding` (NUL
// never can: it ends the text on the way; nor can half a surrogate pair), or -1 when
// every one can.
qsizetype firstUnsendable(const QString& s, Encoding encoding);
// `s` in `encoding`; only for text without unsendable characters.
QByteArray encode(const QString& s, Encoding encoding);
// A size of -1 reads up to the terminating NUL.
QString decode(const char* data, qsizetype size, Encoding encoding);

// Every CR LF, lone CR and lone LF becomes CR LF.
QString normalizeLineBreaks(const QString& s);

} // namespace planivo::text
