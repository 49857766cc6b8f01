#include "foundation/Settings.h"

#include "foundation/IniFile.h"
#include "foundation/Platform.h"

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
    return platform::executableDirectory();
}

QByteArray LeIni(const QString& aTexto, const QString& chave)
{
    return platform::toAnsiCodePage(ini::readValue(settingsPath(), kSection, chave, aTexto));
}

void GravaIni(const QString& aTexto, const QString& chave)
{
    ini::writeValue(settingsPath(), kSection, chave, aTexto);
}

} // namespace planivo
