#include "app/ScriptFile.h"

#include "app/Error.h"
#include "app/MemoCapacity.h"
#include "app/Platform.h"
#include "app/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace planivo {

namespace {

enum class Form { Ansi, Utf8, Utf16LE, Utf16BE };

Form formOf(const QByteArray& start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        return Form::Utf8;
    if (start.startsWith("\xFF\xFE"))
        return Form::Utf16LE;
    if (start.startsWith("\xFE\xFF"))
        return Form::Utf16BE;
    return Form::Ansi;
}

// The fewest characters a file of `size` bytes can decode to: a UTF-8 character takes
// at most 3 bytes per UTF-16 unit, a UTF-16 one 2. Line breaks only add characters.
qint64 fewestCharacters(Form form, qint64 size)
{
    switch (form) {
    case Form::Utf8: return (size - 3 + 2) / 3;
    case Form::Utf16LE:
    case Form::Utf16BE: return (size - 2) / 2;
    case Form::Ansi: break;
    }
    return size;
}

QString decode(Form form, const QByteArray& bytes)
{
    switch (form) {
    case Form::Utf8: return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    case Form::Utf16LE: return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(bytes.mid(2));
    case Form::Utf16BE: return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(bytes.mid(2));
    case Form::Ansi: break;
    }
    return platform::fromAnsiCodePage(bytes);
}

[[noreturn]] void cannotOpen(const QString& path, const QFile& file)
{
    throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
}

} // namespace

QString readScriptFile(const QString& path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    QFile file(fullPath);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(fullPath, file);
    // A file too large for the box is refused before it is read: a mistaken choice of a
    // huge file must not fill the memory and freeze the window.
    const Form form = formOf(file.peek(3));
    checkMemoCapacity(fewestCharacters(form, file.size()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotOpen(fullPath, file);
    const QString script = decode(form, bytes);
    // The server never sees what follows a NUL: such a file is no query.
    if (const qsizetype nul = script.indexOf(QChar(0)); nul >= 0)
        throw Error(QStringLiteral("O arquivo \"%1\" tem um caractere nulo (posição %2) e não pode ser uma consulta.")
                        .arg(fullPath)
                        .arg(nul + 1));
    return text::normalizeLineBreaks(script);
}

} // namespace planivo
