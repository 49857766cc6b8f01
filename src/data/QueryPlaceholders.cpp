/*
 * Fills the period and company placeholders of a query text by plain text replacement, checking
 * each date against the regional settings before it goes in. The three branches are tried in order
 * and at most one runs, and the two that need a company code share fillCompany, which refuses an
 * empty code.
 */
#include "data/QueryPlaceholders.h"

namespace planivo {

namespace {

const QString dataInicial = QStringLiteral(":data_inicial");
const QString dataFinal = QStringLiteral(":data_final");
const QString empresa = QStringLiteral(":empresa");

void fillCompany(QString& consulta, const QString& codigo)
{
    if (codigo.isEmpty())
        throw Error(QStringLiteral("A Empresa deve ser informada !"));
    consulta.replace(empresa, codigo, Qt::CaseInsensitive);
}

} // namespace

DatesMissing::DatesMissing() : Error(QStringLiteral("As Datas Inicial e Final devem ser informadas !")) {}

QString fillPlaceholders(const QString& text, const PlaceholderValues& values, const Regional& regional)
{
    QString consulta = text;
    if (consulta.contains(dataInicial)) {
        // Both dates must read back whenever :data_inicial is present, so a text with
        // :data_inicial but no :data_final still needs a readable end date.
        if (!regional.readDate(values.dataInicial) || !regional.readDate(values.dataFinal))
            throw DatesMissing();
        consulta.replace(dataInicial, values.dataInicial, Qt::CaseInsensitive);
        consulta.replace(dataFinal, values.dataFinal, Qt::CaseInsensitive);
        if (consulta.contains(empresa))
            fillCompany(consulta, values.empresa);
    } else if (consulta.contains(dataFinal) && consulta.contains(empresa)) {
        if (!regional.readDate(values.dataFinal))
            throw Error(QStringLiteral("'%1' is not a valid date").arg(values.dataFinal));
        consulta.replace(dataFinal, values.dataFinal, Qt::CaseInsensitive);
        consulta.replace(empresa, values.empresa, Qt::CaseInsensitive);
    } else if (consulta.contains(empresa)) {
        fillCompany(consulta, values.empresa);
    }
    return consulta;
}

} // namespace planivo
