#include "app/IniFile.h"

#include "app/Error.h"
#include "app/Platform.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace planivo::ini {

namespace {

// The read buffer of the original program held 2048 characters with the terminating null.
constexpr qsizetype kMaxValueLength = 2047;
const QByteArray kUtf16Bom("\xFF\xFE", 2);
const QString kLineBreak = QStringLiteral("\r\n");

// The file seen as text with one character per code unit (a byte in the single-byte ANSI
// code page, two bytes in UTF-16 LE), so a position in the text maps straight to a byte offset and the
// bytes around an edit are copied, never decoded and encoded again.
struct Content {
    QByteArray bytes;
    bool utf16 = false;
    QString text;

    qsizetype byteOffset(qsizetype pos) const { return utf16 ? 2 + 2 * pos : pos; }

    QByteArray encode(const QString& s) const
    {
        if (!utf16)
            return platform::toAnsiCodePage(s);
        QByteArray out(2 * s.size(), Qt::Uninitialized);
        qToLittleEndian<char16_t>(s.utf16(), s.size(), out.data());
        return out;
    }
};

Content decode(QByteArray bytes)
{
    Content c;
    c.utf16 = bytes.startsWith(kUtf16Bom);
    if (c.utf16) {
        // An odd last byte has no character; it stays in `bytes` past the last position.
        const qsizetype units = (bytes.size() - 2) / 2;
        c.text.resize(units);
        qFromLittleEndian<char16_t>(bytes.constData() + 2, units, c.text.data());
    } else {
        c.text = platform::fromAnsiCodePage(bytes);
    }
    c.bytes = std::move(bytes);
    return c;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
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

} // namespace

QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& defaultValue)
{
    QString value = defaultValue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const Content content = decode(file.readAll());
        const Found found = locate(content.text, section, key);
        if (found.key)
            value = unquoted(content.text.sliced(found.value.begin, found.value.end - found.value.begin));
    }
    return value.left(kMaxValueLength);
}

void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value)
{
    Content content;
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            failWrite(path);
        content = decode(file.readAll());
    }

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

    const QByteArray& bytes = content.bytes;
    const QByteArray out = bytes.first(content.byteOffset(from)) + content.encode(insert)
        + bytes.sliced(content.byteOffset(to));

    // Written beside the file and renamed over it: a crash or a full disk leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        failWrite(path);
}

} // namespace planivo::ini
