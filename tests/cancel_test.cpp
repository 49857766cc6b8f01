// A cancel stops a statement only when the server has not finished it, and never reaches
// the next one, also when the server is far away or the cancel request is slow.
#include "support/DatabaseWaitFixture.h"
#include "support/QtPrint.h"
#include "support/Relay.h"
#include "support/TestDatabase.h"

#include <libpq-fe.h>

using namespace planivo;

// Esc while the answer is on its way, the server done: the insert is committed and shown.
TEST_F(DatabaseWaitTest, EscAfterTheServerAnsweredKeepsTheResult)
{
    testdb::exec("drop table if exists cancel_test_gravados; create table cancel_test_gravados (n integer)");
    Relay farAway;
    farAway.setReplyDelay(300);
    useServerPort(farAway.port());
    connectToServer();
    // Esc as soon as another session sees the row: the server has committed and answered.
    PGconn* observer = testdb::openSession();
    bool escPressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PGresult* count = PQexec(observer, "select count(*) from cancel_test_gravados");
        const bool committed = qstrcmp(PQgetvalue(count, 0, 0), "1") == 0;
        PQclear(count);
        if (committed) {
            watch.stop();
            QTest::keyClick(w, Qt::Key_Escape);
            escPressed = true;
        }
    });
    watch.start(5);
    preview("insert into cancel_test_gravados values (7) returning n, 'gravado' as estado");
    watch.stop();
    PQfinish(observer);

    ASSERT_TRUE(escPressed);
    EXPECT_EQ(farAway.connectionsAccepted(), 2) << "the cancel request went out";
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(gridFirstValue(), "7");
    EXPECT_EQ(w->q_consulta.valueText(1), "gravado");
    EXPECT_TRUE(w->bt_exportar->isEnabled());
    EXPECT_TRUE(w->FDConnection1.isOpen());
}

// The cancel request comes late on a slow connection of its own. A statement that ends
// before it arrives stands; one that it stops is reported as cancelled; and the next
// statement, a long one, runs to its end either way.
TEST_F(DatabaseWaitTest, ASlowCancelNeverStopsTheNextStatement)
{
    Relay relay;
    useServerPort(relay.port());
    connectToServer();
    relay.setNewConnectionsRequestDelay(500);
    struct Case { int escAtMs; const char* seconds; bool stopped; };
    const Case cases[] = {{100, "0.45", false}, {200, "0.45", false}, {300, "0.45", false}, {100, "5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escAtMs);
        SCOPED_TRACE(c.seconds);
        user.clear();
        pressEscAfter(c.escAtMs);
        preview(QString("select 'primeira' as valor, pg_sleep(%1)").arg(c.seconds));
        if (c.stopped) {
            EXPECT_EQ(user.texts(), QStringList{cancelled});
        } else {
            EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
            EXPECT_EQ(gridFirstValue(), "primeira");
        }
        user.clear();
        preview("select 'segunda' as valor, pg_sleep(0.5)");
        EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
        EXPECT_EQ(gridFirstValue(), "segunda");
    }
    EXPECT_EQ(relay.connectionsAccepted(), 1 + int(std::size(cases))) << "one cancel request each";
}
