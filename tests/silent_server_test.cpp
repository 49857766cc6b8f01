// A server that does not answer holds the user no longer than the login time-out, or than
// an Esc and the grace time the server gets to let go of a statement.
#include "foundation/Busy.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"
#include "support/DatabaseWaitFixture.h"
#include "support/QtPrint.h"
#include "support/Relay.h"
#include "support/TestDatabase.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>

using namespace planivo;

namespace {

// A local port that accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() { EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost)); }
    int port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace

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
    EXPECT_EQ(user.messages()[0].text,
              lead + QString::fromUtf8("connection to server at \"127.0.0.1\", port %1 failed: o servidor não respondeu "
                                       "em 1 s: verifique o endereço, a rede e se o servidor está ligado\n")
                         .arg(silent.port()));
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
    Relay proxy;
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
        // A connection in an unknown state is closed, as a broken one: the user connects again.
        EXPECT_FALSE(w->FDConnection1.isOpen());
        EXPECT_EQ(w->Lon->text(), QString::fromUtf8("Sem Conexão"));
        EXPECT_TRUE(w->bt_conectar->isEnabled());

        proxy.setSilent(false);
        user.clear();
        connectToServer();
        preview("select 'de novo' as valor");
        EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
        EXPECT_EQ(gridFirstValue(), "de novo");
        user.clear();
    }
}

// Closing the program while the server is silent: the windows go, as at the program's end,
// and with them the pickers' open cursors and the connection, without waiting for an
// answer that does not come.
TEST_F(DatabaseWaitTest, ClosingWithASilentServerEndsAtOnce)
{
    testdb::exec("create table if not exists quorvi_consultas_sql (nome varchar(100), consulta text);"
                 "create table if not exists quorvi_empresa (empresa_codigo integer, empresa_fantasia varchar(60))");
    Relay proxy;
    useServerPort(proxy.port());
    connectToServer();
    whileShowing(FConsultas, w->bt_listar_consultas, [] {});
    whileShowing(FEmpresa, w->bt_selec_empresa, [] {});
    ASSERT_TRUE(FConsultas->q_consultas_banco.isOpen());
    ASSERT_TRUE(FEmpresa->q_empresa.isOpen());
    ASSERT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();

    proxy.setSilent(true);
    w->show();
    w->close(); // Yes
    ASSERT_FALSE(w->isVisible());
    // A wait for the server would only end at the user's cancel, which nobody can give now.
    QTimer nobody;
    QObject::connect(&nobody, &QTimer::timeout, [] {
        cancelDatabaseCall();
        cancelDatabaseCall();
    });
    nobody.start(1000);
    QElapsedTimer clock;
    clock.start();
    destroyWindows();
    EXPECT_LT(clock.elapsed(), 500);
    w = nullptr;
}

// The list of an earlier showing is let go of first, on the server: an Esc while the server
// is silent there ends the showing with the cancel, and nothing is tried after it (no new
// connection that would hold the user until its time-out).
TEST_F(DatabaseWaitTest, EscWhileAPickerLetsGoOfItsLastListEndsTheShowing)
{
    testdb::exec("create table if not exists quorvi_consultas_sql (nome varchar(100), consulta text)");
    Relay proxy;
    useServerPort(proxy.port());
    connectToServer();
    whileShowing(FConsultas, w->bt_listar_consultas, [] {});
    ASSERT_TRUE(FConsultas->q_consultas_banco.isOpen());
    ASSERT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();

    proxy.setSilent(true);
    const int connections = proxy.connectionsAccepted();
    pressEscAfter(300);
    QElapsedTimer clock;
    clock.start();
    whileShowing(FConsultas, w->bt_listar_consultas, [] {});
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(user.texts(), QStringList{cancelled});
    EXPECT_FALSE(FConsultas->q_consultas_banco.isOpen());
    // The cancel request's own connection, and no other.
    EXPECT_LE(proxy.connectionsAccepted(), connections + 1);
}
