#include "foundation/ScriptFile.h"

#include "foundation/Error.h"
#include "foundation/MemoCapacity.h"
#include "foundation/Platform.h"
#include "foundation/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace planivo {

namespace {

using text::FileEncoding;

// The fewest characters a file of `size` bytes can decode to: a UTF-8 character takes
// at most 3 bytes per UTF-16 unit, a UTF-16 one 2. A file without a mark may be UTF-8.
// Line breaks only add characters.
qint64 fewestCharacters(FileEncoding encoding, qint64 size)
{
    const qint64 text = size - text::byteOrderMarkSize(encoding);
    switch (encoding) {
    case FileEncoding::Utf8:
    case FileEncoding::Ansi: return (text + 2) / 3;
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be: return text / 2;
    }
    return text;
}

QString decode(FileEncoding encoding, const QByteArray& bytes)
{
    const QByteArray text = bytes.sliced(text::byteOrderMarkSize(encoding));
    switch (encoding) {
    case FileEncoding::Utf8: return QString::fromUtf8(text);
    case FileEncoding::Utf16Le: return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(text);
    case FileEncoding::Utf16Be: return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(text);
    case FileEncoding::Ansi: break;
    }
    // Editors save UTF-8 without a mark today; a text in an 8-bit code page with accents
    // practically never forms valid UTF-8.
    if (text::isUtf8(text))
        return QString::fromUtf8(text);
    return platform::fromAnsiCodePage(text);
}

[[noreturn]] void cannotOpen(const QString& path, const QFile& file)
{
    throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
}

} // namespace

QString readScriptFile(const QString& path)
{
    // As the system writes it: the messages show it.
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QFile file(fullPath);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(fullPath, file);
    // A file too large for the box is refused before it is read: a mistaken choice of a
    // huge file must not fill the memory and freeze the window.
    const FileEncoding encoding = text::fileEncodingOf(file.peek(3));
    checkMemoCapacity(fewestCharacters(encoding, file.size()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotOpen(fullPath, file);
    const QString script = decode(encoding, bytes);
    // The server never sees what follows a NUL: such a file is no query.
    if (const qsizetype nul = script.indexOf(QChar(0)); nul >= 0)
        throw Error(QStringLiteral("O arquivo \"%1\" tem um caractere nulo (posição %2) e não pode ser uma consulta.")
                        .arg(fullPath)
                        .arg(nul + 1));
    return text::normalizeLineBreaks(script);
}

} // namespace planivo
