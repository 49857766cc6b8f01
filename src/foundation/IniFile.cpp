#include "foundation/IniFile.h"

#include "foundation/Error.h"
#include "foundation/Platform.h"
#include "foundation/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <vector>

namespace planivo::ini {

namespace {

// The read buffer of the original program held 2048 characters with the terminating null.
constexpr qsizetype kMaxValueLength = 2047;
const QString kLineBreak = QStringLiteral("\r\n");

using text::FileEncoding;

// The file seen as text, with where the bytes of each character start, so that the bytes
// around an edit are copied, never decoded and encoded again.
struct Content {
    FileEncoding encoding = FileEncoding::Ansi;
    QString text;
    // UTF-8 only: utf8Offsets[i] is where the bytes of text[i] start, utf8Offsets[text.size()]
    // the end of the last. The other encodings take a fixed number of bytes per unit.
    std::vector<qsizetype> utf8Offsets;

    qsizetype byteOffset(qsizetype pos) const
    {
        switch (encoding) {
        case FileEncoding::Ansi: return pos;
        case FileEncoding::Utf8: return utf8Offsets[size_t(pos)];
        case FileEncoding::Utf16Le:
        case FileEncoding::Utf16Be: break;
        }
        return text::byteOrderMarkSize(encoding) + 2 * pos;
    }

    QByteArray encode(const QString& s) const
    {
        switch (encoding) {
        case FileEncoding::Ansi:
            return platform::toAnsiCodePage(s);
        case FileEncoding::Utf8:
            return s.toUtf8();
        case FileEncoding::Utf16Le:
        case FileEncoding::Utf16Be: {
            QByteArray out(2 * s.size(), Qt::Uninitialized);
            if (encoding == FileEncoding::Utf16Le)
                qToLittleEndian<char16_t>(s.utf16(), s.size(), out.data());
            else
                qToBigEndian<char16_t>(s.utf16(), s.size(), out.data());
            return out;
        }
        }
        return {};
    }
};

Content decode(const QByteArray& bytes)
{
    Content c;
    c.encoding = text::fileEncodingOf(bytes);
    const qsizetype start = text::byteOrderMarkSize(c.encoding);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    switch (c.encoding) {
    case FileEncoding::Ansi:
        // One byte per character.
        c.text = platform::fromAnsiCodePage(bytes);
        return c;
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be: {
        // Every unit as it is, half a surrogate pair too. An odd last byte has no character;
        // it stays past the text's end.
        const qsizetype units = (bytes.size() - start) / 2;
        c.text.resize(units);
        if (c.encoding == FileEncoding::Utf16Le)
            qFromLittleEndian<char16_t>(data + start, units, c.text.data());
        else
            qFromBigEndian<char16_t>(data + start, units, c.text.data());
        return c;
    }
    case FileEncoding::Utf8:
        break;
    }
    c.utf8Offsets.push_back(start);
    for (qsizetype pos = start; pos < bytes.size();) {
        // A byte that is not part of UTF-8 is read as Windows-1252, and kept as it was.
        char32_t codePoint = 0;
        int length = text::utf8Sequence(data + pos, bytes.size() - pos, codePoint);
        if (length == 0) {
            codePoint = text::cp1252Char(data[pos]);
            length = 1;
        }
        pos += length;
        // QString::fromUcs4 would drop a U+FEFF here, taking it for a byte-order mark.
        const auto character = QChar::fromUcs4(codePoint);
        c.text += QStringView(character);
        // A character beyond the BMP takes two units; an edit never falls between them.
        if (character.size() == 2)
            c.utf8Offsets.push_back(c.utf8Offsets.back());
        c.utf8Offsets.push_back(pos);
    }
    return c;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\uFEFF';
}

struct Span {
    qsizetype begin;
    qsizetype end;
};

Span trimmed(const QString& text, qsizetype begin, qsizetype end)
{
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return {begin, end};
}

QStringView trimmed(QStringView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

bool sameName(QStringView a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What the text holds of one key of one section. Only the first section of that name
// counts, and in it the first line of that key.
struct Found {
    bool section = false;
    // Where a new key line goes: after the section's last key line, or its header.
    qsizetype insertAt = 0;
    // The line before `insertAt` is the last of the text and has no line break.
    bool insertAtUnterminated = false;
    bool key = false;
    Span value{0, 0}; // blanks around it excluded
};

Found locate(const QString& text, const QString& section, const QString& key)
{
    Found found;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lineBreak = text.indexOf(u'\n', pos);
        const qsizetype end = lineBreak < 0 ? text.size() : lineBreak;
        const qsizetype next = lineBreak < 0 ? text.size() : lineBreak + 1;
        const Span line = trimmed(text, pos, end);
        const QStringView view = QStringView(text).sliced(line.begin, line.end - line.begin);

        if (view.startsWith(u'[')) {
            if (found.section)
                return found;
            const qsizetype close = view.indexOf(u']');
            const QStringView name = trimmed(view.sliced(1, (close < 0 ? view.size() : close) - 1));
            if (sameName(name, section)) {
                found.section = true;
                found.insertAt = next;
                found.insertAtUnterminated = lineBreak < 0;
            }
        } else if (found.section && !view.startsWith(u';')) {
            const qsizetype equals = view.indexOf(u'=');
            if (equals >= 0) {
                found.insertAt = next;
                found.insertAtUnterminated = lineBreak < 0;
                if (sameName(trimmed(view.first(equals)), key)) {
                    found.key = true;
                    found.value = trimmed(text, line.begin + equals + 1, line.end);
                    return found;
                }
            }
        }
        pos = next;
    }
    return found;
}

QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

[[noreturn]] void failWrite(const QString& path)
{
    throw Error(QStringLiteral("Unable to write to ") + path);
}

// Rewrites the file where it is; a write that fails puts the old content back, so the
// address already stored is not lost.
void writeInPlace(const QString& path, const QByteArray& old, const QByteArray& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        failWrite(path);
    const auto put = [&file](const QByteArray& bytes) {
        return file.seek(0) && file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size());
    };
    if (!put(out)) {
        put(old);
        failWrite(path);
    }
}

} // namespace

QString valueIn(const QByteArray& file, const QString& section, const QString& key, const QString& defaultValue)
{
    const Content content = decode(file);
    const Found found = locate(content.text, section, key);
    if (!found.key)
        return defaultValue.left(kMaxValueLength);
    return unquoted(content.text.sliced(found.value.begin, found.value.end - found.value.begin)).left(kMaxValueLength);
}

QByteArray withValue(const QByteArray& file, const QString& section, const QString& key, const QString& value)
{
    const Content content = decode(file);

    // The edit: the characters [from, to) of the text become `insert`.
    const QString& text = content.text;
    const QString entry = key + u'=' + value + kLineBreak;
    const Found found = locate(text, section, key);
    qsizetype from = text.size(), to = text.size();
    QString insert;
    if (found.key) {
        from = found.value.begin;
        to = found.value.end;
        insert = value;
    } else if (found.section) {
        from = to = found.insertAt;
        insert = (found.insertAtUnterminated ? kLineBreak : QString()) + entry;
    } else {
        const bool unterminated = !text.isEmpty() && !text.endsWith(u'\n');
        insert = (unterminated ? kLineBreak : QString()) + u'[' + section + u']' + kLineBreak + entry;
    }
    return file.first(content.byteOffset(from)) + content.encode(insert) + file.sliced(content.byteOffset(to));
}

QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& defaultValue)
{
    QFile file(path);
    return valueIn(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), section, key, defaultValue);
}

void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value)
{
    QByteArray bytes;
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            failWrite(path);
        bytes = file.readAll();
    }
    const QByteArray out = withValue(bytes, section, key, value);

    // Written beside the file and renamed over it: a crash or a full disk leaves the old
    // file. The flush is checked on its own: commit() does not report a failed last write.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(out) != out.size() || !file.flush() || !file.commit() || file.error() != QFileDevice::NoError)
            failWrite(path);
        return;
    }
    // The directory takes no new file, but the file itself may be writable.
    if (!QFile::exists(path))
        failWrite(path);
    writeInPlace(path, bytes, out);
}

} // namespace planivo::ini
