#include "app/Settings.h"

#include "app/IniFile.h"
#include "app/TextCodec.h"

#include <QCoreApplication>

namespace planivo {

namespace {

const QString kSection = QStringLiteral("Dados");

// Built on every call: the file always follows the executable, never the working directory.
QString settingsPath()
{
    return ObterDiretorioDoExecutavel() + QStringLiteral("Config.ini");
}

} // namespace

QString ObterDiretorioDoExecutavel()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QByteArray LeIni(const QString& aTexto, const QString& chave)
{
    return text::toCp1252(ini::readValue(settingsPath(), kSection, chave, aTexto));
}

void GravaIni(const QString& aTexto, const QString& chave)
{
    ini::writeValue(settingsPath(), kSection, chave, aTexto);
}

} // namespace planivo
