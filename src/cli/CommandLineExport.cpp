/*
 * Carries out one planivo-exportar run without a window. runExportar parses the arguments, then
 * prints the help or lets a Run list the saved queries or export one. Every failure is thrown as a
 * Failure carrying its exit status and message and caught once at the top, where it goes to
 * standard error. Each part of a Run passes through step, which checks for a stop first and turns
 * a library Error into a Failure; once a stop is requested, any failure counts as an interruption.
 */
#include "cli/CommandLineExport.h"

#include "cli/ConsoleProgress.h"
#include "cli/Options.h"
#include "cli/SavedQueryNames.h"
#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/QueryPlaceholders.h"
#include "data/ResultSet.h"
#include "export/ExportJob.h"
#include "foundation/Busy.h"
#include "foundation/ErrorText.h"
#include "foundation/MemoCapacity.h"
#include "foundation/Regional.h"
#include "foundation/ScriptFile.h"
#include "foundation/Settings.h"
#include "foundation/TextCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <optional>

namespace planivo {

namespace {

using platform::StandardStream;

// A run that ends without its result: what the scheduler is told, and why.
struct Failure {
    ExitStatus status;
    QString message;
};

Failure interrupted()
{
    return {ExitStatus::Interrupted, QStringLiteral("interrompido; a planilha anterior ficou como estava.")};
}

// The export passes through the event loop ten times a second: a termination request is
// seen, and the progress line redrawn, that often.
constexpr EventPacing kPacing{100};

// The singular word is used only for exactly one: counted(1, ...) gives "1 registro", counted(0,
// ...) gives "0 registros".
QString counted(qint64 count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

class Run {
public:
    Run(const CommandLine& line, RunContext& context) : m_line(line), m_context(context) {}

    void listSavedQueries();
    void exportQuery(const QElapsedTimer& clock);

private:
    // Runs one part of the run. Its error ends the run with `status`: after a lead text as
    // the window's own message shows it, else as the window's default error box does.
    template <class Work>
    auto step(ExitStatus status, const QString& lead, Work&& work);
    Failure failure(ExitStatus status, const QString& lead, const Error& error) const;
    QString serverAddress() const;
    void connect(const QString& ip);
    const ResultSet& savedQueries();
    QString savedQuery();
    QString prepared(const QString& consulta);
    QString outputPath() const;

    const CommandLine& m_line;
    RunContext& m_context;
    ConnectionDefinitions m_definicoes;
    Connection m_connection{m_definicoes};
    ResultSet m_consultasBanco{QStringLiteral("q_consultas_banco"), m_connection, ResultSet::FetchMode::AllRows};
    ResultSet m_consulta{QStringLiteral("q_consulta"), m_connection, ResultSet::FetchMode::AllRows};
};

template <class Work>
auto Run::step(ExitStatus status, const QString& lead, Work&& work)
{
    // A stop seen before the work starts ends the run without calling the work at all.
    if (m_context.stop.requested())
        throw interrupted();
    try {
        return work();
    } catch (const Error& error) {
        throw failure(status, lead, error);
    }
}

Failure Run::failure(ExitStatus status, const QString& lead, const Error& error) const
{
    // A cancelled database call, or whatever else a stop broke, is the stop.
    if (m_context.stop.requested())
        return interrupted();
    // With a lead, the message is the lead, a blank line and the error's own text; without one,
    // errorBoxText formats the whole error.
    return {status, lead.isEmpty() ? errorBoxText(error) : lead + QStringLiteral("\n\n") + error.message()};
}

// The address is used as the window uses the text of its address box; it is never stored.
QString Run::serverAddress() const
{
    // --servidor wins; otherwise the IP_Servidor setting read through LeIni, converted from the
    // ANSI code page. An address of only blanks or control characters counts as missing.
    const QString ip = m_line.servidor ? *m_line.servidor
                                       : platform::fromAnsiCodePage(LeIni(QString(), QStringLiteral("IP_Servidor")));
    if (text::trimControl(ip).isEmpty())
        throw Failure{ExitStatus::BadOptions,
                      QStringLiteral("O Ip do servidor deve ser informado: --servidor ou IP_Servidor do Config.ini")};
    return ip;
}

void Run::connect(const QString& ip)
{
    step(ExitStatus::NoConnection, QStringLiteral("Sem conexão com o servidor"), [&] {
        // The definition is added under a fixed name with the run's port, so tests reach their own
        // server; the connection then opens by that name.
        m_definicoes.add(kDefinitionName, kDriverId, serverDefinitionLines(ip, m_context.port));
        m_connection.setDefinitionName(kDefinitionName);
        m_connection.open();
    });
}

// The saved queries as the picker lists them.
const ResultSet& Run::savedQueries()
{
    step(ExitStatus::QueryFailed, {}, [&] {
        m_consultasBanco.addSql(QStringLiteral("select nome,consulta from quorvi_consultas_sql order by nome"));
        m_consultasBanco.open();
    });
    return m_consultasBanco;
}

void Run::listSavedQueries()
{
    connect(serverAddress());
    const ResultSet& lista = savedQueries();
    QString names;
    for (int row = 0; row < lista.rowCount(); ++row)
        names += lista.valueTextAt(row, 0) + u'\n';
    m_context.write(StandardStream::Output, names);
}

QString Run::savedQuery()
{
    const ResultSet& lista = savedQueries();
    QStringList names;
    for (int row = 0; row < lista.rowCount(); ++row)
        names << lista.valueTextAt(row, 0);
    // A single match is the query to run; none or several end the run with BadOptions and the
    // names that help the user pick the right one.
    const NameLookup lookup = lookUpName(names, m_line.consulta);
    if (lookup.matches.size() == 1) {
        // Column 1 holds the query text; an Error from checkMemoCapacity on its length becomes
        // QueryFailed.
        const QString consulta = lista.valueTextAt(int(lookup.matches.front()), 1);
        step(ExitStatus::QueryFailed, {}, [&] { checkMemoCapacity(consulta.size()); });
        return consulta;
    }
    QString message;
    if (lookup.matches.empty()) {
        message = QStringLiteral("nenhuma consulta salva se chama \"%1\"").arg(m_line.consulta);
        message += lookup.closeNames.isEmpty() ? QStringLiteral("; --listar mostra os nomes.")
                                               : QStringLiteral("; nomes parecidos:");
        for (const QString& name : lookup.closeNames)
            message += QStringLiteral("\n  ") + name;
    } else {
        message = QStringLiteral("%1 consultas salvas se chamam \"%2\":").arg(lookup.matches.size()).arg(m_line.consulta);
        for (const qsizetype row : lookup.matches)
            message += QStringLiteral("\n  ") + names[row];
    }
    throw Failure{ExitStatus::BadOptions, message};
}

// The text as "Visualizar" makes it from the query box, the dates and the company code:
// the dates as the date pickers give them, in the regional short date format.
QString Run::prepared(const QString& consulta)
{
    // Empty after trimming control characters is QueryFailed, the help text's code 4.
    if (text::trimControl(consulta).isEmpty())
        throw Failure{ExitStatus::QueryFailed,
                      QStringLiteral("A consulta precisa ser informada ou um script precisa ser carregado !")};
    const auto dateText = [this](const std::optional<DateOption>& date) {
        // An absent date option fills its placeholder with an empty text; a relative one is
        // resolved against the run's today, so "ontem" with today 01/03/2024 gives 29/02/2024 in
        // the regional format.
        return date ? Regional::current().dateText(date->on(m_context.today)) : QString();
    };
    // An Error while filling the placeholders is reported as BadOptions, code 2.
    const QString filled = step(ExitStatus::BadOptions, {}, [&] {
        return fillPlaceholders(consulta, {dateText(m_line.dataInicial), dateText(m_line.dataFinal), m_line.empresa},
                                Regional::current());
    });
    step(ExitStatus::QueryFailed, {}, [&] { checkMemoCapacity(filled.size()); });
    return filled;
}

QString Run::outputPath() const
{
    // A relative --saida path is made absolute against the working directory and shown with native
    // separators; without --saida, exportPath decides.
    return m_line.saida ? QDir::toNativeSeparators(QFileInfo(*m_line.saida).absoluteFilePath()) : exportPath();
}

void Run::exportQuery(const QElapsedTimer& clock)
{
    const QString ip = serverAddress();
    std::optional<QString> consulta;
    // A script is read and filled before connecting, so a bad file or date fails without touching
    // the server; a saved query can only be fetched and prepared after the connection opens.
    if (!m_line.script.isEmpty())
        consulta = prepared(step(ExitStatus::BadOptions, {}, [&] { return readScriptFile(m_line.script); }));
    connect(ip);
    if (!consulta)
        consulta = prepared(savedQuery());
    step(ExitStatus::QueryFailed, {}, [&] { m_consulta.reopen(*consulta); });
    // Zero rows ends with NoRows before any file is written.
    if (m_consulta.rowCount() < 1)
        throw Failure{ExitStatus::NoRows, QStringLiteral("Sem dados para exportar, verifique a consuta!")};

    const QString target = outputPath();
    const QString lead = QStringLiteral("Erro ao exportar para o Excel");
    WorkbookSummary summary;
    try {
        // The progress lives inside the try, so its destructor ends the progress line before any
        // failure message reaches standard error.
        ConsoleProgress progress(m_context);
        summary = exportRows(*m_consulta.rows(), target, progress, m_context.workbook, kPacing);
    } catch (const ExportCancelled&) {
        throw interrupted();
    } catch (const Error& error) {
        throw failure(ExitStatus::WriteFailed, lead, error);
    } catch (const std::exception& error) {
        throw Failure{ExitStatus::WriteFailed, lead + QStringLiteral("\n\n") + QString::fromLocal8Bit(error.what())};
    }
    if (summary.cellsCut > 0)
        m_context.write(StandardStream::Error, cellsCutText(summary.cellsCut) + u'\n');
    // Milliseconds become seconds with one decimal and a comma: 1500 ms gives "1,5".
    const QString seconds = QString::number(clock.elapsed() / 1000.0, 'f', 1).replace(u'.', u',');
    m_context.write(StandardStream::Output,
                    QStringLiteral("Arquivo criado com sucesso: %1, %2, %3, %4 s\n")
                        .arg(counted(m_consulta.rowCount(), "registro", "registros"),
                             counted(summary.sheets, "planilha", "planilhas"), target, seconds));
}

} // namespace

void StopRequest::request()
{
    m_requested = true;
    // The flag is set before the cancel, so a failure caused by the cancelled call is already
    // reported as interrupted.
    cancelDatabaseCall();
}

ExitStatus runExportar(const QStringList& arguments, RunContext& context)
{
    QElapsedTimer clock;
    clock.start();
    try {
        CommandLine line;
        try {
            line = parseCommandLine(arguments);
        } catch (const UsageError& error) {
            throw Failure{ExitStatus::BadOptions, error.message + QStringLiteral("\nVeja planivo-exportar --ajuda.")};
        }
        // --ajuda prints the help and succeeds without connecting, whatever else was given, since
        // parseCommandLine stops at it.
        if (line.ajuda) {
            context.write(StandardStream::Output, helpText());
            return ExitStatus::Success;
        }
        Run run(line, context);
        if (line.listar)
            run.listSavedQueries();
        else
            run.exportQuery(clock);
        return ExitStatus::Success;
    } catch (const Failure& failure) {
        QString message = failure.message;
        // Trailing whitespace is trimmed so each message ends in exactly one newline.
        while (!message.isEmpty() && message.back().isSpace())
            message.chop(1);
        context.write(StandardStream::Error, QStringLiteral("planivo-exportar: ") + message + u'\n');
        return failure.status;
    }
}

} // namespace planivo
