// Database calls wait for the server with the event loop running: the windows repaint and
// take no clicks; Esc cancels, and the close box closes once the call is over.
#include "app/QueryMemo.h"
#include "pickers/UEmpresas.h"
#include "support/DatabaseWaitFixture.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QWindow>
#include <libpq-fe.h>

using namespace planivo;

namespace {

// Another session holds a table locked, so that a query on it waits for as long as the
// test wants.
class TableLock {
public:
    explicit TableLock(const char* table)
    {
        m_conn = testdb::openSession();
        PQclear(PQexec(m_conn, "begin"));
        PGresult* locked = PQexec(m_conn, QByteArray("lock table ") + table + " in access exclusive mode");
        EXPECT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(m_conn);
        PQclear(locked);
    }
    ~TableLock() { PQfinish(m_conn); }

private:
    PGconn* m_conn;
};

} // namespace

TEST_F(DatabaseWaitTest, EscCancelsAPreviewAndTheWindowStaysUsable)
{
    connectToServer();
    preview("select 'antes' as valor");
    ASSERT_EQ(gridFirstValue(), "antes");
    ASSERT_TRUE(w->bt_exportar->isEnabled());

    pressEscAfter(300);
    const qint64 took = preview("select pg_sleep(30)");
    EXPECT_LT(took, 2000);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, cancelled);
    EXPECT_EQ(user.messages()[0].kind, 16);
    // As any failed open: the previous preview stays, and Exportar keeps its state.
    EXPECT_EQ(gridFirstValue(), "antes");
    EXPECT_TRUE(w->q_consulta.isOpen());
    EXPECT_TRUE(w->bt_exportar->isEnabled());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "the pointer comes back after a pause";
    QTest::qWait(100);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    user.clear();
    preview("select 'depois' as valor");
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(gridFirstValue(), "depois");
    EXPECT_TRUE(w->FDConnection1.isOpen());
}

TEST_F(DatabaseWaitTest, TimersAndRepaintsGoOnDuringALongQuery)
{
    connectToServer();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    int ticks = 0;
    bool pointerShown = true;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++ticks;
        pointerShown = pointerShown && QGuiApplication::overrideCursor() != nullptr;
    });
    clock.start();
    ticker.start(20);
    const qint64 took = preview("select pg_sleep(3)");
    ticker.stop();

    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_GE(took, 3000);
    EXPECT_GT(ticks, 100);
    EXPECT_LT(longestGap, 100);
    EXPECT_TRUE(pointerShown);
}

// Keys typed meanwhile are not lost: far_server_test.
TEST_F(DatabaseWaitTest, ClicksDuringAWaitReachNothing)
{
    connectToServer();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    int previews = 0;
    QObject::connect(w->bt_consultar, &QPushButton::clicked, [&] { ++previews; });
    QTimer::singleShot(300, [this] {
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        QTest::mouseClick(w->bt_carrega_sql, Qt::LeftButton);
    });
    preview("select pg_sleep(1), 'feito' as valor");

    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(previews, 1) << "only the click that started the wait";
    EXPECT_EQ(user.dialogsShown(), 0) << "Carregar Script... did not open its dialog";
    EXPECT_EQ(w->memo_consulta->text(), "select pg_sleep(1), 'feito' as valor");
    EXPECT_EQ(w->DBGrid1->model()->index(0, 1).data().toString(), "feito");

    // After the wait the window takes input again.
    setQueryText("select 1");
    QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
    EXPECT_EQ(previews, 2);
}

TEST_F(DatabaseWaitTest, TheCloseQuestionDuringAWait)
{
    connectToServer();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const auto closeBoxAfter = [this](int ms) { QTimer::singleShot(ms, [this] { w->windowHandle()->close(); }); };

    // No: the query goes on to its end.
    user.willAnswer(kButtonNo);
    closeBoxAfter(200);
    preview("select pg_sleep(0.6), 'fim' as valor");
    EXPECT_EQ(user.texts(), QStringList{"Deseja realmente fechar o aplicativo ?"});
    EXPECT_EQ(w->DBGrid1->model()->index(0, 1).data().toString(), "fim");
    EXPECT_TRUE(w->isVisible());

    // Yes: the query is cancelled, nothing more is said, and the window closes once the
    // handler has ended, not under it.
    user.clear();
    user.willAnswer(kButtonYes);
    closeBoxAfter(200);
    bool visibleWhenTheHandlerEnded = false;
    QObject::connect(w->bt_consultar, &QPushButton::clicked, w, [&] { visibleWhenTheHandlerEnded = w->isVisible(); });
    const qint64 took = preview("select pg_sleep(30)");
    EXPECT_LT(took, 2000);
    EXPECT_TRUE(visibleWhenTheHandlerEnded);
    EXPECT_EQ(user.texts(), QStringList{"Deseja realmente fechar o aplicativo ?"});
    QTest::qWait(50);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(user.texts(), QStringList{"Deseja realmente fechar o aplicativo ?"});
}

TEST_F(DatabaseWaitTest, ThePickersListCanBeCancelledOrClosed)
{
    testdb::exec("create table if not exists quorvi_empresa (empresa_codigo integer, empresa_fantasia varchar(60))");
    connectToServer();
    TableLock lock("quorvi_empresa");

    // Esc: the error box, then the picker opens with the list closed.
    bool listClosedWhenShown = false;
    QTimer::singleShot(300, [this] { QTest::keyClick(FEmpresa, Qt::Key_Escape); });
    QTimer::singleShot(600, [&] {
        listClosedWhenShown = FEmpresa->isVisible() && !FEmpresa->q_empresa.isOpen();
        FEmpresa->reject();
    });
    QElapsedTimer clock;
    clock.start();
    w->bt_selec_empresa->click();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(user.texts(), QStringList{cancelled});
    EXPECT_TRUE(listClosedWhenShown);

    // The close box: the query is cancelled and the picker closes, with nothing to report.
    user.clear();
    QTimer::singleShot(300, [] { FEmpresa->close(); });
    QTimer failsafe;
    QObject::connect(&failsafe, &QTimer::timeout, [] { FEmpresa->reject(); });
    failsafe.start(3000);
    clock.restart();
    w->bt_selec_empresa->click();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(FEmpresa->isVisible());
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
}
