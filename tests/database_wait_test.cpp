// Database calls wait for the server with the event loop running: the windows repaint,
// take no input but Esc (which cancels) and the close box, and a silent server gives up
// a connection attempt after the login time-out.
#include "app/DataGrid.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "data/ServerWait.h"
#include "pickers/UEmpresas.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <libpq-fe.h>

using namespace planivo;

namespace {

const QString cancelled = QString::fromUtf8("Operação cancelada pelo usuário.");

class DatabaseWaitTest : public WindowTest {
protected:
    // Presses Esc on the main window after `ms`, as the user would during a wait.
    void pressEscAfter(int ms, QWidget* window = nullptr)
    {
        QTimer::singleShot(ms, [this, window] { QTest::keyClick(window ? window : w, Qt::Key_Escape); });
    }

    // Runs "Visualizar" on a text and answers how long the click took, in ms.
    qint64 preview(const QString& sql)
    {
        setQueryText(sql);
        QElapsedTimer clock;
        clock.start();
        w->bt_consultar->click();
        return clock.elapsed();
    }

    QString gridFirstValue() const
    {
        const QAbstractItemModel* model = w->DBGrid1->model();
        return model->rowCount() > 0 ? model->index(0, 0).data().toString() : QString();
    }

    // Points the windows at another port (a fresh set, as at program start).
    void useServerPort(int port)
    {
        destroyWindows();
        createWindows(port);
        w = FPrinc;
    }
};

// A local port that accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() { EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost)); }
    int port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// Stands between the program and the test server; once told to, it passes nothing on
// any more, as a server (or a network) that has gone silent.
class SilencingProxy {
public:
    SilencingProxy()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                auto* upstream = new QTcpSocket(client);
                upstream->connectToHost(QHostAddress::LocalHost, quint16(testdb::port()));
                const auto pass = [this](QTcpSocket* from, QTcpSocket* to) {
                    if (!m_silent)
                        to->write(from->readAll());
                };
                QObject::connect(client, &QTcpSocket::readyRead, client, [=] { pass(client, upstream); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] { pass(upstream, client); });
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    void setSilent(bool silent) { m_silent = silent; }

private:
    QTcpServer m_server;
    bool m_silent = false;
};

// Another session holds a table locked, so that a query on it waits for as long as the
// test wants.
class TableLock {
public:
    explicit TableLock(const char* table)
    {
        const QByteArray conninfo = "host=127.0.0.1 dbname=WEEKMF_FOGIX user=postgres password=kredoN@4Vumtix port="
            + QByteArray::number(testdb::port());
        m_conn = PQconnectdb(conninfo.constData());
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
    // As any failure of the first open: the grid keeps the previous preview, Exportar its state.
    EXPECT_EQ(gridFirstValue(), "antes");
    EXPECT_FALSE(w->q_consulta.isOpen());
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

TEST_F(DatabaseWaitTest, ClicksAndKeysDuringAWaitReachNothing)
{
    connectToServer();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    int previews = 0;
    QObject::connect(w->bt_consultar, &QPushButton::clicked, [&] { ++previews; });
    QTimer::singleShot(300, [this] {
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        QTest::mouseClick(w->bt_carrega_sql, Qt::LeftButton);
        QTest::keyClicks(w->memo_consulta, "xyz");
        QTest::keyClick(w->bt_consultar, Qt::Key_Space);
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

TEST_F(DatabaseWaitTest, ASilentServerFailsAfterTheLoginTimeOutOrAtEsc)
{
    EXPECT_EQ(w->FDConnection1.parameter("LoginTimeout"), QString("15"));
    SilentServer silent;
    useServerPort(silent.port());
    const QString lead = QString::fromUtf8("Sem conexão com o servidor \r\n\r\n");
    const auto attempt = [this] {
        user.clear();
        w->edt_ip->setText("127.0.0.1");
        QElapsedTimer clock;
        clock.start();
        w->bt_conectar->click();
        return clock.elapsed();
    };

    w->FDConnection1.setLoginTimeout(1);
    const qint64 timedOut = attempt();
    EXPECT_GE(timedOut, 1000);
    EXPECT_LT(timedOut, 3000);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, lead + QString("connection to server at \"127.0.0.1\", port %1 failed: "
                                                      "timeout expired\n").arg(silent.port()));
    EXPECT_EQ(w->Lon->text(), QString::fromUtf8("Sem Conexão"));
    EXPECT_TRUE(w->bt_conectar->isEnabled());

    w->FDConnection1.setLoginTimeout(15);
    pressEscAfter(200);
    const qint64 abandoned = attempt();
    EXPECT_LT(abandoned, 2000);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, lead + cancelled);
    EXPECT_FALSE(w->FDConnection1.isOpen());
    EXPECT_TRUE(w->bt_conectar->isEnabled());
}

TEST_F(DatabaseWaitTest, AServerThatStopsAnsweringIsGivenUpAfterEsc)
{
    SilencingProxy proxy;
    useServerPort(proxy.port());
    connectToServer();
    struct Case { int escapes; qint64 atLeastMs; qint64 underMs; };
    // One Esc waits a grace time for the server to let go of the statement; a second
    // one gives up at once.
    for (const Case& c : {Case{1, 2000, 4000}, Case{2, 0, 1500}}) {
        SCOPED_TRACE(c.escapes);
        proxy.setSilent(true);
        for (int i = 0; i < c.escapes; ++i)
            pressEscAfter(300 + 300 * i);
        const qint64 took = preview("select pg_sleep(5)");
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.underMs);
        EXPECT_EQ(user.texts(), QStringList{cancelled});
        EXPECT_FALSE(w->FDConnection1.isOpen()) << "a connection in an unknown state is closed";

        // The next open connects again.
        proxy.setSilent(false);
        user.clear();
        preview("select 'de novo' as valor");
        EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
        EXPECT_EQ(gridFirstValue(), "de novo");
        user.clear();
    }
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
