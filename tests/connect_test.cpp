#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "data/ServerDefinition.h"
#include "foundation/Busy.h"
#include "foundation/IniFile.h"
#include "pickers/UEmpresas.h"
#include "support/FileBytes.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>


#include <cerrno>
#include <cstring>

using namespace planivo;

namespace {

class ConnectTest : public WindowTest {
protected:
    // Lights, status label and the buttons that need a connection, as one text.
    QString states() const
    {
        return QString("online=%1 offline=%2 Lon=%3 conectar=%4 consultar=%5 listar=%6 empresa=%7")
            .arg(!w->img_online->isHidden())
            .arg(!w->img_offline->isHidden())
            .arg(w->Lon->text())
            .arg(w->bt_conectar->isEnabled())
            .arg(w->bt_consultar->isEnabled())
            .arg(w->bt_listar_consultas->isEnabled())
            .arg(w->bt_selec_empresa->isEnabled());
    }

    QByteArray storedSettings() const
    {
        QFile file(executableDir() + "Config.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString connected = QString::fromUtf8("online=1 offline=0 Lon=Conectado conectar=0 consultar=1 listar=1 empresa=1");
    const QString failed = QString::fromUtf8("online=0 offline=1 Lon=Sem Conexão conectar=1 consultar=0 listar=0 empresa=0");
};

} // namespace

TEST_F(ConnectTest, BlankAddressIsRefusedAndNothingIsStored)
{
    const QString before = states();
    w->edt_ip->setText(" \t ");
    w->bt_conectar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, "O Ip do servidor deve ser informado ");
    EXPECT_EQ(user.messages()[0].title, QString::fromUtf8("Atenção"));
    EXPECT_EQ(user.messages()[0].kind, 64);
    EXPECT_EQ(states(), before);
    EXPECT_FALSE(QFile::exists(executableDir() + "Config.ini"));
    EXPECT_FALSE(w->FDConnection1.isOpen());
}

TEST_F(ConnectTest, AnAddressWithBlanksIsStoredTrimmedAndConnects)
{
    w->edt_ip->setText("  127.0.0.1 ");
    w->bt_conectar->click();
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(states(), connected);
    EXPECT_EQ(storedSettings(), "[Dados]\r\nIP_Servidor=127.0.0.1\r\n");
    EXPECT_EQ(w->FDConnection1.parameter("Server"), QString("127.0.0.1"));
    EXPECT_EQ(w->edt_ip->text(), "  127.0.0.1 ");
}

TEST_F(ConnectTest, NothingListeningShowsTheLibraryMessageAndAllowsAnotherTry)
{
    w->edt_ip->setText("127.0.0.2"); // loopback, but the server listens on 127.0.0.1 only
    w->bt_conectar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    const QString text = user.messages()[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Sem conexão com o servidor \r\n\r\n")));
    EXPECT_TRUE(text.contains("127.0.0.2")) << text.toStdString();
    // The system's own words, in the user's language ("Conexão recusada" in Portuguese).
    const QString refused = QString::fromLocal8Bit(strerror(ECONNREFUSED));
    EXPECT_TRUE(text.contains(refused)) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xC3))) << text.toStdString(); // no UTF-8 read as Latin-1
    EXPECT_EQ(user.messages()[0].title, QString::fromUtf8("Atenção"));
    EXPECT_EQ(user.messages()[0].kind, 64);
    EXPECT_EQ(states(), failed);
    EXPECT_FALSE(w->FDConnection1.isOpen());
    EXPECT_EQ(storedSettings(), "[Dados]\r\nIP_Servidor=127.0.0.2\r\n"); // stored before the attempt

    user.clear();
    w->edt_ip->setText("127.0.0.1");
    w->bt_conectar->click();
    EXPECT_TRUE(user.messages().empty());
    EXPECT_EQ(states(), connected);
}

// Parts with leading zeros are decimal: 0127.000.000.001 is the test server (the C library
// would read 0127 as octal, 87), and the message of a failed attempt names the address as
// typed (127.0.0.010, where nothing listens, is 127.0.0.10 to libpq).
TEST_F(ConnectTest, ZeroPaddedAddressesReachTheHostMeant)
{
    struct Case { QString typed; bool connects; };
    for (const Case& c : {Case{"127.000.000.001", true}, Case{"0127.0.0.001", true}, Case{"127.0.0.010", false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        TearDown();
        SetUp();
        w->edt_ip->setText(c.typed);
        w->bt_conectar->click();
        EXPECT_EQ(storedSettings(), "[Dados]\r\nIP_Servidor=" + c.typed.toLatin1() + "\r\n");
        if (c.connects) {
            EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
            EXPECT_EQ(states(), connected);
        } else {
            ASSERT_EQ(user.messages().size(), 1u);
            EXPECT_TRUE(user.messages()[0].text.contains('"' + c.typed + '"')) << user.messages()[0].text.toStdString();
            EXPECT_EQ(states(), failed);
        }
    }
}

// Settings files as other tools leave them: whatever bytes Config.ini holds, the program
// starts with what it can read, and "Conectar" stores the address without losing the rest.
TEST_F(ConnectTest, OddSettingsFilesStartAndKeepTheAddress)
{
    const QString address = "127.0.0.1";
    const QByteArray rest = "[Outra]\r\nB=1\r\n";
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QString("[Dados]\r\nIP_Servidor=" + address + "\r\n" + rest))
        utf16.append(char(c.unicode())).append('\0');
    QByteArray garbage(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    struct Case { const char* name; QByteArray bytes; QString shown; };
    const Case cases[] = {
        {"a second UTF-8 mark", "\xEF\xBB\xBF\xEF\xBB\xBF[Dados]\r\nIP_Servidor=" + address.toLatin1() + "\r\n" + rest,
         address},
        {"a mark in the middle", "\xEF\xBB\xBF" + rest + "\xEF\xBB\xBF[Dados]\r\nIP_Servidor=10.0.0.5\r\n", "10.0.0.5"},
        {"bytes outside UTF-8 and NULs",
         "\xEF\xBB\xBF" + rest + QByteArray("[Dados]\r\nX=\xC3\x00\xFF\xED\xA0\x80\r\n", 19) + "IP_Servidor=10.0.0.5\r\n",
         "10.0.0.5"},
        {"UTF-16 cut in the middle of a character", utf16 + "[", address},
        {"UTF-16 with half a surrogate pair", utf16 + QByteArray("\x3D\xD8\r\0\n\0", 6), address},
        {"no settings at all", garbage, ""},
    };
    const QString path = executableDir() + "Config.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(path, c.bytes);
        const QString other = ini::readValue(path, "Outra", "B", "<none>");
        useServerPort(testdb::port());
        EXPECT_EQ(w->edt_ip->text(), c.shown);

        w->edt_ip->setText(address);
        w->bt_conectar->click();
        EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
        EXPECT_EQ(ini::readValue(path, "Dados", "IP_Servidor", "<none>"), address);
        EXPECT_EQ(ini::readValue(path, "Outra", "B", "<none>"), other);
    }
}

TEST_F(ConnectTest, AWrongPasswordIsRefusedByTheServer)
{
    testdb::exec("alter role postgres password 'outra senha'");
    w->edt_ip->setText("127.0.0.1");
    w->bt_conectar->click();
    testdb::exec("alter role postgres password 'kredoN@4Vumtix'");
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_TRUE(user.messages()[0].text.contains("password authentication failed for user \"postgres\""))
        << user.messages()[0].text.toStdString();
    EXPECT_EQ(states(), failed);
}

// An address that cannot be stored is reported, and the attempt is still made: the
// address is then just not remembered.
TEST_F(ConnectTest, SettingsThatCannotBeWrittenAreReportedAndTheAttemptIsMade)
{
    const QString ini = executableDir() + "Config.ini";
    ASSERT_TRUE(QDir().mkdir(ini));
    w->edt_ip->setText("127.0.0.1");
    w->bt_conectar->click();
    QDir().rmdir(ini);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, "Unable to write to " + ini + ".");
    EXPECT_EQ(user.messages()[0].kind, 16);
    EXPECT_EQ(states(), connected);
    EXPECT_TRUE(w->FDConnection1.isOpen());
    EXPECT_EQ(w->edt_ip->text(), "127.0.0.1");
}

// "Conectar" closes whatever is open: here the company picker opened the connection
// with the earlier address, and the new address has nothing listening.
TEST_F(ConnectTest, OnlyTheAttemptWithTheTypedAddressDecides)
{
    w->definicoes.add(kDefinitionName, kDriverId, serverDefinitionLines("127.0.0.1", testdb::port()));
    w->FDConnection1.setDefinitionName(kDefinitionName);
    w->bt_selec_empresa->setEnabled(true);
    // Closed once its show handler is over: the event loop also runs while it waits for
    // the server, and a close then would cancel the connection.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, FEmpresa, [&] {
        if (!databaseCallInProgress()) {
            closer.stop();
            FEmpresa->close();
        }
    });
    closer.start(0);
    w->bt_selec_empresa->click();
    ASSERT_TRUE(w->FDConnection1.isOpen());
    user.clear();

    w->edt_ip->setText("127.0.0.2");
    w->bt_conectar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_TRUE(user.messages()[0].text.contains("127.0.0.2")) << user.messages()[0].text.toStdString();
    EXPECT_EQ(states(), failed);
    EXPECT_FALSE(w->FDConnection1.isOpen());
}

// When the server restarts under an open connection, the next operation reports it and
// the window goes back to not connected; "Conectar" then works in the same run.
TEST_F(ConnectTest, AfterTheServerRestartsConectarWorksAgain)
{
    w->edt_ip->setText("127.0.0.1");
    w->bt_conectar->click();
    ASSERT_EQ(states(), connected);
    testdb::restartServer();

    w->memo_consulta->setText("select 1 as n");
    w->bt_consultar->click();
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].kind, 16);
    EXPECT_FALSE(user.messages()[0].text.isEmpty()); // the client library's words for it
    EXPECT_EQ(states(), failed);
    EXPECT_FALSE(w->FDConnection1.isOpen());

    user.clear();
    w->bt_conectar->click();
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(states(), connected);
    w->bt_consultar->click();
    EXPECT_TRUE(user.messages().empty()) << user.texts().join('|').toStdString();
    EXPECT_EQ(w->q_consulta.valueText(0), "1");
}
