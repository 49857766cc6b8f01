#include "export/UThreadFunc.h"

#include "app/Messages.h"
#include "app/UPrincipal.h"
#include "export/ExportJob.h"
#include "foundation/Error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace planivo {

namespace {

// Shows the export's progress in the main window. The values follow every row, but the
// widgets are set only before each pass through the event loop and at the end: nothing
// can look at them in between, and setting them a million times would cost seconds.
class WindowProgress : public ExportProgress {
public:
    WindowProgress(ThreadExpExcel& worker, TFPrinc& principal) : m_worker(worker), m_principal(principal) {}

    void started(int total) override
    {
        m_total = total;
        m_principal.ProgressBar1->setMaximum(total);
    }

    void rowWritten(qint32 contador) override
    {
        m_worker.Contador = contador;
    }

    void handleEvents() override
    {
        publish();
        QCoreApplication::processEvents();
        if (m_principal.exportacao.cancelRequested)
            throw ExportCancelled();
    }

    void publish()
    {
        if (m_published == m_worker.Contador)
            return;
        m_published = m_worker.Contador;
        m_principal.ProgressBar1->setValue(m_worker.Contador);
        TFPrinc::setLabelText(m_principal.Lposicaoregistro,
                              QStringLiteral("%1 Registros processados no total de %2").arg(m_worker.Contador).arg(m_total));
    }

private:
    ThreadExpExcel& m_worker;
    TFPrinc& m_principal;
    int m_total = 0;
    qint32 m_published = 0;
};

QString successText(const WorkbookSummary& summary)
{
    QString text = QStringLiteral("Arquivo criado com sucesso!");
    if (summary.sheets > 1)
        text += QStringLiteral("\r\nOs registros ocupam %1 planilhas: cada planilha comporta até 1.048.575 linhas de dados.")
                    .arg(summary.sheets);
    if (summary.cellsCut > 0)
        text += QStringLiteral("\r\n") + cellsCutText(summary.cellsCut);
    return text;
}

} // namespace

ThreadExpExcel::ThreadExpExcel(TFPrinc& principal) : m_principal(principal) {}

void ThreadExpExcel::run()
{
    QMetaObject::invokeMethod(&m_principal, [this] { Texporta_excel(); }, Qt::BlockingQueuedConnection);
}

// The click on "Exportar" has disabled the buttons and marked the export as running.
void ThreadExpExcel::Texporta_excel()
{
    TFPrinc& f = m_principal;
    Contador = 0;
    WindowProgress progress(*this, f);
    auto finish = [&] {
        progress.publish();
        f.exportacao.running = false;
        f.bt_exportar->setEnabled(true);
        f.habilita_acoes();
    };
    try {
        // A close asked for between the click and now stops the export before it begins.
        if (f.exportacao.cancelRequested)
            throw ExportCancelled();
        const std::shared_ptr<const ResultRows> rows = f.q_consulta.rows();
        const ResultRows closed; // no rows and no columns, as a closed result set
        const WorkbookSummary summary = exportRows(rows ? *rows : closed, exportPath(), progress, f.opcoesPlanilha);
        finish();
        f.bt_abre_excel->setEnabled(true);
        showMessage(successText(summary), QStringLiteral("Aviso"), kOkWarning);
    } catch (const ExportCancelled&) {
        finish();
        QMetaObject::invokeMethod(&f, &QWidget::close, Qt::QueuedConnection);
    } catch (const Error& error) {
        finish();
        showMessage(QStringLiteral("Erro ao exportar para o Excel \r\n\r\n") + error.message(),
                    QStringLiteral("Atenção"), kOkInformation);
    } catch (const std::exception& error) {
        finish();
        showMessage(QStringLiteral("Erro ao exportar para o Excel \r\n\r\n") + QString::fromLocal8Bit(error.what()),
                    QStringLiteral("Atenção"), kOkInformation);
    }
}

} // namespace planivo
