/*
 * Exercises ResultSet and ResultSetModel against the test database. Each test builds result sets
 * on the fixture's one Connection, opens them through openWith, and checks rows, labels, cursors,
 * errors and value texts. AllRows reads the whole answer at the open. Blocks reads a query through
 * a server cursor 50 rows at a time. In either mode the model hands rows to a view 50 at a time.
 * errorOf turns an expected failed open into its message and also checks that the set stayed
 * closed.
 */
#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/ResultSet.h"
#include "data/ResultSetModel.h"
#include "foundation/Error.h"
#include "foundation/Regional.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace planivo;

namespace {

class ResultSetTest : public ::testing::Test {
protected:
    // Runs before every test body, so each test starts with the fixture's connection already set
    // up by the test-database helper.
    void SetUp() override { testdb::connect(registry, connection); }

    // Closing first lets the same ResultSet be reopened with new text. clearSql runs before addSql
    // so the open sees only the given statement.
    void openWith(ResultSet& rs, const QString& sql)
    {
        rs.close();
        rs.clearSql();
        rs.addSql(sql);
        rs.open();
    }

    // On a thrown Error it returns the message. If the open succeeds it records a non-fatal
    // failure and returns an empty string, so the caller's comparison fails as well.
    QString errorOf(ResultSet& rs, const QString& sql)
    {
        try {
            openWith(rs, sql);
        } catch (const Error& error) {
            EXPECT_FALSE(rs.isOpen());
            return error.message();
        }
        ADD_FAILURE() << "opened: " << sql.toStdString();
        return {};
    }

    ConnectionDefinitions registry;
    // Declared after registry, so registry is already constructed when the connection is built
    // from it.
    Connection connection{registry};
};

// 120 ordered rows with id 1 to 120 and nome "linha N": in Blocks mode that is two full blocks of
// 50 and a last block of 20.
const QString k120 = "select g as id, 'linha ' || g as nome from generate_series(1, 120) g order by g";

} // namespace

TEST_F(ResultSetTest, AllRowsAtTheOpen)
{
    ResultSet rs("q_consulta", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, k120);
    EXPECT_EQ(rs.rowCount(), 120);
    EXPECT_FALSE(rs.canFetchMore());
    EXPECT_EQ(rs.currentRow(), 0);
    // Starting from row 0, 119 calls land on row 119, the last one.
    for (int i = 0; i < 119; ++i)
        rs.next();
    EXPECT_EQ(rs.valueText(1), "linha 120");
    rs.next(); // on the last row it stays there
    EXPECT_EQ(rs.valueText(0), "120");
}

TEST_F(ResultSetTest, BlocksOfFiftyThroughACursor)
{
    ResultSet rs("q_consulta_visao_cliente", connection, ResultSet::FetchMode::Blocks);
    ResultSetModel model(rs);
    // Leading blanks, CR LF and a tab before WITH still count as a query for the cursor, so only
    // the first 50 rows arrive.
    openWith(rs, "  \r\n\tWITH t AS (" + k120 + ") SELECT * FROM t");
    EXPECT_EQ(rs.rowCount(), 50);
    EXPECT_EQ(model.rowCount(), 50);
    ASSERT_TRUE(model.canFetchMore({}));
    // 50 becomes 100, then 120 because the last block holds only 20, and then nothing is left to
    // fetch.
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 100);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(119, 1)).toString(), "linha 120");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "nome");

    // Moving past the rows read reads the next block too.
    openWith(rs, k120);
    // Row 49 is the last of the first block, so next must read the second block: 100 rows, current
    // id 51.
    rs.setCurrentRow(49);
    rs.next();
    EXPECT_EQ(rs.rowCount(), 100);
    EXPECT_EQ(rs.valueText(0), "51");

    // Closing the result set empties the model to zero rows and zero columns.
    rs.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(ResultSetTest, CursorNamesAreUniqueAndClosedWithTheResultSet)
{
    ResultSet a("a", connection, ResultSet::FetchMode::Blocks);
    ResultSet b("b", connection, ResultSet::FetchMode::Blocks);
    openWith(a, k120);
    openWith(b, k120);
    ResultSet cursors("c", connection, ResultSet::FetchMode::AllRows);
    // Only the two Blocks sets hold cursors. This AllRows query adds none, so exactly two distinct
    // names ending in STM are expected.
    openWith(cursors, "select name from pg_cursors where name like '%STM' order by name");
    ASSERT_EQ(cursors.rowCount(), 2);
    EXPECT_NE(cursors.valueTextAt(0, 0), cursors.valueTextAt(1, 0));
    EXPECT_TRUE(cursors.valueTextAt(0, 0).endsWith("STM"));
    a.close();
    b.close();
    // After both sets closed, no such cursor remains on the server.
    openWith(cursors, "select name from pg_cursors where name like '%STM'");
    EXPECT_EQ(cursors.rowCount(), 0);
}

TEST_F(ResultSetTest, OtherTextsInBlockModeAreReadWhole)
{
    ResultSet rs("q", connection, ResultSet::FetchMode::Blocks);
    // A VALUES text is not read through a cursor even in Blocks mode, so all three rows are
    // present and nothing is left to fetch.
    openWith(rs, "values (1), (2), (3)");
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_FALSE(rs.canFetchMore());
}

TEST_F(ResultSetTest, DisplayLabelsNumberRepeatedNamesUniquelyInTheWholeResult)
{
    struct Case { const char* select; QStringList labels; };
    // A repeat takes the lowest free suffix not used by any column in the whole result. In the
    // second case the second nome skips nome_1 because the third column already has it, and gets
    // nome_2. Taken names are compared ignoring letter case, so NOME becomes NOME_3 but keeps its
    // own case. A repeated a_1 gets its own suffix: a_1_1.
    const Case cases[] = {
        {"1 as nome, 2 as nome", {"nome", "nome_1"}},
        {"1 as nome, 2 as nome, 3 as nome_1", {"nome", "nome_2", "nome_1"}},
        {"1 as nome, 2 as nome, 3 as nome_1, 4 as \"NOME\"", {"nome", "nome_2", "nome_1", "NOME_3"}},
        {"1 as a_1, 2 as a, 3 as a", {"a_1", "a", "a_2"}},
        {"1 as a, 2 as a_1, 3 as a_1, 4 as a", {"a", "a_1", "a_1_1", "a_2"}},
    };
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        openWith(rs, QStringLiteral("select ") + c.select);
        QStringList labels;
        for (int col = 0; col < rs.columnCount(); ++col)
            labels << rs.displayLabel(col);
        EXPECT_EQ(labels, c.labels);
    }
    // After the last case the labels are a, a_1, a_1_1, a_2. Lookup finds the generated label a_2
    // at index 3 despite the different case, though the server named that column a.
    EXPECT_EQ(rs.fieldIndex("A_2"), 3);
}

TEST_F(ResultSetTest, OpenFailuresLeaveItClosed)
{
    // The table starts with one row holding 1. The end of the test checks that the refused update
    // never ran.
    testdb::exec("drop table if exists rs_update_probe; create table rs_update_probe (n int); insert into rs_update_probe values (1)");
    for (auto mode : {ResultSet::FetchMode::AllRows, ResultSet::FetchMode::Blocks}) {
        ResultSet rs("q", connection, mode);
        // Both modes expect the same four outcomes. A statement returning no rows is refused. A ?
        // placeholder is refused with a message listing the parameters the query accepts. An
        // unknown table is named in the error. Two statements in one text fail with the server's
        // "multiple commands" text.
        EXPECT_EQ(errorOf(rs, "update rs_update_probe set n = n + 1"),
                  QString::fromUtf8("O comando não retorna linhas: só uma consulta que retorna linhas (um SELECT, por "
                                    "exemplo) pode ser visualizada e exportada"));
        EXPECT_TRUE(errorOf(rs, "select * from t where d = ?")
                        .startsWith(QString::fromUtf8("O tipo de dado do parâmetro ? é desconhecido: a consulta só "
                                                      "recebe :data_inicial, :data_final e :empresa. Troque ? por")));
        EXPECT_TRUE(errorOf(rs, "select * from no_such_table").contains("no_such_table"));
        EXPECT_TRUE(errorOf(rs, "select 1; select 2").contains("multiple commands"));
    }
    // The refused update was never executed.
    ResultSet check("q", connection, ResultSet::FetchMode::AllRows);
    openWith(check, "select n from rs_update_probe");
    EXPECT_EQ(check.valueText(0), "1");
}

TEST_F(ResultSetTest, FieldLookupNamesTheResultSet)
{
    ResultSet rs("q_empresa", connection, ResultSet::FetchMode::Blocks);
    // A never-opened set reports zero rows, and a field lookup on it throws an Error prefixed with
    // the set's name.
    EXPECT_EQ(rs.rowCount(), 0);
    try {
        rs.fieldIndex("codigo");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "q_empresa: Field 'codigo' not found");
    }
    // An answer with columns but no rows: lookup ignores case, there is no current row (-1), and
    // reading a value gives empty text instead of throwing.
    openWith(rs, "select 1 as codigo where false");
    EXPECT_EQ(rs.fieldIndex("CODIGO"), 0);
    EXPECT_EQ(rs.currentRow(), -1);
    EXPECT_EQ(rs.valueText(0), ""); // no current row
}

TEST_F(ResultSetTest, OpeningOnAClosedConnectionOpensItFirst)
{
    // Closing here shows that the open reconnects on its own.
    connection.close();
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, "select 1");
    EXPECT_TRUE(connection.isOpen());
}

// Text reaches the server as written and comes back whole, whatever its characters;
// this server's texts are UTF-8.
TEST_F(ResultSetTest, TextCrossesTheConnectionWithoutLoss)
{
    // Accented Latin, typographic punctuation, and CJK with an emoji outside the Basic
    // Multilingual Plane.
    const QString texts[] = {
        QString::fromUtf8("Conceição"), QString::fromUtf8("€ 10 – “ok” ‘sim’ …"), QString::fromUtf8("日本 😀"),
    };
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QString literal = text;
        // Doubling single quotes keeps the text a valid SQL literal. The raw text also becomes the
        // quoted column name.
        literal.replace('\'', "''");
        openWith(rs, "select '" + literal + "' as \"" + text + "\", length('" + literal + "') as n");
        EXPECT_EQ(rs.displayLabel(0), text);
        EXPECT_EQ(rs.valueText(0), text);
        // The server's length counts characters, and toUcs4 counts code points, so the emoji
        // counts once though it takes two UTF-16 units.
        EXPECT_EQ(rs.valueText(1), QString::number(text.toUcs4().size()));
        std::string utf8;
        // The UTF-8 form read straight from the rows must decode to the same text as valueText.
        rs.rows()->appendValueUtf8At(0, 0, utf8);
        EXPECT_EQ(QString::fromStdString(utf8), text);
    }
    // A character that cannot be sent at all stops the open before anything is sent.
    EXPECT_EQ(errorOf(rs, QString("select 'a") + QChar(0) + "b'"),
              QString::fromUtf8("O texto tem um caractere nulo (U+0000), que não pode ser enviado ao servidor."));
}

// A failed open in place of an open answer leaves that answer as it was.
TEST_F(ResultSetTest, AFailedReopenKeepsTheAnswerItWouldHaveReplaced)
{
    ResultSet rs("q_consulta", connection, ResultSet::FetchMode::AllRows);
    // reopen replaces the text and opens in one call.
    rs.reopen("select g from generate_series(1, 3) g");
    ASSERT_EQ(rs.rowCount(), 3);
    // The failed reopen throws but leaves the set open with its three old rows and its old SQL
    // text. Only a successful reopen replaces them.
    EXPECT_THROW(rs.reopen("select * from nao_existe"), Error);
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(rs.sql(), "select g from generate_series(1, 3) g");
    rs.reopen("select 'x' as y");
    EXPECT_EQ(rs.sql(), "select 'x' as y");
    EXPECT_EQ(rs.valueText(0), "x");
}

// The grid of an all-rows answer shows it 50 rows at a time; the rows stay readable for
// whoever holds them after the result set closed.
TEST_F(ResultSetTest, AnAllRowsAnswerIsShownFiftyRowsAtATimeAndOutlivesItsClose)
{
    ResultSet rs("q_consulta", connection, ResultSet::FetchMode::AllRows);
    ResultSetModel model(rs);
    openWith(rs, k120);
    EXPECT_EQ(rs.rowCount(), 120);
    // The rows are all held already, yet the model shows 50 and pages to 100, then 120, as in
    // Blocks mode.
    EXPECT_EQ(model.rowCount(), 50);
    for (int shown : {100, 120}) {
        ASSERT_TRUE(model.canFetchMore({}));
        model.fetchMore({});
        EXPECT_EQ(model.rowCount(), shown);
    }
    EXPECT_FALSE(model.canFetchMore({}));
    // The shared pointer keeps the rows alive after close: the model empties, but the holder still
    // reads all 120.
    const std::shared_ptr<const ResultRows> rows = rs.rows();
    rs.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(rows->rowCount(), 120);
    EXPECT_EQ(rows->valueTextAt(119, 1), "linha 120");
}

TEST_F(ResultSetTest, ValueTextsOfEachTypeInPortugueseBrazil)
{
    // Texts below use a comma for decimals and day/month/year dates. Numerics drop trailing zeros:
    // 1.50 gives 1,5 and 100 with scale 2 gives 100. Doubles show 15 significant digits, so 1/7
    // gives 0,142857142857143 and the single-precision 0.1 shows its widened value. Times drop
    // fractions without rounding: 23:59:59.999 stays 23:59:59. A timestamp exactly at midnight
    // shows only the date, but one millisecond later shows the time too. char(5) keeps its
    // padding, and nulls give empty text.
    Regional::setCurrent(Regional::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)));
    struct Case { const char* expression; QString text; };
    const Case cases[] = {
        {"true", "True"},
        {"false", "False"},
        {"(-32768)::int2", "-32768"},
        {"2147483647::int4", "2147483647"},
        {"(-9223372036854775808)::int8", "-9223372036854775808"},
        {"1.50::numeric", "1,5"},
        {"0.00::numeric(10,2)", "0"},
        {"(-0.5)::numeric", "-0,5"},
        {"123456789012345678901234567890.120::numeric", "123456789012345678901234567890,12"},
        {"100::numeric(10,2)", "100"},
        {"0.1::float8", "0,1"},
        {"(1/7.0)::float8", "0,142857142857143"},
        {"1e20::float8", "1E20"},
        {"0.1::real", "0,100000001490116"},
        {"1234.56::money", "1234,56"},
        {"12345678901234.56::money", "12345678901234,56"},
        {"(-0.10)::money", "-0,1"},
        {"date '2024-03-01'", "01/03/2024"},
        {"time '13:45:07.987'", "13:45:07"},
        {"timetz '13:45:07+03'", "13:45:07"},
        {"timestamp '2024-03-01 00:00:00'", "01/03/2024"},
        {"timestamp '2024-03-01 00:00:00.001'", "01/03/2024 00:00:00"},
        {"timestamp '2024-03-31 23:59:59.999'", "31/03/2024 23:59:59"},
        {"timestamptz '2024-03-01 13:45:07'", "01/03/2024 13:45:07"},
        {"'abc'::char(5)", "abc  "},
        {"'Conceição'::varchar(20)", "Conceição"},
        {"repeat('x', 70000)", QString(70000, 'x')},
        {"'pg_class'::name", "pg_class"},
        {"'{\"a\": [1, 2]}'::json", "{\"a\": [1, 2]}"},
        {"'{\"a\": 1}'::jsonb", "{\"a\": 1}"},
        {"'\\x48e980'::bytea", "Hé€"},
        {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        {"interval '1 day 02:03:04'", "1 day 02:03:04"},
        {"array[1, 2, 3]", "{1,2,3}"},
        {"null::integer", ""},
        {"null::text", ""},
    };
    QStringList expressions;
    for (const Case& c : cases)
        expressions << QString::fromUtf8(c.expression);
    ResultSet rs("q_consulta", connection, ResultSet::FetchMode::AllRows);
    // All expressions go into one select, giving a single row where column c matches cases[c].
    openWith(rs, "select " + expressions.join(", "));
    ASSERT_EQ(rs.columnCount(), int(std::size(cases)));
    for (int c = 0; c < rs.columnCount(); ++c) {
        EXPECT_EQ(rs.valueText(c), QString(cases[c].text)) << cases[c].expression;
        std::string utf8;
        // For every type, the UTF-8 text from the rows must equal valueText.
        rs.rows()->appendValueUtf8At(0, c, utf8);
        EXPECT_EQ(QString::fromStdString(utf8), rs.valueText(c)) << cases[c].expression;
    }
    // The last case is null::text, so its column must also report null, not only empty text.
    EXPECT_TRUE(rs.isNull(int(std::size(cases)) - 1));
}
