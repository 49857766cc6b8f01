/*
 * Checks how connection settings become a libpq keyword string, how a ConnectionDefinitions
 * registry resolves names and keys, and how a Connection opens, fails and converts text. The
 * string tests build a parameter map and pass it through buildConnectionString by way of a lookup
 * callback, then hand the result to libpq's own parser. The Connection tests build the Connection
 * on a registry, reach a live server through the testdb helpers, and read results and errors
 * through ResultSet. The encoding tests run on a UTF8 server and on an SQL_ASCII one, and compare
 * what comes back with UTF-8 literals.
 */
#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/ConnectionString.h"
#include "data/ResultSet.h"
#include "data/ServerDefinition.h"
#include "foundation/Error.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QMap>

#include <cerrno>
#include <cstring>

using namespace planivo;

namespace {

// Adapts a plain map to the builder's lookup callback. A key the map lacks answers nullopt, and
// the builder then writes nothing for it, as the empty-map case below expects.
QString connectionStringFor(const QMap<QString, QString>& parameters)
{
    return buildConnectionString([&](const QString& key) -> std::optional<QString> {
        if (parameters.contains(key))
            return parameters.value(key);
        return std::nullopt;
    });
}

} // namespace

// Each case changes one setting of a shared account and compares the whole string. This pins both
// the keyword order and the quoting.
TEST(ConnectionString, KeywordsInOrderWithEveryValueQuoted)
{
    struct Case { QMap<QString, QString> parameters; QString expected; };
    // The baseline settings. Every case but the last three differs from it in one key only.
    const QMap<QString, QString> account{{"Database", "WEEKMF_FOGIX"}, {"User_Name", "postgres"}, {"Password", "kredoN@4Vumtix"}, {"Port", "5432"}};
    // Copies the baseline and overrides or adds one key, so the cases stay independent of each
    // other.
    auto with = [&](const QString& key, const QString& value) { auto p = account; p[key] = value; return p; };
    // The expected suffix when only Server varies. It shows the fixed order port, dbname, user,
    // password, with host or hostaddr put before it.
    const QString tail = "port='5432' dbname='WEEKMF_FOGIX' user='postgres' password='kredoN@4Vumtix'";
    const Case cases[] = {
        {with("Server", "10.0.0.5"), "hostaddr='10.0.0.5' " + tail},
        {with("Server", "dbserver"), "host='dbserver' " + tail},
        {with("Server", "10.0.0.256"), "host='10.0.0.256' " + tail},
        // Parts with leading zeros are decimal, as our check reads them: the C library would
        // take them for octal (010 as 8).
        {with("Server", "192.168.001.010"), "hostaddr='192.168.1.10' " + tail},
        {with("Server", "010.0.0.1"), "hostaddr='10.0.0.1' " + tail},
        {with("Server", "0127.000.000.0001"), "hostaddr='127.0.0.1' " + tail},
        {with("Server", "10.0.0.0256"), "host='10.0.0.0256' " + tail},
        {with("Server", "10.0.0"), "host='10.0.0' " + tail},
        {with("Server", "10.0.0.5\tport=1"), "host='10.0.0.5\tport=1' " + tail},
        {with("Port", "05432"), tail},
        {with("Password", "a'b c\\d"), "port='5432' dbname='WEEKMF_FOGIX' user='postgres' password='a\\'b c\\\\d'"},
        {{{"LoginTimeout", "7"}, {"User_Name", "x"}}, "user='x' connect_timeout='7'"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectionStringFor(c.parameters), c.expected);
    // A port that is not a number makes the builder throw instead of returning a string.
    EXPECT_THROW(connectionStringFor({{"Port", "abc"}}), Error);
}

// libpq itself reads one value per key, whatever blanks and quotes the address holds
// (a tab can come from a hand-edited settings file).
TEST(ConnectionString, LibpqReadsOneValuePerKey)
{
    // Servers with tabs, spaces, quotes, backslashes and things that look like key=value pairs.
    // Each one must come back as a single host value.
    for (const QString server : {"10.0.0.5\tport=1", "a b\tdbname=x", "it's\\here", "\tuser=root"}) {
        SCOPED_TRACE(server.toStdString());
        const QByteArray conninfo = connectionStringFor({{"Server", server}, {"Port", "5432"}, {"User_Name", "postgres"}}).toUtf8();
        char* error = nullptr;
        // libpq returns an array of every known option, ended by an entry with a null keyword. It
        // returns null and sets error when the string cannot be parsed.
        PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &error);
        ASSERT_NE(options, nullptr) << error;
        QMap<QString, QString> read;
        // Only options that the string set carry a val, so read holds exactly what was parsed.
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val)
                read[o->keyword] = QString::fromUtf8(o->val);
        PQconninfoFree(options);
        // An exact match shows that the server text came back whole as host, and that no extra
        // port, dbname or user key leaked out of it.
        EXPECT_EQ(read, (QMap<QString, QString>{{"host", server}, {"port", "5432"}, {"user", "postgres"}}));
    }
}

TEST(ConnectionDefinitions, NamesAndKeysIgnoreCaseAndValuesAreTrimmed)
{
    ConnectionDefinitions registry;
    registry.add("TESTE", "PG", serverDefinitionLines("  10.0.0.5 \t"));
    Connection connection(registry);
    // Before a definition name is set, the Server key has no value. CharacterSet still answers
    // UTF8 without one.
    EXPECT_FALSE(connection.parameter("Server").has_value()); // not pointed at anything yet
    EXPECT_EQ(connection.parameter("CharacterSet"), QString("UTF8"));
    // A lower-case name finds the definition added as "TESTE", and the keys below match whatever
    // their case.
    connection.setDefinitionName("teste");
    EXPECT_EQ(connection.parameter("server"), QString("10.0.0.5"));
    EXPECT_EQ(connection.parameter("Password"), QString("kredoN@4Vumtix"));
    EXPECT_EQ(connection.parameter("DriverID"), QString("PG"));
    EXPECT_EQ(serverDefinitionLines("h"), (QStringList{"Server=h", "Database=WEEKMF_FOGIX", "User_Name=postgres",
                                                        "password=kredoN@4Vumtix", "Port=5432", "OSAuthent=Yes"}));

    // A second add under the same name, in another case, replaces the definition. The connection
    // sees the new server without its name being set again.
    registry.add("teste", "PG", serverDefinitionLines("dbserver"));
    EXPECT_EQ(connection.parameter("Server"), QString("dbserver")); // replaced, not added
}

TEST(Connection, OpensOnTheServerInUtf8)
{
    ConnectionDefinitions registry;
    Connection connection(registry);
    testdb::connect(registry, connection);
    ASSERT_TRUE(connection.isOpen());
    // The libpq handle itself reports UTF8 as the client encoding, not just the wrapper's own
    // setting.
    EXPECT_STREQ(pg_encoding_to_char(PQclientEncoding(connection.handle())), "UTF8");
    EXPECT_EQ(connection.textEncoding(), text::Encoding::Utf8);
    // Each open raises the session number by one. Here close, a second close that must do nothing,
    // and open give the old value plus 1.
    const quint64 session = connection.session();
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    connection.close(); // closing a closed connection does nothing
    connection.open();
    EXPECT_EQ(connection.session(), session + 1);
}

TEST(Connection, FailuresCarryTheLibraryMessageAndLeaveItClosed)
{
    struct Case { QString server; int port; QStringList lines; QString fragment; };
    ConnectionDefinitions registry;
    auto wrongPassword = serverDefinitionLines("127.0.0.1", testdb::port());
    // Index 3 is the password line of serverDefinitionLines, so only the password differs from a
    // working definition.
    wrongPassword[3] = "password=wrong";
    // Port 1 has no listener, so the expected fragment is the C library's own text for a refused
    // connection, in the locale's language.
    const Case cases[] = {
        {"127.0.0.1", testdb::port(), wrongPassword, "password authentication failed"},
        {"127.0.0.1", 1, serverDefinitionLines("127.0.0.1", 1), QString::fromLocal8Bit(strerror(ECONNREFUSED))},
    };
    for (const Case& c : cases) {
        registry.add("TESTE", "PG", c.lines);
        Connection connection(registry);
        connection.setDefinitionName("TESTE");
        try {
            connection.open();
            ADD_FAILURE() << "connected with " << c.lines.join(' ').toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(c.fragment)) << error.message().toStdString();
            // U+00C3 begins every UTF-8 sequence for the Latin-1 accented letters. If it shows up
            // as a character, UTF-8 bytes were read one byte per character.
            EXPECT_FALSE(error.message().contains(QChar(0xC3))) << error.message().toStdString();
        }
        // A failed open must not leave the connection counted as open.
        EXPECT_FALSE(connection.isOpen());
    }
}

// The server's words come in the connection's character set, the library's own in the
// locale's: both read right in one message.
TEST(Connection, ServerTextsInErrorsKeepTheirAccents)
{
    ConnectionDefinitions registry;
    Connection connection(registry);
    testdb::connect(registry, connection);
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    rs.addSql(QString::fromUtf8("select * from \"relação_ausente\""));
    try {
        rs.open();
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        // In the server's message and in the query line that the library quotes.
        EXPECT_EQ(error.message().count(QString::fromUtf8("relação_ausente")), 2) << error.message().toStdString();
    }
}

// A server in SQL_ASCII keeps the bytes its Windows users typed: text is read and sent in
// the ANSI code page (Windows-1252 here), and a character the code page lacks is refused by
// name, never sent as '?'.
TEST(Connection, AnSqlAsciiServerSpeaksTheAnsiCodePage)
{
    // Fills the table through a separate session with raw single-byte text. The server keeps
    // exactly those bytes, and the checks below expect them to read back as stored.
    testdb::execOnSqlAscii("drop table if exists textos_conexao;"
                           "create table textos_conexao (\"descri\xe7\xe3o\" text);"
                           "insert into textos_conexao values ('\x80 10 \x96 \x93novo\x94 S\xe3o')");
    ConnectionDefinitions registry;
    Connection connection(registry);
    testdb::connect(registry, connection, testdb::sqlAsciiPort());
    // An SQL_ASCII server reports SQL_ASCII as the client encoding too, so the conversion to and
    // from the code page is done on this side.
    EXPECT_STREQ(pg_encoding_to_char(PQclientEncoding(connection.handle())), "SQL_ASCII");

    const QString stored = QString::fromUtf8("€ 10 – “novo” São");
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    // The comparison is made on the server. igual comes back True only if the UTF-8 literal was
    // sent as the same code-page bytes the table holds.
    rs.addSql(QString::fromUtf8("select \"descrição\", \"descrição\" = '%1' as igual from textos_conexao").arg(stored));
    rs.open();
    EXPECT_EQ(rs.displayLabel(0), QString::fromUtf8("descrição"));
    EXPECT_EQ(rs.valueText(0), stored);
    std::string utf8;
    // Reads the same value through the UTF-8 append path, which must agree with valueText.
    rs.rows()->appendValueUtf8At(0, 0, utf8);
    EXPECT_EQ(QString::fromStdString(utf8), stored);
    EXPECT_EQ(rs.valueText(1), "True");

    // What the server quotes of the text in its messages reads back too.
    struct Failing { QString sql; QString message; };
    // Two cases. A character the code page cannot hold must be refused before anything is sent,
    // with a message naming it. An error from the server must quote the relation name back
    // readably.
    const Failing failing[] = {
        {QString::fromUtf8("select 'Ārvore'"),
         QString::fromUtf8("O caractere \"Ā\" (U+0100) não pode ser enviado ao servidor: a codificação Windows-1252 da "
                           "conexão não o tem.")},
        {QString::fromUtf8("select * from \"relação_ausente\""), QString::fromUtf8("relação_ausente")},
    };
    for (const Failing& f : failing) {
        // The result set is reused, so it is closed and its SQL cleared before each new statement.
        rs.close();
        rs.clearSql();
        rs.addSql(f.sql);
        try {
            rs.open();
            ADD_FAILURE() << "opened " << f.sql.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(f.message)) << error.message().toStdString();
        }
    }
}
