#include "cli/ConsoleProgress.h"

#include "cli/CommandLineExport.h"

#include <QCoreApplication>

namespace planivo {

// The line shows the last count and ends, whichever way the export ended.
ConsoleProgress::~ConsoleProgress()
{
    if (!m_context.progressShown || !m_clock.isValid())
        return;
    show();
    m_context.write(platform::StandardStream::Error, QStringLiteral("\n"));
}

void ConsoleProgress::started(int total)
{
    m_total = total;
    m_clock.start();
}

void ConsoleProgress::handleEvents()
{
    if (m_context.progressShown)
        show();
    QCoreApplication::processEvents();
    if (m_context.stop.requested())
        throw ExportCancelled();
}

void ConsoleProgress::show()
{
    if (m_written == m_shown)
        return;
    m_shown = m_written;
    const qint64 perSecond = m_clock.elapsed() > 0 ? qint64(m_written) * 1000 / m_clock.elapsed() : 0;
    // Blanks at the end cover what a longer line before left.
    m_context.write(platform::StandardStream::Error,
                    QStringLiteral("\r%1 de %2 registros gravados, %3 registros/s  ").arg(m_written).arg(m_total).arg(perSecond));
}

} // namespace planivo
