/*
 * Drives the query picker FConsultas and the company picker FEmpresa through the main window w
 * against a test PostgreSQL database, the way a user would, with keys, clicks and pastes. The
 * suite seeds two tables once. The query names include a quote, an ampersand, a percent sign, an
 * underscore, a non-ASCII letter and a NULL. The companies include a negative code, a NULL code
 * and a non-ASCII name. Each test opens a picker through its main-window button with whileShowing,
 * acts inside the callback, and then checks what the choice wrote back into w and which messages
 * user collected. The list under the search box lags behind the box, so searches wait with
 * waitForTheList before reading it.
 */
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "foundation/Busy.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>

using namespace planivo;

namespace {

// The seed rows are created once per suite. Tests that add, rename or remove rows therefore undo
// it before they end, which keeps the eight names and four companies the other tests count on.
class PickersTest : public WindowTest {
protected:
    // Runs once before the first test and drops and recreates both tables, so every run starts
    // from exactly these rows. The NULL name and the NULL code check how the lists and the choices
    // treat missing values.
    static void SetUpTestSuite()
    {
        testdb::exec(QString::fromUtf8(R"(
            drop table if exists quorvi_consultas_sql;
            create table quorvi_consultas_sql (nome varchar(100), consulta text);
            insert into quorvi_consultas_sql values
              ('ABC', 'select 1 as abc'),
              ('AB CD', E'select 2\nas abcd'),
              ('D''AGUA', 'select 3'),
              ('R&D VENDAS', 'select 4'),
              ('RESUMO', 'select 5'),
              ('100% ÚTIL', 'select 6'),
              ('A_B', 'select 7'),
              (null, 'select 8');
            drop table if exists quorvi_empresa;
            create table quorvi_empresa (empresa_codigo integer, empresa_fantasia varchar(60));
            insert into quorvi_empresa values (7, 'ACME'), (-3, 'Negativa Ltda'), (null, 'Sem Código'), (12, 'Açaí & Cia');
        )"));
    }

    // The list follows the search box a moment after its last change.
    static void waitForTheList()
    {
        // QTest::qWaitFor keeps processing events until listIsCurrent holds or its timeout passes.
        // EXPECT rather than ASSERT lets the case go on and report the list it actually sees.
        EXPECT_TRUE(QTest::qWaitFor([] { return FConsultas->listIsCurrent(); })) << "the list did not follow the box";
    }

    // Reads the first column of every row and writes NULL as "<null>", so a missing name cannot
    // pass for an empty one in a comparison.
    QStringList listed(const ResultSet& list)
    {
        QStringList names;
        for (int r = 0; r < list.rowCount(); ++r)
            names << (list.isNullAt(r, 0) ? "<null>" : list.valueTextAt(r, 0));
        return names;
    }

    // Clicks a row of a grid and double-clicks it, as a user picks an entry.
    static void doubleClickRow(DataGrid* grid, int row)
    {
        // Aims at the centre of the row's first cell. The single click makes the row current
        // before the double-click chooses it.
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

TEST_F(PickersTest, SearchTextsListTheMatchingQueries)
{
    connectToServer();
    // Sorting in C collation goes by byte values. The '1' of "100% ÚTIL" sorts before the letters,
    // the space in "AB CD" sorts before the 'C' of "ABC", and the '_' of "A_B" sorts after the
    // capital letters. That gives the order below, in which the NULL name never appears.
    struct Case { QString typed; QStringList names; };
    // The test server sorts in the C collation.
    const Case cases[] = {
        {"  ", {"100% ÚTIL", "AB CD", "ABC", "A_B", "D'AGUA", "R&D VENDAS", "RESUMO"}},
        {"  ab  ", {"AB CD", "ABC"}},
        {"d'ag", {"D'AGUA"}},
        {"r&d", {"R&D VENDAS"}},
        {"a_b", {"A_B"}},
        {"%", {"100% ÚTIL", "AB CD", "ABC", "A_B", "D'AGUA", "R&D VENDAS", "RESUMO"}},
        {"0%", {"100% ÚTIL"}},
        {"zzz", {}},
    };
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        // Right after the showing every row is listed, the NULL name too, and the box is empty.
        EXPECT_EQ(FConsultas->edt_pesquisar->text(), "");
        // Eight rows: the seven names plus the NULL one, which none of the searches below lists.
        EXPECT_EQ(listed(FConsultas->q_consultas_banco).size(), 8);
        // The second column is headed by its field name.
        EXPECT_EQ(FConsultas->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "consulta");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            // Clearing first makes each case a fresh search instead of text added to the previous
            // one.
            FConsultas->edt_pesquisar->clear();
            QTest::keyClicks(FConsultas->edt_pesquisar, c.typed);
            // The box turns typed letters into capitals, so "r&d" reads "R&D". The list then
            // matches upper(nome) against it.
            EXPECT_EQ(FConsultas->edt_pesquisar->text(), c.typed.toUpper());
            waitForTheList();
            // With "  ab  " only "AB CD" and "ABC" come back, so the spaces around the text play
            // no part in the match. "zzz" gives an empty list, not an error.
            EXPECT_EQ(listed(FConsultas->q_consultas_banco), c.names);
        }
        // The last case left "ZZZ" in the box, so the current statement searches for it between
        // percent signs and orders by name.
        EXPECT_TRUE(FConsultas->q_consultas_banco.sql().endsWith("where upper(nome) like '%ZZZ%' order by nome"));
        // setText also moves the list, not only typing. The quote reaches the SQL doubled inside
        // the literal.
        FConsultas->edt_pesquisar->setText("D'AG");
        waitForTheList();
        EXPECT_EQ(FConsultas->q_consultas_banco.sql(),
                  "select nome,consulta from quorvi_consultas_sql where upper(nome) like '%D''AG%' order by nome");
    });
    EXPECT_TRUE(user.texts().isEmpty());
}

// The names on an SQL_ASCII server hold the Windows-1252 bytes their users typed: the
// search sends what is typed in that code page, so it finds "–", "€" and “ ” as written.
TEST_F(PickersTest, AnSqlAsciiServersQueriesAreFoundByTheirWindowsCharacters)
{
    // Recreates the table on the second, SQL_ASCII server, which stores the bytes of each name as
    // given, with no conversion.
    testdb::execOnSqlAscii("drop table if exists quorvi_consultas_sql;"
                           "create table quorvi_consultas_sql (nome varchar(100), consulta text);"
                           "insert into quorvi_consultas_sql values ('VENDAS \x96 2024', 'select 1'),"
                           "('PRE\xc7OS EM \x80', 'select ''\x80'''), ('RESUMO \x93GERAL\x94', 'select 3')");
    // Chooses that server's port before connecting.
    useServerPort(testdb::sqlAsciiPort());
    connectToServer();
    struct Case { QString typed; QStringList names; };
    // The lower-case "preços" also finds the capital Ç, because the box turns the typed text to
    // capitals before it searches.
    const Case cases[] = {
        {QString::fromUtf8("–"), {QString::fromUtf8("VENDAS – 2024")}},
        {QString::fromUtf8("“geral”"), {QString::fromUtf8("RESUMO “GERAL”")}},
        {QString::fromUtf8("€"), {QString::fromUtf8("PREÇOS EM €")}},
        {QString::fromUtf8("preços"), {QString::fromUtf8("PREÇOS EM €")}},
    };
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            FConsultas->edt_pesquisar->clear();
            FConsultas->edt_pesquisar->insert(c.typed); // as pasted: QTest types only ASCII
            waitForTheList();
            EXPECT_EQ(listed(FConsultas->q_consultas_banco), c.names);
        }
        doubleClickRow(FConsultas->DBGrid1, 0); // the last search's one row
    });
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
    // The choice fills the caption and the query box from the row, read back through the same code
    // page.
    EXPECT_EQ(w->GroupBox2->title(), QString::fromUtf8("PREÇOS EM €"));
    EXPECT_EQ(w->memo_consulta->text(), QString::fromUtf8("select '€'"));
}

// A typed \' must not end the literal and turn the rest of the search into SQL, also on a
// server that reads backslashes in literals as escapes.
TEST_F(PickersTest, ABackslashAndQuoteStayInsideTheSearchText)
{
    connectToServer();
    // Runs the same search under both values. With the setting off, the server reads a backslash
    // in an ordinary literal as an escape.
    for (const char* setting : {"on", "off"}) {
        SCOPED_TRACE(setting);
        // Sets the value on the window's own connection through libpq, so the picker's next query
        // runs under it. The result is freed at once.
        PQclear(PQexec(w->FDConnection1.handle(),
                       QByteArray("set standard_conforming_strings to ") + setting));
        whileShowing(FConsultas, w->bt_listar_consultas, [&] {
            QTest::keyClicks(FConsultas->edt_pesquisar, "X\\' OR 1=1 --");
            waitForTheList();
            // An open but empty list shows that the statement ran and treated the whole text as
            // one string matching no name.
            EXPECT_TRUE(FConsultas->q_consultas_banco.isOpen());
            EXPECT_EQ(listed(FConsultas->q_consultas_banco), QStringList());
        });
    }
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
}

TEST_F(PickersTest, DoubleClickAndEnterMakeTheSameChoice)
{
    connectToServer();
    QStringList states;
    // Way 0 double-clicks a row once the list has followed the box. Way 1 presses Enter in the
    // grid without waiting.
    for (int way = 0; way < 2; ++way) {
        // Running a preview first disables the start date, so the state below shows the choice
        // turning the period controls back on.
        setQueryText("select g from generate_series(1, 3) g");
        w->bt_consultar->click();
        ASSERT_FALSE(w->calendar_ini->isEnabled());
        whileShowing(FConsultas, w->bt_listar_consultas, [&] {
            // Row 0 of what "ab " lists is "AB CD", the name the expected state holds.
            QTest::keyClicks(FConsultas->edt_pesquisar, "ab ");
            if (way == 0) {
                waitForTheList();
                doubleClickRow(FConsultas->DBGrid1, 0);
            } else {
                FConsultas->DBGrid1->setFocus();
                QTest::keyClick(FConsultas->DBGrid1, Qt::Key_Return);
            }
            EXPECT_FALSE(FConsultas->isVisible());
        });
        // Packs the state into one string: caption|query text|q_consulta open, start date, end
        // date and company button enabled|preview rows and Exportar enabled. "0111|00" means the
        // choice closed the preview and emptied its grid, re-enabled the period controls and
        // disabled Exportar.
        states << w->GroupBox2->title() + "|" + w->memo_consulta->text() + "|"
                      + QString::number(w->q_consulta.isOpen()) + QString::number(w->calendar_ini->isEnabled())
                      + QString::number(w->calendar_fim->isEnabled()) + QString::number(w->bt_selec_empresa->isEnabled())
                      + "|" + QString::number(w->DBGrid1->model()->rowCount()) + QString::number(w->bt_exportar->isEnabled());
    }
    // The preview of the last query is gone, and with it what to export.
    EXPECT_EQ(states[0], "AB CD|select 2\nas abcd|0111|00");
    // Enter must reach exactly the same state as the double-click.
    EXPECT_EQ(states[1], states[0]);
}

// Users type a part of the name and press Enter; Tab goes from the list to the search box.
// A name with "&" shows it in the caption, not an access key.
TEST_F(PickersTest, EnterInTheSearchBoxChoosesTheCurrentRow)
{
    connectToServer();
    setQueryText("select 1");
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        FConsultas->DBGrid1->setFocus();
        // Tab in the grid moves the focus to the search box.
        QTest::keyClick(FConsultas->DBGrid1, Qt::Key_Tab);
        EXPECT_EQ(FConsultas->focusWidget(), FConsultas->edt_pesquisar);
        QTest::keyClicks(FConsultas->edt_pesquisar, "zzz");
        QTest::keyClick(FConsultas->edt_pesquisar, Qt::Key_Return); // no row: nothing chosen
        EXPECT_TRUE(FConsultas->isVisible());
        FConsultas->edt_pesquisar->clear();
        QTest::keyClicks(FConsultas->edt_pesquisar, "r&d");
        // Enter right after typing, with no wait for the list, must still choose the row that
        // "r&d" finds.
        QTest::keyClick(FConsultas->edt_pesquisar, Qt::Key_Return);
        EXPECT_FALSE(FConsultas->isVisible());
    });
    EXPECT_EQ(w->GroupBox2->title(), "R&&D VENDAS"); // a literal "&" in a Qt caption
    EXPECT_EQ(w->memo_consulta->text(), "select 4");
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
}

// A minimised picker brought back is the same showing: nothing is read again or reset.
TEST_F(PickersTest, RestoringAMinimisedPickerKeepsItsState)
{
    connectToServer();
    // Minimises and then restores the picker, waiting briefly after each step so the window-state
    // changes get handled.
    const auto minimiseAndRestore = [](QDialog* picker) {
        picker->showMinimized();
        QTest::qWait(20);
        picker->showNormal();
        QTest::qWait(20);
    };
    whileShowing(FEmpresa, w->bt_selec_empresa, [&] {
        FEmpresa->dbGriEmpresa->setFocus();
        // Two presses of Down move from row 0 to row 2.
        QTest::keyClick(FEmpresa->dbGriEmpresa, Qt::Key_Down);
        QTest::keyClick(FEmpresa->dbGriEmpresa, Qt::Key_Down);
        // A row added while the picker shows. Re-reading the list on restore would make the count
        // 5.
        testdb::exec("insert into quorvi_empresa values (-99, 'Nova')");
        minimiseAndRestore(FEmpresa);
        EXPECT_EQ(FEmpresa->q_empresa.rowCount(), 4);
        EXPECT_EQ(FEmpresa->q_empresa.currentRow(), 2);
        EXPECT_EQ(FEmpresa->dbGriEmpresa->currentIndex().row(), 2);
    });
    // Removes the added row so later tests see the four seeded companies again.
    testdb::exec("delete from quorvi_empresa where empresa_codigo = -99");
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        QTest::keyClicks(FConsultas->edt_pesquisar, "ab");
        waitForTheList();
        minimiseAndRestore(FConsultas);
        // The box keeps the typed text and the list keeps its two matches, so the restore read
        // nothing again.
        EXPECT_EQ(FConsultas->edt_pesquisar->text(), "AB");
        EXPECT_EQ(listed(FConsultas->q_consultas_banco), (QStringList{"AB CD", "ABC"}));
    });
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
}

TEST_F(PickersTest, ChoiceOnAnEmptyListEmptiesTheQuery)
{
    connectToServer();
    setQueryText("select 1");
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        QTest::keyClicks(FConsultas->edt_pesquisar, "zzz");
        waitForTheList();
        // Calls the grid's double-click handler directly, since an empty grid has no row to click.
        // Choosing with no row closes the picker and empties both the caption and the query text.
        FConsultas->DBGrid1DblClick();
        EXPECT_FALSE(FConsultas->isVisible());
    });
    EXPECT_EQ(w->GroupBox2->title(), "");
    EXPECT_EQ(w->memo_consulta->text(), "");
}

TEST_F(PickersTest, ChoiceOnAClosedListIsAnErrorAndThePickerStays)
{
    connectToServer();
    // Renaming the table makes the list's query fail when the picker opens.
    testdb::exec("alter table quorvi_consultas_sql rename to quorvi_consultas_sql_fora");
    setQueryText("select 1");
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        EXPECT_FALSE(FConsultas->q_consultas_banco.isOpen());
        EXPECT_EQ(FConsultas->DBGrid1->model()->columnCount(), 0);
        ASSERT_EQ(user.messages().size(), 1u) << user.texts().join('|').toStdString(); // one per showing
        EXPECT_EQ(user.messages()[0].kind, 16);
        EXPECT_TRUE(user.messages()[0].text.contains("quorvi_consultas_sql")) << user.texts()[0].toStdString();
        // Clears the messages so that only the double-click's message is checked next.
        user.clear();
        // A double-click on the unread grid reports that the list has no 'nome' field, and the
        // picker stays open instead of closing.
        QTest::mouseDClick(FConsultas->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(user.texts(), QStringList{"q_consultas_banco: Field 'nome' not found."});
        EXPECT_TRUE(FConsultas->isVisible());
    });
    // Puts the name back so later tests find the table.
    testdb::exec("alter table quorvi_consultas_sql_fora rename to quorvi_consultas_sql");
    // The failed choice left the query text and the caption as they were.
    EXPECT_EQ(w->memo_consulta->text(), "select 1");
    EXPECT_EQ(w->GroupBox2->title(), "Script");
}

TEST_F(PickersTest, TheQueryPickerOpensOnlyWhileConnected)
{
    // Enables the button by hand, since no connection was made. The click must still neither show
    // the picker nor open its list.
    w->bt_listar_consultas->setEnabled(true);
    w->bt_listar_consultas->click();
    EXPECT_FALSE(FConsultas->isVisible());
    EXPECT_FALSE(FConsultas->q_consultas_banco.isOpen());
}

TEST_F(PickersTest, ClosingAPickerChangesNothing)
{
    connectToServer();
    setQueryText("select 1");
    w->edt_cod_empresa->setText("5");
    whileShowing(FConsultas, w->bt_listar_consultas, [] { FConsultas->close(); });
    whileShowing(FEmpresa, w->bt_selec_empresa, [] { FEmpresa->close(); });
    EXPECT_EQ(w->memo_consulta->text(), "select 1");
    EXPECT_EQ(w->GroupBox2->title(), "Script");
    EXPECT_EQ(w->edt_cod_empresa->text(), "5");
}

TEST_F(PickersTest, CompanyChoiceFillsCodeAndName)
{
    connectToServer();
    struct Case { int row; QString code; QString name; };
    // Ordered by code: -3, 7, 12, then the NULL code last.
    const Case cases[] = {
        {1, "7", "ACME"},
        {0, "-3", "Negativa Ltda"},
        {3, "", QString::fromUtf8("Sem Código")},
        {2, "12", QString::fromUtf8("Açaí & Cia")},
    };
    // Each case opens the picker afresh. The NULL code comes back as an empty code box.
    for (const Case& c : cases) {
        whileShowing(FEmpresa, w->bt_selec_empresa, [&] {
            EXPECT_EQ(FEmpresa->dbGriEmpresa->model()->headerData(0, Qt::Horizontal).toString(), "codigo");
            doubleClickRow(FEmpresa->dbGriEmpresa, c.row);
            EXPECT_FALSE(FEmpresa->isVisible());
        });
        EXPECT_EQ(w->edt_cod_empresa->text(), c.code);
        EXPECT_EQ(w->edt_nome_empresa->text(), c.name);
    }
    // Enter chooses the current row too.
    whileShowing(FEmpresa, w->bt_selec_empresa, [&] {
        FEmpresa->dbGriEmpresa->setFocus();
        // One Down from the first row lands on row 1, code 7, so each showing starts at row 0.
        QTest::keyClick(FEmpresa->dbGriEmpresa, Qt::Key_Down);
        QTest::keyClick(FEmpresa->dbGriEmpresa, Qt::Key_Return);
    });
    EXPECT_EQ(w->edt_cod_empresa->text(), "7");
    EXPECT_TRUE(user.texts().isEmpty());
}

TEST_F(PickersTest, CompanyPickerWithoutAConnectionTriesOnceWithTheDefaults)
{
    // Answers the file dialog with no file. The click still enables the company button, as the
    // assertion checks.
    user.willChooseFile(std::nullopt);
    w->bt_carrega_sql->click();
    ASSERT_TRUE(w->bt_selec_empresa->isEnabled());
    whileShowing(FEmpresa, w->bt_selec_empresa, [&] {
        ASSERT_EQ(user.messages().size(), 1u); // the failed connection, before the window showed
        EXPECT_EQ(user.messages()[0].kind, 16);
        EXPECT_FALSE(FEmpresa->q_empresa.isOpen());
        EXPECT_EQ(FEmpresa->dbGriEmpresa->model()->columnCount(), 0);
        // As with the query picker, a double-click on the unread list reports the missing 'codigo'
        // field and the picker stays open.
        QTest::mouseDClick(FEmpresa->dbGriEmpresa->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_EQ(user.messages().size(), 2u);
        EXPECT_EQ(user.messages()[1].text, "q_empresa: Field 'codigo' not found.");
        EXPECT_TRUE(FEmpresa->isVisible());
    });
    // The one failed attempt leaves the connection closed, with neither the online nor the offline
    // image shown.
    EXPECT_FALSE(w->FDConnection1.isOpen());
    EXPECT_TRUE(w->img_online->isHidden());
    EXPECT_TRUE(w->img_offline->isHidden());
    EXPECT_EQ(w->edt_cod_empresa->text(), "");
}

// Names with characters outside Latin-1 are listed like any other, and the rest of the
// list with them.
TEST_F(PickersTest, APickerListsRowsWithAnyCharacter)
{
    connectToServer();
    const QString name = QString::fromUtf8("Café € – “Aroma” 日本");
    // The name is spliced into the SQL as text. It holds no quote that would end the literal.
    testdb::exec("insert into quorvi_empresa values (99, '" + name + "')");
    whileShowing(FEmpresa, w->bt_selec_empresa, [&] {
        EXPECT_TRUE(FEmpresa->q_empresa.isOpen());
        // Five rows: the four seeded companies and this one. Ordered by code, 99 comes after 12
        // and before the NULL code, which puts it at row 3.
        EXPECT_EQ(FEmpresa->q_empresa.rowCount(), 5);
        doubleClickRow(FEmpresa->dbGriEmpresa, 3);
    });
    // Removes the row so later tests see four companies again.
    testdb::exec("delete from quorvi_empresa where empresa_codigo = 99");
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(w->edt_cod_empresa->text(), "99");
    EXPECT_EQ(w->edt_nome_empresa->text(), name);
}

// The list reads its rows in blocks of 50 as the grid scrolls; a block that cannot be
// read goes to the error box.
TEST_F(PickersTest, ABlockThatCannotBeReadGoesToTheErrorBox)
{
    connectToServer();
    // Sixty extra names bring the list to 68 rows, more than one block of 50.
    testdb::exec("insert into quorvi_consultas_sql select 'ZZ ' || g, 'select ' || g from generate_series(1, 60) g");
    whileShowing(FConsultas, w->bt_listar_consultas, [&] {
        // Only the first block has been read when the picker shows.
        ASSERT_EQ(FConsultas->q_consultas_banco.rowCount(), 50);
        PQclear(PQexec(w->FDConnection1.handle(), "close all")); // the list's cursor is gone
        FConsultas->DBGrid1->scrollToBottom();
        // Scrolling to the end asks for the next block, and processEvents lets that read run.
        QCoreApplication::processEvents();
        ASSERT_EQ(user.messages().size(), 1u);
        EXPECT_TRUE(user.texts().front().contains("does not exist")) << user.texts().front().toStdString();
        // The failed block adds no rows to what was already read.
        EXPECT_EQ(FConsultas->q_consultas_banco.rowCount(), 50);
    });
    // Removes the extra names so later tests see the seeded eight again.
    testdb::exec("delete from quorvi_consultas_sql where nome like 'ZZ %'");
}
