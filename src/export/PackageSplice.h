#pragma once

#include "export/RowCompressor.h"

#include <QByteArray>
#include <stop_token>
#include <vector>

namespace planivo {

// Writes the workbook package `target` from the package `parts` that libxlsxwriter wrote
// while every worksheet's rows went to a RowCompressor instead of into the worksheet:
// worksheet N of `parts` holds "<sheetData></sheetData>", and the rows of sheets[N - 1]
// are put between those tags as they were compressed, without compressing them again.
// Every other part is copied as libxlsxwriter compressed it. Throws std::system_error, with
// ECANCELED when stopped (within a block of the rows).
void spliceRows(const QByteArray& parts, const QByteArray& target, const std::vector<RowCompressor*>& sheets,
                std::stop_token stop = {});

} // namespace planivo
