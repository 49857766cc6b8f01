// A server far away (a relay that holds every reply 60 ms): what the user types during the
// waits all lands, in order, and a long wait says so.
#include "app/QueryMemo.h"
#include "app/WaitNotice.h"
#include "foundation/Busy.h"
#include "pickers/UConsultas.h"
#include "support/DatabaseWaitFixture.h"
#include "support/QtPrint.h"
#include "support/Relay.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QWindow>
#include <libpq-fe.h>

using namespace planivo;

namespace {

class FarServerTest : public DatabaseWaitTest {
protected:
    static void SetUpTestSuite()
    {
        // Names that share their beginnings: a letter lost, or an Enter that takes the first
        // row of a list for fewer letters, chooses another query.
        testdb::exec(R"(
            drop table if exists quorvi_consultas_sql;
            create table quorvi_consultas_sql (nome varchar(100), consulta text);
            insert into quorvi_consultas_sql values
              ('ACC EMPRES ANTIGA', 'select 6'),
              ('ACC EMPRESA', 'select 1'),
              ('ACC PERIOD ANTIGO', 'select 7'),
              ('ACC PERIODO', 'select 2'),
              ('ACC PERIODO EMPRESA', 'select 3'),
              ('ACCEMPRESA ANTIGA', 'select 4'),
              ('AREA', 'select 5');
        )");
    }

    void SetUp() override
    {
        DatabaseWaitTest::SetUp();
        m_relay.setReplyDelay(60);
        useServerPort(m_relay.port());
        connectToServer();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // The connecting is over for the user too: the pointer is back.
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
    }

    // Types into the window in front, a key every `intervalMs`, through the window as the
    // user's keys come ("\r" is Enter, "\t" Tab), from the event loop: the typing goes on
    // during the program's waits for the server.
    class Typist {
    public:
        Typist(int intervalMs, QString keys) : m_keys(std::move(keys))
        {
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, [this] { typeNext(); });
            m_timer.start(intervalMs);
        }
        bool done() const { return m_next == m_keys.size(); }

    private:
        void typeNext()
        {
            if (done()) {
                m_timer.stop();
                return;
            }
            QWindow* window = QApplication::activeWindow()->windowHandle();
            const QChar key = m_keys[m_next++];
            if (key == u'\r')
                QTest::keyClick(window, Qt::Key_Return);
            else if (key == u'\t')
                QTest::keyClick(window, Qt::Key_Tab);
            else
                QTest::keyClick(window, key.toLatin1());
        }

        QString m_keys;
        qsizetype m_next = 0;
        QTimer m_timer;
    };

    // Types and returns once the last key is typed.
    static void typeAt(int intervalMs, const QString& keys)
    {
        const Typist typist(intervalMs, keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return typist.done(); }, 20000));
    }

    // Runs `inside` while the saved-query picker shows, once it has listed its rows and
    // taken the keyboard.
    void whileTheQueryPickerShows(const std::function<void()>& inside)
    {
        whileShowing(FConsultas, w->bt_listar_consultas, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(FConsultas));
            inside();
        });
    }

    static QStringList listed()
    {
        QStringList names;
        for (int r = 0; r < FConsultas->q_consultas_banco.rowCount(); ++r)
            names << FConsultas->q_consultas_banco.valueTextAt(r, 0);
        return names;
    }

    Relay m_relay;
};

} // namespace

// Every letter lands in the search box, whatever the searches under way; once the typing
// stops the list is the one for the whole text, and Enter, also right after the last letter,
// takes a row of that list.
TEST_F(FarServerTest, LettersTypedDuringSearchesAllLandAndEnterTakesTheWholeText)
{
    struct Case { int intervalMs; QString typed; QStringList list; QString chosen; };
    const Case cases[] = {
        {60, "acc periodo empresa", {"ACC PERIODO EMPRESA"}, "select 3"},
        {40, "acc periodo", {"ACC PERIODO", "ACC PERIODO EMPRESA"}, "select 2"},
        {20, "acc empresa", {"ACC EMPRESA"}, "select 1"},
        {20, "acc empresa\r", {}, "select 1"},
        {60, "acc periodo\r", {}, "select 2"},
        // Slower than the search's pause: every letter comes while a search is under way.
        {200, "acc empresa\r", {}, "select 1"},
    };
    int changesDuringSearches = 0;
    QObject::connect(FConsultas->edt_pesquisar, &QLineEdit::textChanged, [&] {
        changesDuringSearches += databaseCallInProgress();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 ms: %2").arg(c.intervalMs).arg(c.typed).toStdString());
        setQueryText("select 0");
        changesDuringSearches = 0;
        whileTheQueryPickerShows([&] {
            typeAt(c.intervalMs, c.typed);
            if (!FConsultas->isVisible())
                return; // chosen by the Enter typed
            EXPECT_EQ(FConsultas->edt_pesquisar->text(), c.typed.toUpper());
            ASSERT_TRUE(QTest::qWaitFor([] { return FConsultas->listIsCurrent(); }));
            EXPECT_EQ(listed(), c.list);
            typeAt(c.intervalMs, "\r");
        });
        EXPECT_EQ(w->memo_consulta->text(), c.chosen);
        EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
        EXPECT_TRUE(w->FDConnection1.isOpen());
        if (c.intervalMs > FConsultas->kSearchPauseMs) {
            EXPECT_GT(changesDuringSearches, 5) << "the box took no letter during a search";
        }
    }
}

// The user clicks "Selecionar Consulta" and types at once, while the picker still reads its
// list: the letters typed into the main window meanwhile, and the Enter, go to the picker.
TEST_F(FarServerTest, TypingRightAfterOpeningThePickerLandsInItsSearchBox)
{
    setQueryText("select 0");
    QTimer failsafe;
    QObject::connect(&failsafe, &QTimer::timeout, [] { FConsultas->reject(); });
    failsafe.start(10000);
    const Typist typist(40, "acc empresa\r");
    w->bt_listar_consultas->click();
    EXPECT_TRUE(typist.done());
    EXPECT_EQ(w->memo_consulta->text(), "select 1") << FConsultas->edt_pesquisar->text().toStdString();
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
}

// Keys typed in the main window while a preview waits for the server arrive once it has
// ended, in their order, each where the focus is by then.
TEST_F(FarServerTest, KeysTypedDuringAPreviewArriveInOrderAfterIt)
{
    w->edt_ip->setFocus();
    w->edt_ip->end(false);
    QString duringTheWait;
    QTimer::singleShot(100, [&] {
        typeAt(20, "abc\t");
        duringTheWait = w->edt_ip->text();
    });
    preview("select pg_sleep(0.5), 'feito' as valor");

    EXPECT_EQ(duringTheWait, "127.0.0.1") << "a key reached the window during the wait";
    EXPECT_EQ(w->DBGrid1->model()->index(0, 1).data().toString(), "feito");
    QTest::qWait(50);
    EXPECT_EQ(w->edt_ip->text(), "127.0.0.1abc");
    EXPECT_EQ(QApplication::focusWidget(), w->bt_carrega_sql) << "Tab went after the letters";
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();

    // A preview that fails shows its error box first: the keys wait behind it, and come once
    // it is closed.
    setMessageHandler({}); // the real box
    w->edt_ip->setFocus();
    QString behindTheBox;
    QTimer::singleShot(100, [&] { typeAt(20, "de"); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            behindTheBox = w->edt_ip->text();
            box->accept();
        }
    });
    closer.start(20);
    preview("select pg_sleep(0.5), 1/0");
    EXPECT_EQ(behindTheBox, "127.0.0.1abc");
    EXPECT_TRUE(QTest::qWaitFor([this] { return w->edt_ip->text() == "127.0.0.1abcde"; }, 1000))
        << w->edt_ip->text().toStdString();
}

// A wait longer than half a second shows its words in the window in front, and they go when
// the wait ends; the busy pointer stays meanwhile.
TEST_F(FarServerTest, ALongWaitSaysSoInTheWindowInFront)
{
    auto* notice = w->findChild<WaitNotice*>();
    ASSERT_NE(notice, nullptr);
    bool shownEarly = true;
    bool shownLater = false;
    bool pointerLater = false;
    QTimer::singleShot(300, [&] { shownEarly = notice->isVisible(); });
    QTimer::singleShot(800, [&] {
        shownLater = notice->isVisible();
        pointerLater = QGuiApplication::overrideCursor() != nullptr;
    });
    preview("select pg_sleep(1)");
    EXPECT_FALSE(shownEarly);
    EXPECT_TRUE(shownLater);
    EXPECT_TRUE(pointerLater);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 200));
    EXPECT_EQ(notice->findChild<QLabel*>()->text(), "Aguardando o servidor... (Esc cancela)");
    EXPECT_FALSE(notice->geometry().intersects(w->ProgressBar1->geometry()));
    EXPECT_TRUE(w->Lposicaoregistro->text().isEmpty()) << "the export's own texts stay as they were";

    // A search that waits for another session's lock on the table says so in the picker.
    whileTheQueryPickerShows([&] {
        PGconn* locker = testdb::openSession();
        PQclear(PQexec(locker, "begin"));
        PQclear(PQexec(locker, "lock table quorvi_consultas_sql in access exclusive mode"));
        auto* inPicker = FConsultas->findChild<WaitNotice*>();
        ASSERT_NE(inPicker, nullptr);
        bool pickerSaysSo = false;
        bool mainSaysSo = true;
        QTimer::singleShot(900, [&] {
            pickerSaysSo = inPicker->isVisible();
            mainSaysSo = notice->isVisible();
            PQfinish(locker);
        });
        typeAt(20, "a");
        EXPECT_TRUE(QTest::qWaitFor([] { return FConsultas->listIsCurrent(); }));
        EXPECT_TRUE(pickerSaysSo);
        EXPECT_FALSE(mainSaysSo);
        EXPECT_EQ(listed().size(), 7);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !inPicker->isVisible(); }, 200));
    });
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
}
