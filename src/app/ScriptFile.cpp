#include "app/ScriptFile.h"

#include "app/Error.h"
#include "app/Platform.h"
#include "app/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace planivo {

namespace {

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(bytes.mid(2));
    return platform::fromAnsiCodePage(bytes);
}

} // namespace

QString readScriptFile(const QString& path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    QFile file(fullPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath, file.errorString()));
    return text::normalizeLineBreaks(decode(bytes));
}

} // namespace planivo
