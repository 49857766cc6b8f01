/*
 * Drives the main window to export a previewed query into the workbook beside the test executable,
 * then checks the messages shown, the progress widgets and the file itself through the workbook
 * readers. Each test runs in an ExportTest fixture that starts connected. The tests cover the
 * file's contents and encodings, the removal of temporary files, double clicks and reconnects
 * while an export runs, failed writes, closing the window in the middle of an export, and opening
 * the file through xdg-open. Most tests follow the same order: preview, which must succeed
 * silently, then exportAndWait, then read the file or the last message.
 */
#include "app/DataGrid.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "export/ExportJob.h"
#include "support/NoFileWrites.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLockFile>
#include <QSysInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <libpq-fe.h>

using namespace planivo;

namespace {

// Adds connecting in SetUp, and some helpers that the export tests share, to WindowTest.
class ExportTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        connectToServer();
    }

    // Starts from an empty message record, so that any message seen afterwards came from this
    // preview. The ASSERT returns only from this helper and records a fatal failure.
    void preview(const QString& sql)
    {
        user.clear();
        setQueryText(sql);
        w->bt_consultar->click();
        ASSERT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
    }

    // Callers rely on at least one message having been recorded.
    const MessageRequest& lastMessage() const { return user.messages().back(); }

    // Lists everything in the executable's directory, hidden entries and folders included, except
    // the binary, the target workbook and Config.ini. An empty list means the export left no
    // temporary or lock file behind.
    QStringList otherFilesBesideTheExport() const
    {
        QStringList names = QDir(executableDir()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("export_test"));
        names.removeAll(QStringLiteral("Exporta_Quorvi.xlsx"));
        names.removeAll(QStringLiteral("Config.ini"));
        return names;
    }

    // Answers an empty array when the file cannot be opened, for instance when it is missing or is
    // a folder.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ExportTest, OneRowAndThreeColumns)
{
    // A text with leading zeros, a numeric with a trailing zero and a null. The expected values
    // are "007", "1,5" and an empty cell.
    preview("select '007'::text as codigo, 1.50::numeric as valor, null::text as obs");
    exportAndWait();

    EXPECT_EQ(lastMessage().text, "Arquivo criado com sucesso!");
    EXPECT_EQ(lastMessage().title, "Aviso");
    EXPECT_EQ(lastMessage().kind, 48);
    EXPECT_EQ(w->Lposicaoregistro->text(), "1 Registros processados no total de 1");
    EXPECT_EQ(w->ProgressBar1->maximum(), 1);
    EXPECT_EQ(w->ProgressBar1->value(), 1);
    EXPECT_TRUE(w->bt_exportar->isEnabled());
    EXPECT_TRUE(w->bt_consultar->isEnabled());
    EXPECT_TRUE(w->bt_abre_excel->isEnabled());

    const QJsonArray sheets = readSheets(exportPath());
    ASSERT_EQ(sheets.size(), 1);
    const QJsonArray rows = rowsOf(sheets[0]);
    ASSERT_EQ(rows.size(), 2);
    const QStringList header{"codigo", "valor", "obs"};
    const QStringList values{"007", "1,5", ""};
    // Every data cell carries the text format "@". Non-null cells hold strings ("s"), so "007"
    // keeps its zeros and 1.50 reads "1,5". The null cell has no value at all.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cellOf(sheets[0], 0, c)["value"].toString(), header[c]);
        EXPECT_EQ(cellOf(sheets[0], 1, c)["format"].toString(), "@");
        if (values[c].isEmpty()) {
            EXPECT_TRUE(cellOf(sheets[0], 1, c)["value"].isNull());
        } else {
            EXPECT_EQ(cellOf(sheets[0], 1, c)["value"].toString(), values[c]);
            EXPECT_EQ(cellOf(sheets[0], 1, c)["type"].toString(), "s");
        }
    }
    // The read-only reader trusts the declared dimension, so A1:C2 must state 3 columns by 2 rows:
    // the header and one data row.
    EXPECT_EQ(readSheetsReadOnly(exportPath()).at(0)["dimension"].toString(), "A1:C2");
    EXPECT_TRUE(otherFilesBesideTheExport().isEmpty()) << otherFilesBesideTheExport().join(' ').toStdString();
}

// Whatever the user's locale, the file is one that both readers open, with the same
// texts; the XML never carries a number with a decimal comma (column widths, margins).
TEST_F(ExportTest, TwoIndependentReadersSeeTheSameTexts)
{
    // Mixes a comma inside a text, numbers, a date and a 23-character non-ASCII text. All must
    // read the same in both readers.
    preview("select 'São Paulo, SP'::text as cidade, 1234.5::numeric as valor, 0.25::float8 as taxa, "
            "'007'::text as codigo, date '2024-03-01' as dia, repeat('ç', 23) as longo");
    exportAndWait();
    ASSERT_EQ(lastMessage().text, "Arquivo criado com sucesso!");

    const QJsonObject workbook = readWorkbook(exportPath());
    // The reader lists every number it found written with a decimal comma in the XML. Any entry
    // there means locale formatting leaked into the file.
    EXPECT_TRUE(workbook["comma_numbers"].toArray().isEmpty())
        << QJsonDocument(workbook["comma_numbers"].toArray()).toJson().toStdString();
    const QJsonArray sheets = workbook["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    QList<QStringList> byOpenpyxl;
    for (const QJsonValue& row : rowsOf(sheets[0])) {
        QStringList texts;
        for (const QJsonValue& cell : row.toArray())
            texts << cell["value"].toString();
        byOpenpyxl << texts;
    }
    ASSERT_EQ(byOpenpyxl.size(), 2);
    EXPECT_EQ(byOpenpyxl[1], (QStringList{"São Paulo, SP", "1234,5", "0,25", "007", "01/03/2024",
                                          QString(23, QChar(0xE7))}));
    // The second reader must give exactly the rows the first one gave, header included.
    EXPECT_EQ(readFirstSheetWithLibreOffice(exportPath()), byOpenpyxl);
}

// An SQL_ASCII server holds the Windows-1252 bytes its users typed: the grid and the
// workbook show them as the characters they were.
TEST_F(ExportTest, AnSqlAsciiServersWindowsTextsReachTheGridAndTheWorkbook)
{
    // Fills a table on the SQL_ASCII server with raw single-byte text through a separate session.
    // The expectations below are its intended characters.
    testdb::execOnSqlAscii("drop table if exists textos_exportacao;"
                           "create table textos_exportacao (\"descri\xe7\xe3o\" text, \"pre\xe7o\" text);"
                           "insert into textos_exportacao values ('\x80 10 \x96 \x93novo\x94', 'S\xe3o Paulo \x85')");
    // Switches the port before connecting, so the window's connection goes to the SQL_ASCII
    // server.
    useServerPort(testdb::sqlAsciiPort());
    connectToServer();
    preview("select * from textos_exportacao");
    const QStringList header{QString::fromUtf8("descrição"), QString::fromUtf8("preço")};
    const QStringList row{QString::fromUtf8("€ 10 – “novo”"), QString::fromUtf8("São Paulo …")};
    const QAbstractItemModel* grid = w->DBGrid1->model();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(grid->headerData(c, Qt::Horizontal).toString(), header[c]);
        EXPECT_EQ(grid->data(grid->index(0, c)).toString(), row[c]);
    }
    exportAndWait();
    ASSERT_EQ(lastMessage().text, "Arquivo criado com sucesso!");
    const QJsonArray sheets = readSheets(exportPath());
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(cellOf(sheets[0], 0, c)["value"].toString(), header[c]);
        EXPECT_EQ(cellOf(sheets[0], 1, c)["value"].toString(), row[c]);
    }
}

// Exports twice in a row, then a third time with repeated names. Each export must replace the file
// and reset the counters.
TEST_F(ExportTest, RepeatedNamesAndASecondExportReplacingTheFirst)
{
    preview("select 'a' as nome, 'b' as nome");
    exportAndWait();
    preview("select g as n from generate_series(1, 120) g");
    exportAndWait();
    // Shows that the progress text counts only the latest export's 120 rows.
    EXPECT_EQ(w->Lposicaoregistro->text(), "120 Registros processados no total de 120");

    const QJsonArray sheets = readSheets(exportPath());
    // 121 rows: one header plus the 120 data rows. Nothing is left over from the first export.
    ASSERT_EQ(rowsOf(sheets[0]).size(), 121);
    EXPECT_EQ(cellOf(sheets[0], 0, 0)["value"].toString(), "n");
    EXPECT_EQ(cellOf(sheets[0], 120, 0)["value"].toString(), "120");

    preview("select 'a' as nome, 'b' as nome");
    exportAndWait();
    const QJsonArray again = readSheets(exportPath());
    EXPECT_EQ(cellOf(again[0], 0, 0)["value"].toString(), "nome");
    // The second repeated name gets the suffix _1, so the header has no duplicates.
    EXPECT_EQ(cellOf(again[0], 0, 1)["value"].toString(), "nome_1");
}

TEST_F(ExportTest, NothingToExport)
{
    preview("select 1 as n where false");
    w->bt_exportar->click();
    // The message goes through the event loop, so the test waits briefly before counting it.
    QTest::qWait(50);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(lastMessage().text, "Sem dados para exportar, verifique a consuta!");
    EXPECT_EQ(lastMessage().title, "Aviso");
    EXPECT_EQ(lastMessage().kind, 48);
    // With no rows, no workbook is written at all.
    EXPECT_FALSE(QFile::exists(exportPath()));
}

// The preview runs the text once: the workbook holds the very rows the grid showed, and
// the sequence moved once.
TEST_F(ExportTest, TheWorkbookHoldsWhatThePreviewShowed)
{
    // A fresh sequence. If the export ran the query again, n in the file would be 2 and the random
    // text would differ from the grid.
    testdb::exec("drop sequence if exists export_seq; create sequence export_seq");
    preview("select nextval('export_seq') as n, random()::text as r");
    const QAbstractItemModel* grid = w->DBGrid1->model();
    const QString shownN = grid->data(grid->index(0, 0)).toString();
    const QString shownR = grid->data(grid->index(0, 1)).toString();
    exportAndWait();
    const QJsonArray sheets = readSheets(exportPath());
    EXPECT_EQ(shownN, "1");
    EXPECT_EQ(cellOf(sheets[0], 1, 0)["value"].toString(), shownN);
    EXPECT_EQ(cellOf(sheets[0], 1, 1)["value"].toString(), shownR);
    preview("select last_value::text, is_called from export_seq");
    // last_value 1 shows that nextval ran only once, in the preview.
    EXPECT_EQ(w->q_consulta.valueText(0), "1");
}

// Values come back from the workbook exactly as stored.
TEST_F(ExportTest, ValuesReadBackExactlyAsStored)
{
    // Each expression must come back unchanged: a large money value, texts shaped like the
    // workbook format's _xHHHH_ escape (with and without the closing underscore), control
    // characters, and ampersands and other XML-special or non-ASCII text.
    struct Case { const char* expression; QString expected; };
    const Case cases[] = {
        {"12345678901234.56::money", "12345678901234,56"},
        {"'_x0041' || chr(1)", QString("_x0041") + QChar(1)},
        {"'_x0041_'", "_x0041_"},
        {"'a_x00e9' || chr(9) || '_x0042' || chr(31) || 'b'", QString("a_x00e9\t_x0042") + QChar(31) + "b"},
        {"'R&D !~ 6&3 !! € – “ok”'", QString::fromUtf8("R&D !~ 6&3 !! € – “ok”")},
    };
    QStringList expressions;
    for (const Case& c : cases)
        expressions << QString::fromUtf8(c.expression);
    preview("select " + expressions.join(", "));
    exportAndWait();
    const QJsonArray sheets = readSheets(exportPath());
    for (int c = 0; c < int(std::size(cases)); ++c) {
        // Checks both the grid's text and the cell, so a mismatch shows which side changed the
        // value.
        EXPECT_EQ(w->q_consulta.valueText(c), cases[c].expected) << cases[c].expression;
        EXPECT_EQ(cellOf(sheets[0], 1, c)["value"].toString(), cases[c].expected) << cases[c].expression;
    }
}

// Hidden temporary workbooks that a killed export left beside the target go at the next
// export, unless a running export holds them.
TEST_F(ExportTest, DebrisOfAKilledExportIsRemovedByTheNextOne)
{
    // Writes a file beside the executable. The ASSERT inside returns only from the lambda.
    const auto leave = [](const QString& name, const QByteArray& bytes) {
        QFile file(executableDir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Sets up three kinds of debris: a temporary whose lock names a dead process on this host, a
    // temporary with no lock, and one whose lock this test holds. Only the held pair must survive.
    leave(".Exporta_Quorvi.xlsx.0badf00d.1", "PK");
    leave(".Exporta_Quorvi.xlsx.0badf00d.lock",
          "999999999\nPlanivo\n" + QSysInfo::machineHostName().toUtf8() + "\n");  // no such process
    leave(".Exporta_Quorvi.xlsx.0badf00e.2", "PK");  // its lock went, the file stayed
    // tryLock(0) takes the lock at once or fails, and holding it makes this pair look like a
    // running export.
    QLockFile running(executableDir() + ".Exporta_Quorvi.xlsx.0badf00f.lock");
    ASSERT_TRUE(running.tryLock(0));
    leave(".Exporta_Quorvi.xlsx.0badf00f.1", "PK");
    preview("select 1 as n");
    exportAndWait();
    EXPECT_EQ(lastMessage().text, "Arquivo criado com sucesso!");
    EXPECT_EQ(otherFilesBesideTheExport(),
              (QStringList{".Exporta_Quorvi.xlsx.0badf00f.1", ".Exporta_Quorvi.xlsx.0badf00f.lock"}));
    // Releases the lock and removes the survivor, so later tests find the directory empty.
    running.unlock();
    QFile::remove(executableDir() + ".Exporta_Quorvi.xlsx.0badf00f.1");
}

// One export at a time, whatever the order of clicks: a double click on "Exportar" starts
// one; while it runs nothing can start a preview, an export, a script load or a query
// choice, also after "Conectar" has made the connection again; at its end the buttons
// follow the connection as the window shows it.
TEST_F(ExportTest, OneExportAtATime)
{
    // The mouse events below need a visible, exposed window.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    struct Case { const char* name; bool connectionLost; bool reconnect; };
    for (const Case& c : {Case{"connected", false, false}, Case{"connection lost", true, false},
                          Case{"connected again during the export", true, true}}) {
        SCOPED_TRACE(c.name);
        // 20000 rows, so the export runs long enough for the timer to look at the buttons while it
        // runs.
        preview("select g, 'linha ' || g as texto from generate_series(1, 20000) g");
        const QString shownFirst = w->DBGrid1->model()->index(0, 1).data().toString();
        if (c.connectionLost) {
            // The server ends the session; the next statement finds out, and the rows stay.
            testdb::exec(QString("select pg_terminate_backend(%1, 5000)").arg(PQbackendPID(w->FDConnection1.handle())));
            setQueryText("select 1");
            w->bt_consultar->click();
            ASSERT_EQ(w->Lon->text(), QString::fromUtf8("Sem Conexão"));
            ASSERT_TRUE(w->bt_exportar->isEnabled());
        }
        user.clear();
        // Set to zero so the timer acts only after this export has moved the bar.
        w->ProgressBar1->setValue(0);
        bool looked = false;
        QStringList startable; // buttons that could have started something during the export
        QTimer during;
        // Polls every millisecond. Once the export runs and has made progress, it acts a single
        // time: it reconnects if the case asks, then records every start button still enabled.
        QObject::connect(&during, &QTimer::timeout, w, [&] {
            if (!w->exportacao.running || w->ProgressBar1->value() == 0)
                return;
            during.stop();
            looked = true;
            if (c.reconnect) {
                w->bt_conectar->click();
                EXPECT_EQ(w->Lon->text(), "Conectado");
            }
            for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
                     w->bt_consultar, w->bt_exportar, w->bt_carrega_sql, w->bt_listar_consultas})
                if (b->isEnabled())
                    startable << b->text();
        });
        during.start(1);
        // A double click, as the window system delivers one, 0 ms apart.
        QTest::mouseClick(w->bt_exportar, Qt::LeftButton);
        // The click and the double click together deliver two presses. Only one export may come
        // from them.
        QTest::mouseDClick(w->bt_exportar, Qt::LeftButton);
        QTest::mouseRelease(w->bt_exportar, Qt::LeftButton);
        // Waits up to 6000 × 10 ms for the export to end and its message to arrive.
        for (int i = 0; i < 6000 && (w->exportacao.running || user.messages().empty()); ++i)
            QTest::qWait(10);
        QTest::qWait(100); // a second export, if any, would end meanwhile

        ASSERT_TRUE(looked) << "the export ended before the rows showed";
        EXPECT_TRUE(startable.isEmpty()) << startable.join(", ").toStdString();
        EXPECT_EQ(user.texts(), QStringList{"Arquivo criado com sucesso!"});
        // Only the case without a lost connection, and the one that reconnected, end connected.
        // The buttons that need the server must follow this state.
        const bool connected = !c.connectionLost || c.reconnect;
        EXPECT_EQ(w->Lon->text(), connected ? "Conectado" : QString::fromUtf8("Sem Conexão"));
        EXPECT_EQ(w->bt_consultar->isEnabled(), connected);
        EXPECT_EQ(w->bt_listar_consultas->isEnabled(), connected);
        EXPECT_TRUE(w->bt_exportar->isEnabled());
        EXPECT_TRUE(w->bt_carrega_sql->isEnabled());
        QTest::qWait(20); // the worker thread ends
        if (!connected)
            connectToServer();
        // The rows are checked only in the first case, where the connection stays up.
        if (c.connectionLost)
            continue;
        const QJsonArray sheets = readSheets(exportPath());
        // 20001 rows: the header and 20000 data rows. The first data cell equals what the grid
        // showed before the export.
        ASSERT_EQ(rowsOf(sheets[0]).size(), 20001);
        EXPECT_EQ(cellOf(sheets[0], 1, 1)["value"].toString(), shownFirst);
        EXPECT_EQ(cellOf(sheets[0], 20000, 1)["value"].toString(), "linha 20000");
    }
}

TEST_F(ExportTest, AFailedWriteReportsWhereAndKeepsThePreviousFile)
{
    preview("select g as n from generate_series(1, 5) g");
    exportAndWait();
    const QByteArray previous = contentOf(exportPath());
    ASSERT_FALSE(previous.isEmpty());
    // Disabled by hand, so a failure that touched the button would turn it back on.
    w->bt_abre_excel->setEnabled(false); // to see that a failure leaves it alone

    {
        // While noWrites lives, writes fail, and the error text is expected to name EFBIG. The
        // loop waits up to 5 s for a second message, after the first export's success message.
        const NoFileWrites noWrites;
        w->bt_exportar->click();
        for (int i = 0; i < 500 && user.messages().size() < 2; ++i)
            QTest::qWait(10);
    }

    ASSERT_EQ(user.messages().size(), 2u);
    EXPECT_TRUE(lastMessage().text.startsWith("Erro ao exportar para o Excel \r\n\r\n"));
    EXPECT_TRUE(lastMessage().text.contains(exportPath())) << lastMessage().text.toStdString();
    EXPECT_TRUE(lastMessage().text.contains(QString::fromLocal8Bit(strerror(EFBIG)))) << lastMessage().text.toStdString();
    EXPECT_EQ(lastMessage().title, "Atenção");
    EXPECT_EQ(lastMessage().kind, 64);
    EXPECT_TRUE(w->bt_exportar->isEnabled());
    EXPECT_TRUE(w->bt_consultar->isEnabled());
    EXPECT_FALSE(w->bt_abre_excel->isEnabled());
    // The earlier workbook is byte for byte the same, so a failed export does not replace it.
    EXPECT_EQ(contentOf(exportPath()), previous);
    EXPECT_TRUE(otherFilesBesideTheExport().isEmpty());
}

TEST_F(ExportTest, ATargetThatCannotBeReplacedIsReported)
{
    // A folder with the target's name cannot be replaced by a file. The file inside it must stay
    // intact.
    QDir(executableDir()).mkdir("Exporta_Quorvi.xlsx");
    QFile inside(exportPath() + "/guardado.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("intacto");
    inside.close();

    preview("select 1 as n");
    exportAndWait();
    EXPECT_TRUE(lastMessage().text.startsWith("Erro ao exportar para o Excel \r\n\r\n"));
    EXPECT_TRUE(lastMessage().text.contains(exportPath()));
    EXPECT_EQ(contentOf(exportPath() + "/guardado.txt"), "intacto");
    EXPECT_TRUE(otherFilesBesideTheExport().isEmpty());
    // Removes the folder, so it does not block later tests.
    QDir(exportPath()).removeRecursively();
}

TEST_F(ExportTest, OverlongCellsAndSheetRolloverAreWrittenAndReported)
{
    // Three data rows per sheet: 8 rows make 3 + 3 + 2, three sheets. Row 2 holds 40000 characters
    // and is cut to 32767.
    w->opcoesPlanilha.maxDataRowsPerSheet = 3;
    preview("select g as n, case when g = 2 then repeat('x', 40000) else 'curto' end as texto "
            "from generate_series(1, 8) g");
    exportAndWait();
    // Three lines: the success line, then one line about the sheets and one about the shortened
    // cell.
    EXPECT_EQ(lastMessage().text.split("\r\n").size(), 3) << lastMessage().text.toStdString();
    EXPECT_TRUE(lastMessage().text.startsWith("Arquivo criado com sucesso!\r\n"));
    EXPECT_TRUE(lastMessage().text.contains("3 planilhas"));
    EXPECT_TRUE(lastMessage().text.contains("1 célula"));

    const QJsonArray sheets = readSheets(exportPath());
    ASSERT_EQ(sheets.size(), 3);
    QStringList numbers;
    for (const QJsonValue& sheet : sheets) {
        EXPECT_EQ(cellOf(sheet, 0, 0)["value"].toString(), "n");
        for (int r = 1; r < rowsOf(sheet).size(); ++r)
            numbers << cellOf(sheet, r, 0)["value"].toString();
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Sheet 0's row 2 is g = 2, the overlong row, cut to 32767 characters.
    EXPECT_EQ(cellOf(sheets[0], 2, 1)["value"].toString().size(), 32767);
}

// Closing the window while rows are written, or later while the workbook is assembled
// (the window still answers then), stops the export at once and leaves the earlier file.
enum class CloseMoment { WritingRows, Assembling };

// Runs the same closing test at two moments of the export, picked by the test parameter.
class ClosingDuringAnExport : public ExportTest, public ::testing::WithParamInterface<CloseMoment> {
protected:
    bool momentReached() const
    {
        // While rows are written, the progress bar has moved past 0.
        if (GetParam() == CloseMoment::WritingRows)
            return w->ProgressBar1->value() > 0;
        // The final package is assembled in a second temporary file beside the first.
        QStringList temporary = QDir(executableDir()).entryList({".Exporta_Quorvi.xlsx.*"}, QDir::Files | QDir::Hidden);
        // Lock files are left out, so only workbook temporaries are counted. Two of them mean the
        // assembly has begun.
        temporary.removeIf([](const QString& name) { return name.endsWith(".lock"); });
        return temporary.size() == 2;
    }
};

TEST_P(ClosingDuringAnExport, StopsItAtOnceAndKeepsThePreviousFile)
{
    preview("select 1 as n");
    exportAndWait();
    // The file from a small export, which must survive the interrupted one unchanged.
    const QByteArray previous = contentOf(exportPath());
    // Texts that hardly compress: the rows' compression is still catching up when the
    // assembly begins, as in a large export (52 MB of rows; seconds on a busy machine).
    preview("select g, md5(g::text) || md5((g * 2)::text) || md5((g * 3)::text) || md5((g * 4)::text) as texto "
            "from generate_series(1, 200000) g");
    w->show();

    QElapsedTimer sinceClose;
    QTimer closer;
    // Closes the window once, at the first tick after the chosen moment, and starts timing from
    // there.
    QObject::connect(&closer, &QTimer::timeout, w, [&] {
        if (w->exportacao.running && momentReached()) {
            closer.stop();
            sinceClose.start();
            w->close(); // answered Yes by the scripted user
        }
    });
    closer.start(1);
    user.clear();
    w->bt_exportar->click();
    // Waits until the window is hidden, checking every millisecond for up to about 3000 turns.
    for (int i = 0; i < 3000 && w->isVisible(); ++i)
        QTest::qWait(1);

    ASSERT_TRUE(sinceClose.isValid()) << "the export ended before the moment came";
    EXPECT_FALSE(w->isVisible());
    // Closing must stop the export within 500 ms, not after it finishes.
    EXPECT_LT(sinceClose.elapsed(), 500);
    EXPECT_EQ(user.texts(), QStringList{"Deseja realmente fechar o aplicativo ?"});
    EXPECT_EQ(contentOf(exportPath()), previous);
    EXPECT_TRUE(otherFilesBesideTheExport().isEmpty());
    QTest::qWait(20); // the worker thread ends
}

// Names each instance after its moment, so test names read WritingRows and Assembling.
INSTANTIATE_TEST_SUITE_P(Moments, ClosingDuringAnExport,
                         ::testing::Values(CloseMoment::WritingRows, CloseMoment::Assembling),
                         [](const auto& info) { return info.param == CloseMoment::Assembling ? "Assembling" : "WritingRows"; });

// The desktop's launcher stands in as a script on PATH: one that opens, ones that fail as
// xdg-open does, and none at all.
TEST_F(ExportTest, AbrirArquivoOpensTheWorkbookOrSaysItCouldNot)
{
    preview("select 1 as n");
    exportAndWait();
    const QString failure = QString::fromUtf8("Não foi possível abrir o arquivo \"%1\": ").arg(exportPath());
    struct Case { const char* launcher; QString message; };
    // The first script writes its argument into "aberto" beside itself, proving the file path was
    // passed. Exit codes 3, 4 and 9 must each give their own message. A null launcher leaves no
    // xdg-open on PATH.
    const Case cases[] = {
        {"printf '%s' \"$1\" > \"${0%/*}/aberto\"", QString()},
        {"exit 3",  // what xdg-open answers when no program opens the file's kind
         QString::fromUtf8("Nenhum programa para abrir planilhas está instalado neste computador. Instale um programa "
                           "de planilhas que abra arquivos .xlsx e clique em \"Abrir Arquivo\" de novo; a planilha "
                           "exportada está em \"%1\".")
             .arg(exportPath())},
        {"exit 4", failure + QString::fromUtf8("o programa associado a ele não conseguiu abri-lo")},
        {"exit 9", failure + QString::fromUtf8("o programa xdg-open terminou com o código 9")},
        {nullptr, failure + QString::fromUtf8("não foi possível executar o xdg-open: ")},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher ? c.launcher : "no launcher");
        QTemporaryDir bin;
        if (c.launcher) {
            QFile script(bin.filePath("xdg-open"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.launcher + "\n");
            script.close();
            // Without the owner's execute bit, the script could not run as xdg-open.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds only the temporary folder and is restored right after the click, so the
        // launcher has to be looked up during the click.
        qputenv("PATH", QFile::encodeName(bin.path()));
        user.clear();
        w->bt_abre_excel->click();
        qputenv("PATH", path);
        // The window goes on while the desktop answers.
        for (int i = 0; i < 500 && user.messages().empty() && !QFile::exists(bin.filePath("aberto")); ++i)
            QTest::qWait(10);
        QTest::qWait(50);
        // A null expected message marks the case that opens: no message, and the script received
        // the export path.
        if (c.message.isNull()) {
            EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
            EXPECT_EQ(contentOf(bin.filePath("aberto")), QFile::encodeName(exportPath()));
        } else {
            ASSERT_EQ(user.messages().size(), 1u);
            EXPECT_TRUE(lastMessage().text.startsWith(c.message)) << lastMessage().text.toStdString();
            EXPECT_EQ(lastMessage().title, QString::fromUtf8("Atenção"));
            EXPECT_EQ(lastMessage().kind, 64);
        }
    }
}

