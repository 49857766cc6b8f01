/*
 * Tracks database calls across the process: each BusyScope raises a shared nesting depth while it
 * lives and notifies the indicator captured when it was built, and cancels count only while the
 * depth is above zero.
 */
#include "foundation/Busy.h"

namespace planivo {

namespace {
BusyIndicator* g_indicator = nullptr;
int g_depth = 0;
int g_cancels = 0;
} // namespace

BusyIndicator* BusyIndicator::installed()
{
    return g_indicator;
}

void BusyIndicator::install(BusyIndicator* indicator)
{
    g_indicator = indicator;
}

BusyScope::BusyScope() : m_indicator(g_indicator)
{
    // Only the outermost call clears the cancel count, so an Esc during a nested call still
    // counts.
    if (g_depth++ == 0)
        g_cancels = 0;
    if (m_indicator)
        m_indicator->callStarted();
}

BusyScope::~BusyScope()
{
    --g_depth;
    if (m_indicator)
        m_indicator->callEnded();
}

bool databaseCallInProgress()
{
    return g_depth > 0;
}

void cancelDatabaseCall()
{
    if (g_depth > 0)
        ++g_cancels;
}

int databaseCallCancels()
{
    return g_cancels;
}

} // namespace planivo
