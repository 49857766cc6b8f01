#pragma once

#include <QByteArray>
#include <QString>

// The program's one setting file, Config.ini beside the executable, section "Dados".
namespace planivo {

// The running executable's directory with its trailing separator.
QString ObterDiretorioDoExecutavel();

// The value of `chave` (default `aTexto`) as bytes in the ANSI code page: characters the
// code page lacks come back as a look-alike or '?'. Never fails.
QByteArray LeIni(const QString& aTexto, const QString& chave);

// Stores `aTexto` under `chave`. Throws planivo::Error when the file cannot be written.
void GravaIni(const QString& aTexto, const QString& chave);

} // namespace planivo
