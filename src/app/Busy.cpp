/*
 * Keeps the one process-wide indicator that BusyScope reads; installing replaces any earlier one.
 */
#include "app/Busy.h"

namespace planivo {

namespace {
BusyIndicator* g_indicator = nullptr;
}

BusyIndicator* BusyIndicator::installed()
{
    return g_indicator;
}

void BusyIndicator::install(BusyIndicator* indicator)
{
    g_indicator = indicator;
}

} // namespace planivo
