/*
 * Tests the Consultar button of the main window w. It covers how the button fills :data_inicial,
 * :data_final and :empresa from the date pickers and the company code, when it stops with a
 * message, and what the preview grid and Exportar show afterwards. Every test starts connected,
 * with start date 1 March 2024 and end date 31 March 2024, which the filled text writes as
 * 01/03/2024 and 31/03/2024 without the times. A run that opens q_consulta enables Exportar and
 * turns periodEnabled false. A stopped click leaves the text, the previous preview and those
 * controls as they were.
 */
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace planivo;

namespace {

class PreviewTest : public WindowTest {
protected:
    // The fixed dates carry times of day, so the filled text shows that the time is dropped.
    void SetUp() override
    {
        WindowTest::SetUp();
        connectToServer();
        w->calendar_ini->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 30)));
        w->calendar_fim->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(8, 0)));
    }

    // The cases expect this to be false after each run and true otherwise.
    bool periodEnabled() const
    {
        return w->calendar_ini->isEnabled() && w->calendar_fim->isEnabled() && w->bt_selec_empresa->isEnabled();
    }
};

// Which date picker a case empties before the click.
enum class Cleared { None, Start, End };

} // namespace

TEST_F(PreviewTest, PlaceholdersAreFilledByStage)
{
    struct Case {
        const char* name;
        QString query;
        QString empresa;
        Cleared cleared;
        QString textAfter;   // the query box after the click: filled in only when it ran
        QStringList messages;
        bool ran;            // q_consulta opened and Exportar enabled
    };
    const QString sel = "select ':data_inicial' as ini, ':data_final' as fim";
    // A parameter left in the text, as the error box shows it.
    const auto unknownType = [](const QString& reference) {
        return QString::fromUtf8("O tipo de dado do parâmetro %1 é desconhecido: a consulta só recebe :data_inicial, "
                                 ":data_final e :empresa. Troque %1 por um valor ou, se faz parte de um texto, ponha-o "
                                 "entre aspas.")
            .arg(reference);
    };
    // Which placeholders get filled depends on what else the text holds. :data_final alone is left
    // in place and rejected, but beside :empresa it is filled. Once a lower-case :data_inicial is
    // present, either date in any letter case is filled, yet an upper-case start date alone is
    // not.
    const Case cases[] = {
        {"no placeholder", "select 1 as n", "", Cleared::None, "select 1 as n", {}, true},
        {"end date only runs with it", "select 1 as n where now() > :data_final", "", Cleared::None,
         "select 1 as n where now() > :data_final", {unknownType(":data_final")}, false},
        {"both dates", sel, "", Cleared::None, "select '01/03/2024' as ini, '31/03/2024' as fim", {}, true},
        {"dates in any letter case once noticed", "select ':data_inicial' as a, ':DATA_INICIAL' as b, ':Data_Final' as c",
         "", Cleared::None, "select '01/03/2024' as a, '01/03/2024' as b, '31/03/2024' as c", {}, true},
        {"start date cleared", sel, "", Cleared::Start, sel, {"As Datas Inicial e Final devem ser informadas !"}, false},
        {"end date cleared", sel, "", Cleared::End, sel, {"As Datas Inicial e Final devem ser informadas !"}, false},
        {"dates and company", sel + ", :empresa as emp", "7", Cleared::None,
         "select '01/03/2024' as ini, '31/03/2024' as fim, 7 as emp", {}, true},
        {"dates, company missing", sel + ", :empresa as emp", "", Cleared::None, sel + ", :empresa as emp",
         {"A Empresa deve ser informada !"}, false},
        {"company with a capital E is not filled", "select ':data_inicial' as ini, :Empresa as emp", "7", Cleared::None,
         "select ':data_inicial' as ini, :Empresa as emp", {unknownType(":Empresa")}, false},
        {"end date and company", "select ':data_final' as fim, :empresa as emp", "-3", Cleared::None,
         "select '31/03/2024' as fim, -3 as emp", {}, true},
        {"end date and empty company runs it anyway", "select ':data_final' as fim, 0:empresa as emp", "",
         Cleared::None, "select '31/03/2024' as fim, 0 as emp", {}, true},
        {"end date cleared, company", "select ':data_final' as fim, :empresa as emp", "7", Cleared::End,
         "select ':data_final' as fim, :empresa as emp", {"'' is not a valid date."}, false},
        {"company only", "select :empresa as emp", "7", Cleared::None, "select 7 as emp", {}, true},
        {"company only, missing", "select :empresa as emp", "", Cleared::None, "select :empresa as emp",
         {"A Empresa deve ser informada !"}, false},
        {"upper-case start date alone is not noticed", "select ':x' as a where now() > :DATA_INICIAL", "",
         Cleared::None, "select ':x' as a where now() > :DATA_INICIAL",
         {unknownType(":DATA_INICIAL")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown followed by SetUp gives each case a fresh window, connection and dates. gtest
        // runs the final TearDown itself.
        TearDown();
        SetUp();
        // With only the end date in the text, an empty code is put in as nothing, so "0:empresa"
        // becomes "0" and the query runs.
        w->edt_cod_empresa->setText(c.empresa);
        // A cleared date stops the click with the dates message. When the text holds only the end
        // date and :empresa, it stops with "'' is not a valid date." instead.
        if (c.cleared == Cleared::Start)
            w->calendar_ini->clear();
        if (c.cleared == Cleared::End)
            w->calendar_fim->clear();
        setQueryText(c.query);

        w->bt_consultar->click();

        EXPECT_EQ(w->memo_consulta->text(), c.textAfter);
        EXPECT_EQ(user.texts(), c.messages);
        EXPECT_EQ(w->q_consulta.isOpen(), c.ran);
        EXPECT_EQ(w->bt_exportar->isEnabled(), c.ran);
        EXPECT_EQ(periodEnabled(), !c.ran);
    }
}

TEST_F(PreviewTest, DatesFollowTheShortDateFormatAndTheGridShowsTheRows)
{
    // to_date parses with DD/MM/YYYY, so the filled text must be in day/month/year order for the
    // grid to show the same dates back.
    setQueryText("select to_date(':data_inicial', 'DD/MM/YYYY') as ini, to_date(':data_final', 'DD/MM/YYYY') as fim");
    w->bt_consultar->click();
    ASSERT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
    const QAbstractItemModel* grid = w->DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "ini");
    EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), "01/03/2024");
    EXPECT_EQ(grid->data(grid->index(0, 1)).toString(), "31/03/2024");
}

TEST_F(PreviewTest, EmptyQueryTextIsReportedAndDisablesExportar)
{
    setQueryText("select 1");
    w->bt_consultar->click();
    // A first run enables Exportar, so the empty text can be seen to disable it.
    ASSERT_TRUE(w->bt_exportar->isEnabled());
    // Spaces, line breaks and tabs count as empty.
    setQueryText(" \r\n\t ");
    w->bt_consultar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, "A consulta precisa ser informada ou um script precisa ser carregado !");
    EXPECT_EQ(user.messages()[0].title, "Aviso");
    EXPECT_EQ(user.messages()[0].kind, 48);
    EXPECT_FALSE(w->bt_exportar->isEnabled());
    EXPECT_FALSE(periodEnabled()); // the first run disabled them; the empty text changes nothing
}

TEST_F(PreviewTest, SecondClickRunsTheFilledInText)
{
    setQueryText("select ':data_inicial' as ini");
    // The first click writes '01/03/2024' into the query box in place of the placeholder.
    w->bt_consultar->click();
    w->calendar_ini->setDateTime(QDateTime(QDate(2030, 1, 1), QTime()));
    // The box no longer holds a placeholder, so the new date has no effect and the second click
    // runs the filled-in text.
    w->bt_consultar->click();
    EXPECT_TRUE(user.texts().isEmpty());
    EXPECT_EQ(w->memo_consulta->text(), "select '01/03/2024' as ini");
    EXPECT_EQ(w->q_consulta.valueText(0), "01/03/2024");
}

// A click that stops, at a check or at the open, changes nothing: the text box keeps its
// placeholders, the previous preview stays, and the next click fills in what the
// pickers show by then.
TEST_F(PreviewTest, AStoppedClickChangesNothing)
{
    setQueryText("select g from generate_series(1, 3) g");
    w->bt_consultar->click();
    ASSERT_EQ(w->DBGrid1->model()->rowCount(), 3);

    setQueryText("select g from nao_existe g");
    w->bt_consultar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_TRUE(user.messages()[0].text.contains("nao_existe"));
    // An open that fails keeps the previous q_consulta: the same SQL, the same three rows, and
    // Exportar still enabled.
    EXPECT_TRUE(w->q_consulta.isOpen());
    EXPECT_EQ(w->q_consulta.sql(), "select g from generate_series(1, 3) g");
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 3);
    EXPECT_TRUE(w->bt_exportar->isEnabled());

    // Dates filled in, then no company: the box keeps the placeholders.
    user.clear();
    const QString query = "select ':data_inicial' as ini, ':data_final' as fim, :empresa as emp";
    setQueryText(query);
    // Recorded before the click, to show that a stopped click leaves the period controls as they
    // were.
    const bool period = periodEnabled();
    w->bt_consultar->click();
    EXPECT_EQ(user.texts(), QStringList{"A Empresa deve ser informada !"});
    EXPECT_EQ(w->memo_consulta->text(), query);
    EXPECT_EQ(periodEnabled(), period);

    // The next click takes the dates the pickers show now.
    w->calendar_ini->setDateTime(QDateTime(QDate(2025, 2, 1), QTime()));
    // With a code set, the click runs: the start date is the new one and the end date is still
    // 31/03/2024.
    w->edt_cod_empresa->setText("9");
    w->bt_consultar->click();
    // user was not cleared, so the single message is the earlier one and this click added none.
    EXPECT_EQ(user.texts(), QStringList{"A Empresa deve ser informada !"});
    EXPECT_EQ(w->memo_consulta->text(), "select '01/02/2025' as ini, '31/03/2024' as fim, 9 as emp");
    EXPECT_EQ(w->q_consulta.valueText(0), "01/02/2025");
}

TEST_F(PreviewTest, TheGridShowsFiftyRowsMoreAsTheUserScrolls)
{
    setQueryText("select g from generate_series(1, 120) g");
    // The window is shown at a set size so the grid has a viewport to scroll.
    w->resize(1000, 651);
    w->show();
    w->bt_consultar->click();
    // q_consulta holds all 120 rows, while the grid's model shows only the first 50.
    EXPECT_EQ(w->q_consulta.rowCount(), 120);
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 50);
    w->DBGrid1->scrollToBottom();
    QCoreApplication::processEvents();
    // Scrolling to the end adds one block of 50, and row 99 holds g = 100.
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 100);
    EXPECT_EQ(w->DBGrid1->model()->data(w->DBGrid1->model()->index(99, 0)).toString(), "100");
}

// Whatever the text does, one click runs it on the server once, and what the grid shows
// is what was run.
TEST_F(PreviewTest, OneClickRunsTheTextOnce)
{
    // serial numbers the rows, and 'a' and 'b' take 1 and 2. The insert case's returned 3
    // therefore shows that the insert ran once.
    testdb::exec("drop table if exists preview_once; create table preview_once (n serial, v text);"
                 "insert into preview_once (v) values ('a'), ('b')");
    struct Case { const char* name; QString query; QString after; QString shown; };
    // The cases run in order on the same table, each starting from what the previous one left.
    const Case cases[] = {
        {"insert returning", "insert into preview_once (v) values ('c') returning n", "a b c", "3"},
        {"delete through a CTE", "with d as (delete from preview_once where v = 'a' returning v) select v from d",
         "b c", "a"},
        {"select for update", "select v from preview_once where v = 'b' for update", "b c", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.clear();
        setQueryText(c.query);
        w->bt_consultar->click();
        EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
        // A second run of the text would show in the check below, for example as "a b c c" for the
        // insert.
        EXPECT_EQ(w->q_consulta.rowCount(), 1);
        EXPECT_EQ(w->DBGrid1->model()->data(w->DBGrid1->model()->index(0, 0)).toString(), c.shown);
        // A separate result set on the same connection reads back every value, sorted and joined
        // with spaces.
        ResultSet check("check", w->FDConnection1, ResultSet::FetchMode::AllRows);
        check.addSql("select string_agg(v, ' ' order by v) from preview_once");
        check.open();
        EXPECT_EQ(check.valueText(0), c.after);
    }
}
