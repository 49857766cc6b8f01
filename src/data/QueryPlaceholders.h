#pragma once

#include "foundation/Error.h"
#include "foundation/Regional.h"

#include <QString>

namespace planivo {

// What a query's placeholders are filled with: the two dates as short date texts of the
// regional settings (empty when there is no date) and the company code as chosen.
struct PlaceholderValues {
    QString dataInicial;
    QString dataFinal;
    QString empresa;
};

// The dates that the text needs are missing or unreadable: "As Datas Inicial e Final
// devem ser informadas !". A preview stopped by it has nothing to export.
class DatesMissing : public Error {
public:
    DatesMissing();
};

// Fills :data_inicial, :data_final and :empresa into a query text, as "Visualizar" does.
// A placeholder is noticed only in lower case and then replaced in any letter case, as
// plain text. One stage at most fills the text:
// - with :data_inicial, both dates (DatesMissing when one cannot be read back), then the
//   company when :empresa is there ("A Empresa deve ser informada !" when it is empty);
// - with :data_final and :empresa but no :data_inicial, the end date ("'<text>' is not a
//   valid date" when it cannot be read back) and the company as it is, even empty;
// - with :empresa alone, the company ("A Empresa deve ser informada !" when empty).
// A text without :data_inicial and :empresa comes back unchanged.
QString fillPlaceholders(const QString& consulta, const PlaceholderValues& values, const Regional& regional);

} // namespace planivo
