// The export of a large result to the workbook, run on a real X server (bench/run starts
// Xvfb). One contender per run: bench/run alternates them.
//
//   bare:   PQexec of the text (client encoding UTF8), then libxlsxwriter in constant-memory
//           mode writing every non-NULL value as it came from the server: no value texts,
//           no events, no progress, no temporary file.
//   ours:   the program's main window on the same server: "Visualizar" on the same text,
//           then "Exportar" timed from the click to the closing message. Meanwhile the
//           progress bar is asked to repaint every 20 ms, and the longest wait between two
//           of its paints is how long the window could have looked frozen.
//   events: what a pass through the event loop costs per cell during an export: idle
//           passes alone, then the export routine passing after every cell (its progress
//           widgets set before each pass) against the same routine paced as shipped.
#include "BenchSupport.h"

#include "app/Messages.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "app/WindowStyle.h"
#include "export/ExportJob.h"
#include "foundation/Error.h"
#include "foundation/Settings.h"
#include "foundation/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <libpq-fe.h>
#include <xlsxwriter.h>

using namespace planivo;

namespace {

void check(lxw_error code, const char* what)
{
    if (code != LXW_NO_ERROR)
        bench::fail(std::string(what) + ": " + lxw_strerror(code));
}

double fileMiB(const QString& path)
{
    return QFileInfo(path).size() / (1024.0 * 1024.0);
}

void runBare(const bench::Options& options)
{
    PGconn* conn = bench::connectBare(options.port, "UTF8");
    const QByteArray path = (ObterDiretorioDoExecutavel() + "bare.xlsx").toLocal8Bit();
    const double before = bench::residentMiB();
    bench::Stopwatch clock;
    PGresult* result = PQexec(conn, bench::benchQuery(options).constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        bench::fail(PQresultErrorMessage(result));
    const double fetchSeconds = clock.seconds();
    const double resultMiB = bench::residentMiB() - before;

    bench::Stopwatch writeClock;
    lxw_workbook_options workbookOptions{};
    workbookOptions.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &workbookOptions);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int c = 0; c < columns; ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), PQfname(result, c), nullptr), "header");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(result, r, c))
                check(worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), PQgetvalue(result, r, c), nullptr),
                      "cell");
    check(workbook_close(workbook), "close");
    const double writeSeconds = writeClock.seconds();

    bench::Report(options.mode)
        .add("fetch_s", fetchSeconds)
        .add("export_s", writeSeconds)
        .add("result_mib", resultMiB)
        .add("peak_mib", bench::peakResidentMiB() - before)
        .add("file_mib", fileMiB(QString::fromLocal8Bit(path)))
        .add("rows", (long long)rows)
        .print();
    PQclear(result);
    PQfinish(conn);
}

// While armed, asks the widget to repaint every 20 ms, as a moving window or an animation
// would, and records the longest wait between two of its paints and between two ticks.
class GapWatch : public QObject {
public:
    explicit GapWatch(QWidget* painted) : m_painted(painted)
    {
        painted->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            note(m_lastTick, m_timerGap);
            m_painted->update();
        });
        m_timer.start(20);
    }

    void arm()
    {
        m_armed = true;
        m_clock.start();
        m_lastPaint = m_lastTick = 0;
    }
    void disarm()
    {
        note(m_lastPaint, m_paintGap);
        note(m_lastTick, m_timerGap);
        m_armed = false;
    }
    double paintGapMs() const { return m_paintGap / 1e6; }
    double timerGapMs() const { return m_timerGap / 1e6; }
    long long paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_painted && event->type() == QEvent::Paint && m_armed) {
            ++m_paints;
            note(m_lastPaint, m_paintGap);
        }
        return false;
    }

private:
    void note(qint64& last, qint64& longest)
    {
        if (!m_armed)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }

    QWidget* m_painted;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_armed = false;
    qint64 m_lastPaint = 0, m_lastTick = 0;
    qint64 m_paintGap = 0, m_timerGap = 0;
    long long m_paints = 0;
};

void waitFor(const std::function<bool()>& condition)
{
    while (!condition())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The main window, shown and connected, with the program's look.
void openMainWindow(QApplication& app, int port)
{
    applyWindowStyle(app, QStringLiteral("Windows10"));
    QFile::remove(ObterDiretorioDoExecutavel() + "Config.ini");
    createWindows(port);
    FPrinc->show();
    waitFor([] { return FPrinc->isVisible(); });
    FPrinc->edt_ip->setText(QStringLiteral("127.0.0.1"));
    FPrinc->bt_conectar->click();
    if (!FPrinc->FDConnection1.isOpen())
        bench::fail("the window did not connect");
}

void runOurs(QApplication& app, const bench::Options& options)
{
    std::vector<MessageRequest> messages;
    setMessageHandler([&](const MessageRequest& request) {
        messages.push_back(request);
        return int(kButtonOk);
    });
    openMainWindow(app, options.port);
    FPrinc->memo_consulta->setText(QString::fromUtf8(bench::benchQuery(options)));

    const double before = bench::residentMiB();
    bench::Stopwatch previewClock;
    FPrinc->bt_consultar->click();
    const double previewSeconds = previewClock.seconds();
    if (!messages.empty() || FPrinc->q_consulta.rowCount() == 0)
        bench::fail("the preview failed");

    GapWatch gaps(FPrinc->ProgressBar1);
    QApplication::processEvents();
    gaps.arm();
    bench::Stopwatch exportClock;
    FPrinc->bt_exportar->click();
    waitFor([&] { return !messages.empty(); });
    const double exportSeconds = exportClock.seconds();
    gaps.disarm();
    if (messages.front().text != QLatin1String("Arquivo criado com sucesso!"))
        bench::fail("the export failed: " + messages.front().text.toStdString());

    bench::Report(options.mode)
        .add("preview_s", previewSeconds)
        .add("export_s", exportSeconds)
        .add("peak_mib", bench::peakResidentMiB() - before)
        .add("paint_gap_ms", gaps.paintGapMs())
        .add("timer_gap_ms", gaps.timerGapMs())
        .add("paints", gaps.paints())
        .add("file_mib", fileMiB(exportPath()))
        .add("rows", (long long)FPrinc->q_consulta.rowCount())
        .print();
    setMessageHandler({});
    destroyWindows();
}

// Sets the main window's progress widgets before every pass, as the program's export does.
class ProgressOnWindow : public ExportProgress {
public:
    void started(int total) override { m_total = total; FPrinc->ProgressBar1->setMaximum(total); }
    void rowWritten(qint32 contador) override { m_contador = contador; }
    void handleEvents() override
    {
        ++passes;
        FPrinc->ProgressBar1->setValue(m_contador);
        TFPrinc::setLabelText(FPrinc->Lposicaoregistro,
                              QStringLiteral("%1 Registros processados no total de %2").arg(m_contador).arg(m_total));
        QApplication::processEvents();
    }
    long long passes = 0;

private:
    int m_total = 0;
    qint32 m_contador = 0;
};

// Seconds per cell of exporting `sql` with the given pacing.
double exportPerCell(const QString& sql, EventPacing pacing, long long& passes)
{
    ResultSet& rows = FPrinc->q_consulta;
    rows.close();
    rows.clearSql();
    rows.addSql(sql);
    rows.open();
    ProgressOnWindow progress;
    bench::Stopwatch clock;
    exportRows(*rows.rows(), ObterDiretorioDoExecutavel() + "events.xlsx", progress, {}, pacing);
    passes = progress.passes;
    return clock.seconds() / (double(rows.rowCount()) * rows.columnCount());
}

void runEvents(QApplication& app, const bench::Options& options)
{
    openMainWindow(app, options.port);
    constexpr int kIdlePasses = 1000000;
    bench::Stopwatch idleClock;
    for (int i = 0; i < kIdlePasses; ++i)
        QApplication::processEvents();
    const double idleNs = idleClock.seconds() / kIdlePasses * 1e9;

    // A pass after every cell costs too much for the whole table: its first 2,000 rows.
    const QString table = options.table;
    long long everyPasses = 0, pacedPasses = 0;
    const double everyCell = exportPerCell("select * from " + table + " where id <= 2000", EventPacing{0}, everyPasses);
    const double baseline = exportPerCell("select * from " + table, EventPacing{1000000}, pacedPasses);
    const double paced = exportPerCell("select * from " + table, EventPacing{}, pacedPasses);
    bench::Report(options.mode)
        .add("idle_pass_ns", idleNs)
        .add("every_cell_ns", everyCell * 1e9)
        .add("no_pass_cell_ns", baseline * 1e9)
        .add("paced_cell_ns", paced * 1e9)
        .add("paced_passes", pacedPasses)
        .print();
    destroyWindows();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    prepareApplication();
    const bench::Options options = bench::parseOptions(argc, argv, {"bare", "ours", "events"});
    try {
        if (options.mode == QLatin1String("bare"))
            runBare(options);
        else if (options.mode == QLatin1String("ours"))
            runOurs(app, options);
        else
            runEvents(app, options);
    } catch (const Error& error) {
        bench::fail(error.message().toStdString());
    }
    return 0;
}
