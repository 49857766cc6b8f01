// planivo-exportar against the test server: its main logic in this process, with the test
// server's port and a fixed day to count relative dates from, and the program itself as a
// process. The program connects to port 5432 only; the process runs reach the test server
// through its socket, put under that port's name in a directory of their own that is given
// as the server's address (libpq takes a directory for a socket).
#include "app/DatePicker.h"
#include "app/UPrincipal.h"
#include "cli/CommandLineExport.h"
#include "cli/Options.h"
#include "export/ExportJob.h"
#include "foundation/Platform.h"
#include "foundation/Regional.h"
#include "support/FileBytes.h"
#include "support/NoFileWrites.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <libpq-fe.h>

#include <csignal>
#include <optional>

using namespace planivo;
using platform::StandardStream;

namespace {

// Rows of the query below between 01/03/2024 and 31/03/2024 for company 7: five, one
// with a value longer than a cell holds.
const QString kSalesQuery = QString::fromUtf8(
    "select g as codigo, 'Cliente ' || g as nome, 'Açaí ' || g as nome, (g * 1234.5)::numeric(12,2) as valor,\r\n"
    "  g / 3.0::float8 as razao, date '2024-02-27' + g as dia,\r\n"
    "  timestamp '2024-03-01 10:30:00' + g * interval '1 hour' as quando, g % 2 = 0 as par,\r\n"
    "  case when g % 3 = 0 then null else '007' end as obs,\r\n"
    "  case when g = 5 then repeat('ç', 40000) else 'curto' end as longo\r\n"
    "from generate_series(1, 7) g\r\n"
    "where date '2024-02-27' + g between to_date(':data_inicial', 'DD/MM/YYYY') and to_date(':data_final', 'DD/MM/YYYY')\r\n"
    "  and :empresa = 7");

// The period and company that kSalesQuery's placeholders need. Its rows have dia = 2024-02-27 + g,
// and 2024 is a leap year, so g = 3 gives 01/03/2024 and g = 7 gives 05/03/2024: g from 3 to 7 is
// five rows, and g = 5 is the row with the 40000-character value.
const QStringList kSalesPeriod{"--data-inicial", "01/03/2024", "--data-final", "31/03/2024", "--empresa", "7"};

// The result of one run. status stays -1 until a run sets it, and output and errors collect
// standard output and standard error separately, so each can be checked on its own.
struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// Quotes text as a SQL string literal by doubling each single quote, so the quoted names inside
// kSalesQuery, such as 'Cliente ', are stored as written. For example, O'Neil becomes 'O''Neil'.
QString sqlLiteral(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// What a run may leave beside its workbook: its temporary file and its lock are hidden.
QStringList hiddenFiles(const QString& directory)
{
    // QDir::Hidden is needed because dot-files are left out of a listing without it. The regular
    // expression then keeps only names that begin with a dot, so the workbook itself is never
    // reported.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
}

// The workbook rows' cell texts, header included.
QList<QStringList> cellTexts(const QString& path)
{
    // Builds one list for every sheet's rows, in sheet order, so each sheet's header row appears
    // again where its sheet starts. A cell whose "value" is not a JSON string gives an empty text.
    QList<QStringList> rows;
    for (const QJsonValue& sheet : readSheets(path))
        for (const QJsonValue& row : rowsOf(sheet)) {
            QStringList texts;
            for (const QJsonValue& cell : row.toArray())
                texts << cell["value"].toString();
            rows << texts;
        }
    return rows;
}

// Runs runExportar in this process through run(), and drives the real window through WindowTest so
// both workbooks can be compared.
class ExportarTest : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite. The table is dropped first, so every run starts from the same
        // rows. 'Duplicada' and 'DUPLICADA ' differ only in case and a trailing space; the failure
        // test expects --consulta duplicada to match both. 'Vendas do Mes' is the near name it
        // expects to be suggested for "vendas do mez".
        testdb::exec("drop table if exists quorvi_consultas_sql;"
                     "create table quorvi_consultas_sql (nome varchar(100), consulta text);"
                     "insert into quorvi_consultas_sql values"
                     "  (" + sqlLiteral(QString::fromUtf8("Vendas do Período")) + ", " + sqlLiteral(kSalesQuery) + "),"
                     "  ('Vendas do Mes', 'select 1 as n'),"
                     "  ('Resumo', 'select 2 as n'),"
                     "  ('Duplicada', 'select 3 as n'), ('DUPLICADA ', 'select 4 as n');");
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        // With two data rows per sheet, the five sales rows fill 2 + 2 + 1, which is the "3
        // planilhas" the cell-for-cell test expects.
        sheetLimit.maxDataRowsPerSheet = 2;
        output = outputDir.filePath("saida.xlsx");
    }

    // Builds the context each in-process run gets: the test server's port, a fixed today of
    // 15/03/2024 so relative dates are reproducible, progress off, and the fixture's sheet limit.
    // The write callback routes each text by stream into the outcome. adjust may change any of
    // these before the run, as the refused-connection case does with port 1.
    Outcome run(const QStringList& arguments, const std::function<void(RunContext&)>& adjust = {})
    {
        Outcome outcome;
        RunContext context;
        context.port = testdb::port();
        context.today = QDate(2024, 3, 15);
        context.progressShown = false;
        context.workbook = sheetLimit;
        context.write = [&outcome](StandardStream stream, const QString& text) {
            (stream == StandardStream::Output ? outcome.output : outcome.errors) += text;
        };
        if (adjust)
            adjust(context);
        outcome.status = int(runExportar(arguments, context));
        return outcome;
    }

    // The window's "Visualizar" and "Exportar" on the query box's text as it stands, with
    // the sales period; returns the messages shown.
    QStringList exportFromWindow()
    {
        // The window gets the same sheet limit, period and company as run() and kSalesPeriod, so
        // both sides read the same five rows and roll over alike.
        w->opcoesPlanilha = sheetLimit;
        w->calendar_ini->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        w->calendar_fim->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
        w->edt_cod_empresa->setText("7");
        // A message after "Visualizar" means the preview did not succeed, so it is returned
        // without exporting. Only a silent preview goes on to the export.
        w->bt_consultar->click();
        if (!user.texts().isEmpty())
            return user.texts();
        exportAndWait();
        return user.texts();
    }

    WorkbookOptions sheetLimit;
    QTemporaryDir outputDir;
    QString output;
};

} // namespace

// The same query and period give the workbook that the window gives, cell for cell:
// sheets and rollover, header, widths, text format, value texts, cut cells.
TEST_F(ExportarTest, TheWorkbookIsTheWindowsCellForCell)
{
    // The script holds the sales query converted by platform::toAnsiCodePage. Both the window's
    // file loading and --script then read the same bytes, including the accented texts.
    const QString script = outputDir.filePath("vendas.sql");
    put(script, platform::toAnsiCodePage(kSalesQuery));
    struct Case {
        const char* name;
        QStringList source;
        std::function<void()> chooseInWindow;
    };
    // In the saved-query case the name is written in capitals, while the window gets the query
    // text directly. In the script-file case the window loads the same file through its file
    // chooser.
    const Case cases[] = {
        {"saved query", {"--consulta", QString::fromUtf8("VENDAS DO PERÍODO")}, [this] { setQueryText(kSalesQuery); }},
        {"script file", {"--script", script}, [&] {
             user.willChooseFile(script);
             w->bt_carrega_sql->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown and SetUp between cases give each case a fresh fixture, as the first case got
        // from the test framework.
        TearDown();
        SetUp();
        connectToServer();
        c.chooseInWindow();
        // Only the first line of the first message is compared; section takes the text before the
        // first CRLF.
        ASSERT_EQ(exportFromWindow().value(0).section("\r\n", 0, 0), "Arquivo criado com sucesso!");

        // The command line writes to output, while the window wrote to exportPath(), so both
        // workbooks exist side by side for the comparison.
        const Outcome outcome = run(c.source + kSalesPeriod + QStringList{"--servidor", "127.0.0.1", "--saida", output});

        ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        // The only cut cell is row g = 5's 40000-character value, so the single line expected on
        // errors is cellsCutText(1).
        EXPECT_EQ(outcome.errors, cellsCutText(1) + "\n");
        // The summary gives rows, sheets, the path and a duration with a decimal comma, such as ",
        // 0,8 s".
        EXPECT_TRUE(QRegularExpression("^Arquivo criado com sucesso: 5 registros, 3 planilhas, "
                                       + QRegularExpression::escape(output) + ", \\d+,\\d s\n$")
                        .match(outcome.output)
                        .hasMatch())
            << outcome.output.toStdString();
        const QJsonObject windows = readWorkbook(exportPath());
        ASSERT_EQ(windows["sheets"].toArray().size(), 3);
        EXPECT_EQ(readWorkbook(output), windows);
    }
}

// Relative dates count from the day of the run; every date reaches the text as the date
// pickers give it, in the regional short date format, whatever that is.
TEST_F(ExportarTest, DatesReachTheTextAsTheDatePickersGiveThem)
{
    // Each case pairs a date word with the day the run counts from and the date expected. Leap
    // years are covered: "ontem" from 01/03/2024 gives 29/02/2024. The names match in any case,
    // day and month may drop leading zeros, and absolute dates ignore today.
    struct Day {
        const char* text;
        QDate today;
        QDate expected;
    };
    const Day days[] = {
        {"hoje", {2024, 3, 15}, {2024, 3, 15}},
        {"ontem", {2024, 3, 1}, {2024, 2, 29}},
        {"inicio-do-mes", {2024, 3, 15}, {2024, 3, 1}},
        {"fim-do-mes", {2024, 2, 10}, {2024, 2, 29}},
        {"fim-do-mes", {2023, 12, 31}, {2023, 12, 31}},
        {"inicio-do-mes-anterior", {2024, 1, 1}, {2023, 12, 1}},
        {"fim-do-mes-anterior", {2024, 3, 31}, {2024, 2, 29}},
        {"FIM-DO-MES-ANTERIOR", {2024, 1, 20}, {2023, 12, 31}},
        {"5/3/2024", {2030, 1, 1}, {2024, 3, 5}},
        {"05/03/2024", {2030, 1, 1}, {2024, 3, 5}},
    };
    for (const Day& day : days) {
        SCOPED_TRACE(day.text);
        const std::optional<DateOption> date = DateOption::parse(day.text);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->on(day.today), day.expected);
    }
    // Rejected inputs: a day that does not exist, a two-digit year, ISO order, an unknown word,
    // and empty text.
    for (const char* wrong : {"31/02/2024", "1/3/24", "2024-03-01", "amanha", ""})
        EXPECT_FALSE(DateOption::parse(wrong)) << wrong;

    const QString script = outputDir.filePath("datas.sql");
    // Each placeholder sits inside quotes, so each cell shows exactly the text that was put in its
    // place.
    put(script, "select ':data_inicial' as ini, ':data_final' as fim");
    // The machine's regional settings are restored right after the run, before any ASSERT can
    // return. A failure therefore never leaves the US setting in place for later tests.
    const Regional machine = Regional::current();
    // The machine's own locale, and US English, whose short date puts the month first, so a fixed
    // dd/mm format would show up as a mismatch.
    for (const QLocale& locale : {machine.locale, QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        Regional::setCurrent(Regional::fromLocale(locale));
        // With today at 15/03/2024, inicio-do-mes-anterior gives 01/02/2024, which is the first
        // cell expected.
        const Outcome outcome = run({"--script", script, "--data-inicial", "inicio-do-mes-anterior", "--data-final",
                                     "31/12/2024", "--servidor", "127.0.0.1", "--saida", output});
        Regional::setCurrent(machine);
        ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        const Regional regional = Regional::fromLocale(locale);
        // Row 0 is the header, so row 1 holds the two substituted dates.
        EXPECT_EQ(cellTexts(output).value(1),
                  (QStringList{regional.dateText(QDate(2024, 2, 1)), regional.dateText(QDate(2024, 12, 31))}));
    }
}

// Every failure has its status and its Portuguese message, and leaves the previous
// workbook as it was, with nothing beside it.
TEST_F(ExportarTest, FailuresEndWithTheirStatusAndLeaveThePreviousWorkbook)
{
    const QString script = outputDir.filePath("consulta.sql");
    const QStringList server{"--servidor", "127.0.0.1", "--saida", output};
    const QStringList fromScript = QStringList{"--script", script} + server;
    // The pointer to --ajuda ends the argument errors only; failures found after reading the
    // settings, the server or the script end without it.
    const QString ajuda = "\nVeja planivo-exportar --ajuda.\n";
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        QString message;   // the whole message, or its beginning when it ends with "…"
        QString sql = {};  // the script file's text
        bool refused = false;      // nothing listens on the server's port
        bool writesFail = false;   // no file can grow
    };
    // Statuses by kind: 2 for arguments, missing values and saved-query lookups; 3 for no
    // connection; 4 for a failing or empty query; 5 for no rows; 6 for a failed write.
    const Case cases[] = {
        {"unknown option", {"--consulta", "Resumo", "--formato", "csv"}, 2,
         QString::fromUtf8("opção desconhecida: --formato") + ajuda},
        {"value missing", {"--consulta"}, 2, "falta o valor de --consulta" + ajuda},
        {"no query", {"--empresa=7"}, 2, "informe a consulta: --consulta NOME, --script ARQUIVO ou --listar" + ajuda},
        {"both queries", {"--consulta", "Resumo", "--script", "x.sql"}, 2,
         QString::fromUtf8("use --consulta ou --script, não os dois") + ajuda},
        {"date", {"--consulta", "Resumo", "--data-final", "31/02/2024"}, 2,
         QString::fromUtf8("data inválida em --data-final: \"31/02/2024\" (use dd/mm/aaaa, hoje, ontem, inicio-do-mes, "
                           "fim-do-mes, inicio-do-mes-anterior ou fim-do-mes-anterior)") + ajuda},
        {"repeated", {"--consulta", "Resumo", "--empresa", "1", "--empresa", "2"}, 2,
         "--empresa foi informada mais de uma vez" + ajuda},
        {"not a workbook", {"--consulta", "Resumo", "--saida", "relatorio.csv"}, 2,
         "o arquivo de --saida deve terminar em .xlsx: \"relatorio.csv\"" + ajuda},
        {"listing with a query", {"--listar", "--consulta", "Resumo"}, 2,
         QString::fromUtf8("--listar aceita apenas --servidor, não --consulta") + ajuda},
        {"no server", {"--consulta", "Resumo", "--saida", output}, 2,
         "O Ip do servidor deve ser informado: --servidor ou IP_Servidor do Config.ini\n"},
        {"script missing", QStringList{"--script", outputDir.filePath("nada.sql")} + server, 2,
         "Cannot open file \"" + QDir::toNativeSeparators(outputDir.filePath("nada.sql")) + "\"…"},
        {"saved query unknown", QStringList{"--consulta", "vendas do mez"} + server, 2,
         "nenhuma consulta salva se chama \"vendas do mez\"; nomes parecidos:\n  Vendas do Mes\n"},
        {"saved query unknown, nothing close", QStringList{"--consulta", "Estoque"} + server, 2,
         "nenhuma consulta salva se chama \"Estoque\"; --listar mostra os nomes.\n"},
        {"saved query twice", QStringList{"--consulta", "duplicada"} + server, 2,
         "2 consultas salvas se chamam \"duplicada\":\n  DUPLICADA \n  Duplicada\n"},
        {"dates missing", fromScript + QStringList{"--data-inicial", "hoje"}, 2,
         "As Datas Inicial e Final devem ser informadas !\n", "select ':data_inicial' as d, ':data_final' as f"},
        {"company missing", fromScript, 2, "A Empresa deve ser informada !\n", "select :empresa as e"},
        {"no connection", QStringList{"--consulta", "Resumo"} + server, 3,
         QString::fromUtf8("Sem conexão com o servidor\n\nconnection to server at \"127.0.0.1\", port 1 failed: …"), {},
         true},
        {"query fails", fromScript, 4, "ERROR:  relation \"nao_existe\" does not exist…", "select * from nao_existe"},
        {"empty query", fromScript, 4, "A consulta precisa ser informada ou um script precisa ser carregado !\n",
         " \r\n\t"},
        {"no rows", fromScript, 5, "Sem dados para exportar, verifique a consuta!\n", "select 1 as n where false"},
        {"folder missing", {"--script", script, "--servidor", "127.0.0.1", "--saida", outputDir.filePath("x/y.xlsx")}, 6,
         "Erro ao exportar para o Excel\n\n…", "select 1 as n"},
        {"no room", fromScript, 6, "Erro ao exportar para o Excel\n\n…", "select 1 as n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known non-workbook file is put at the output path before each case, so each case can
        // show it was left untouched.
        put(output, "the previous workbook");
        // The script is removed and written again only when the case has SQL, so no case reads an
        // earlier case's script.
        QFile::remove(script);
        if (!c.sql.isEmpty())
            put(script, c.sql.toUtf8());
        Outcome outcome;
        {
            // NoFileWrites lives only inside this block, so it is gone before the output file and
            // directory are inspected.
            std::optional<NoFileWrites> noWrites;
            if (c.writesFail)
                noWrites.emplace();
            // Port 1 has no listener, and the expected message names that port.
            outcome = run(c.arguments, [&c](RunContext& context) {
                if (c.refused)
                    context.port = 1;
            });
        }
        // A failure never writes to standard output; everything goes to errors with the program's
        // name in front.
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.output.isEmpty()) << outcome.output.toStdString();
        const QString expected = "planivo-exportar: " + c.message;
        // A message ending in U+2026 is compared by prefix: the ellipsis is chopped off and the
        // rest must start the errors text, since the remainder comes from the system or the
        // server.
        if (expected.endsWith(QChar(0x2026)))
            EXPECT_TRUE(outcome.errors.startsWith(expected.chopped(1))) << outcome.errors.toStdString();
        else
            EXPECT_EQ(outcome.errors, expected);
        EXPECT_EQ(bytesOf(output), "the previous workbook");
        EXPECT_EQ(hiddenFiles(outputDir.path()), QStringList());
    }
}

TEST_F(ExportarTest, ListsTheSavedQueriesAndHelps)
{
    // The listing is one name per line. "DUPLICADA " comes before "Duplicada" because capitals
    // sort first in code-point order, and its trailing space is kept.
    const Outcome listing = run({"--listar", "--servidor", "127.0.0.1"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.output, QString::fromUtf8("DUPLICADA \nDuplicada\nResumo\nVendas do Mes\nVendas do Período\n"));
    EXPECT_EQ(listing.errors, "");

    // --ajuda wins even alongside --consulta: status 0, and the help text goes to standard output.
    const Outcome help = run({"--consulta", "Resumo", "--ajuda"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, helpText());
    // The help must name every option, the longest relative date word, and each exit status 0 and
    // 2 to 7, set off by two spaces.
    for (const char* mentioned : {"--consulta NOME", "--script ARQUIVO", "--data-inicial DATA", "--data-final DATA",
                                  "--empresa CODIGO", "--servidor ENDERECO", "--saida ARQUIVO.xlsx", "--listar",
                                  "fim-do-mes-anterior", "  0  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  ", "  7  "})
        EXPECT_TRUE(help.output.contains(QString::fromUtf8(mentioned))) << mentioned;
}

// Without --servidor and --saida, the server is the one in Config.ini beside the program
// and the workbook goes beside the program; Config.ini is never written. A person
// watching sees the progress.
TEST_F(ExportarTest, DefaultsComeFromBesideTheProgram)
{
    // Config.ini is written beside the executable, where the run reads it when --servidor is
    // absent. Its bytes are kept to show the run never rewrites it.
    const QString settings = executableDir() + "Config.ini";
    put(settings, "[Dados]\r\nIP_Servidor=127.0.0.1\r\n");
    const QByteArray before = bytesOf(settings);
    // The lowercase "resumo" must still find the saved "Resumo". progressShown stands for a person
    // watching, so progress is written to errors.
    const Outcome outcome = run({"--consulta", "resumo"}, [](RunContext& context) { context.progressShown = true; });
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    // One row gives the singular forms "1 registro, 1 planilha".
    EXPECT_TRUE(outcome.output.startsWith("Arquivo criado com sucesso: 1 registro, 1 planilha, " + exportPath() + ", "))
        << outcome.output.toStdString();
    // Each progress update starts with a carriage return, so it overwrites the same terminal line.
    // There may be one or more updates, and a newline ends the last.
    EXPECT_TRUE(QRegularExpression("^(\r1 de 1 registros gravados, \\d+ registros/s  )+\n$").match(outcome.errors).hasMatch())
        << outcome.errors.toStdString();
    EXPECT_EQ(cellTexts(exportPath()), (QList<QStringList>{{"n"}, {"2"}}));
    EXPECT_EQ(bytesOf(settings), before);
}

namespace {

// planivo-exportar as a scheduler starts it: a copy beside which it finds its Config.ini
// and writes its workbook, and the test server's socket under the name of port 5432.
class ExportarProgramTest : public ::testing::Test {
protected:
    // The built program is copied into a temporary directory, so the Config.ini it reads and the
    // workbook it writes beside itself belong to this test alone.
    void SetUp() override
    {
        program = dir.filePath("planivo-exportar");
        ASSERT_TRUE(QFile::copy(PLANIVO_EXPORTAR, program));
        serverAddress = dir.filePath("servidor");
        ASSERT_TRUE(QDir().mkpath(serverAddress));
        // The link gives the test server's socket the file name libpq looks for at port 5432. When
        // a host begins with "/", libpq treats it as a socket directory, so Config.ini's
        // IP_Servidor names that directory.
        ASSERT_TRUE(QFile::link(serverSocket(), serverAddress + "/.s.PGSQL.5432"));
        put(dir.filePath("Config.ini"), ("[Dados]\r\nIP_Servidor=" + serverAddress + "\r\n").toUtf8());
        // The workbook name the program uses beside itself when no --saida is given.
        workbook = dir.filePath("Exporta_Quorvi.xlsx");
    }

    // Takes the first entry of the server's comma-separated socket directories, trimmed, and
    // appends the socket name for the test port. For example, "/tmp, /var/run" with port 54329
    // gives "/tmp/.s.PGSQL.54329".
    static QString serverSocket()
    {
        PGconn* session = testdb::openSession();
        PGresult* result = PQexec(session, "show unix_socket_directories");
        const QString directory = QString::fromUtf8(PQgetvalue(result, 0, 0)).section(u',', 0, 0).trimmed();
        PQclear(result);
        PQfinish(session);
        return directory + "/.s.PGSQL." + QString::number(testdb::port());
    }

    void start(const QStringList& arguments)
    {
        process.start(program, arguments);
        // A failed start ends the calling test here, rather than leaving it to wait on a process
        // that never ran.
        ASSERT_TRUE(process.waitForStarted());
    }

    Outcome finish()
    {
        // A two-minute limit. NormalExit means the program returned by itself rather than dying by
        // a signal, so the termination test expects it to catch SIGINT and SIGTERM and exit with a
        // code.
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    Outcome run(const QStringList& arguments)
    {
        start(arguments);
        return finish();
    }

    QTemporaryDir dir;
    QString program;
    QString serverAddress;
    QString workbook;
    QProcess process;
};

} // namespace

TEST_F(ExportarProgramTest, RunsWithoutAWindowAndTellsByItsExitStatus)
{
    const QByteArray settings = bytesOf(dir.filePath("Config.ini"));
    const QString script = dir.filePath("consulta.sql");
    put(script, "select g as n, 'linha ' || g as texto from generate_series(1, 3) g");
    // Only --script is given, so the server comes from the copied Config.ini and the workbook goes
    // beside the copy.
    const Outcome exported = run({"--script", script});
    EXPECT_EQ(exported.status, 0) << exported.errors.toStdString();
    EXPECT_TRUE(exported.output.startsWith("Arquivo criado com sucesso: 3 registros, 1 planilha, " + workbook + ", "))
        << exported.output.toStdString();
    EXPECT_EQ(exported.errors, "");  // no terminal: no progress line
    EXPECT_EQ(bytesOf(dir.filePath("Config.ini")), settings);
    EXPECT_EQ(cellTexts(workbook), (QList<QStringList>{{"n", "texto"}, {"1", "linha 1"}, {"2", "linha 2"}, {"3", "linha 3"}}));

    const Outcome help = run({"--ajuda"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.startsWith("Uso: planivo-exportar")) << help.output.toStdString();
    // A missing option value is an argument error, status 2.
    EXPECT_EQ(run({"--consulta"}).status, 2);
    // The named directory does not exist, so there is no socket to reach, and the run ends with
    // status 3.
    const Outcome unreachable = run({"--listar", "--servidor", dir.filePath("nenhum")});
    EXPECT_EQ(unreachable.status, 3);
    EXPECT_TRUE(unreachable.errors.startsWith(QString::fromUtf8("planivo-exportar: Sem conexão com o servidor\n\n")))
        << unreachable.errors.toStdString();
}

// Ctrl+C or a termination signal, while the query runs or while the workbook is being
// written, ends the run; the previous workbook stays as it was, with nothing beside it.
TEST_F(ExportarProgramTest, ATerminationKeepsThePreviousWorkbook)
{
    const QString script = dir.filePath("consulta.sql");
    struct Case {
        const char* name;
        int signal;
        QString sql;
        bool duringTheExport;  // else while the server works on the query
    };
    // 600000 rows keep the workbook writing long enough for the temporary file to be seen.
    // pg_sleep(60) keeps the server busy, and its column name marks the statement so
    // pg_stat_activity can find it.
    const Case cases[] = {
        {"SIGTERM while the workbook is written", SIGTERM,
         "select g as n, md5(g::text) as a, md5((g + 1)::text) as b from generate_series(1, 600000) g", true},
        {"SIGINT while the query runs", SIGINT, "select pg_sleep(60) as exportar_interrompido", false},
    };
    // The export writes to a hidden temporary file beside the workbook.
    const QRegularExpression temporary("^\\.Exporta_Quorvi\\.xlsx\\.[0-9a-f]{8}\\.\\d+$");
    // A separate session watches the server. Excluding pg_backend_pid() keeps the watcher's own
    // query, which also contains the marker text, out of the count.
    PGconn* session = testdb::openSession();
    const auto queryRunning = [session] {
        PGresult* result = PQexec(session, "select count(*) from pg_stat_activity where state = 'active' "
                                           "and query like '%exportar_interrompido%' and pid <> pg_backend_pid()");
        // The count arrives as text, and "0" means no marked statement is active.
        const bool running = QByteArray(PQgetvalue(result, 0, 0)) != "0";
        PQclear(result);
        return running;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(workbook, "the previous workbook");
        put(script, c.sql.toUtf8());
        start({"--script", script});
        QElapsedTimer clock;
        clock.start();
        // Polls every 5 ms, for at most 60 s, until the temporary file appears or the marked
        // statement is active, and stops early if the program has already ended.
        while (process.state() == QProcess::Running && clock.elapsed() < 60000
               && (c.duringTheExport ? hiddenFiles(dir.path()).filter(temporary).isEmpty() : !queryRunning()))
            QThread::msleep(5);
        // The signal is sent only while the program still runs, so the outcome comes from the
        // signal and not from an ordinary end.
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), c.signal);
        // The clock now measures from signal to exit. Under 5 s means the SIGINT case did not wait
        // out the 60 s sleep.
        clock.restart();
        const Outcome outcome = finish();
        EXPECT_LT(clock.elapsed(), 5000);
        // Status 7 is the interruption status the help lists beside the others.
        EXPECT_EQ(outcome.status, 7);
        EXPECT_EQ(outcome.errors, "planivo-exportar: interrompido; a planilha anterior ficou como estava.\n");
        EXPECT_EQ(bytesOf(workbook), "the previous workbook");
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
    }
    // Checked once after both cases, when the SIGINT case has just ended. A statement that was
    // only abandoned by the client would still be sleeping on the server.
    EXPECT_FALSE(queryRunning());  // the server was asked to stop the statement
    PQfinish(session);
}
