#include "app/Error.h"
#include "app/Regional.h"
#include "data/Connection.h"
#include "data/ConnectionDefinitions.h"
#include "data/ResultSet.h"
#include "data/ResultSetModel.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace planivo;

namespace {

class ResultSetTest : public ::testing::Test {
protected:
    void SetUp() override { testdb::connect(registry, connection); }

    void openWith(ResultSet& rs, const QString& sql)
    {
        rs.close();
        rs.clearSql();
        rs.addSql(sql);
        rs.open();
    }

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
    Connection connection{registry};
};

const QString k120 = "select g as id, 'linha ' || g as nome from generate_series(1, 120) g order by g";

} // namespace

TEST_F(ResultSetTest, AllRowsAtTheOpen)
{
    ResultSet rs("q_consulta", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, k120);
    EXPECT_EQ(rs.rowCount(), 120);
    EXPECT_FALSE(rs.canFetchMore());
    EXPECT_EQ(rs.currentRow(), 0);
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
    openWith(rs, "  \r\n\tWITH t AS (" + k120 + ") SELECT * FROM t");
    EXPECT_EQ(rs.rowCount(), 50);
    EXPECT_EQ(model.rowCount(), 50);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 100);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(119, 1)).toString(), "linha 120");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "nome");

    // Moving past the rows read reads the next block too.
    openWith(rs, k120);
    rs.setCurrentRow(49);
    rs.next();
    EXPECT_EQ(rs.rowCount(), 100);
    EXPECT_EQ(rs.valueText(0), "51");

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
    openWith(cursors, "select name from pg_cursors where name like '%STM' order by name");
    ASSERT_EQ(cursors.rowCount(), 2);
    EXPECT_NE(cursors.valueTextAt(0, 0), cursors.valueTextAt(1, 0));
    EXPECT_TRUE(cursors.valueTextAt(0, 0).endsWith("STM"));
    a.close();
    b.close();
    openWith(cursors, "select name from pg_cursors where name like '%STM'");
    EXPECT_EQ(cursors.rowCount(), 0);
}

TEST_F(ResultSetTest, OtherTextsInBlockModeAreReadWhole)
{
    ResultSet rs("q", connection, ResultSet::FetchMode::Blocks);
    openWith(rs, "values (1), (2), (3)");
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_FALSE(rs.canFetchMore());
}

TEST_F(ResultSetTest, DisplayLabelsNumberRepeatedNames)
{
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, "select 1 as nome, 2 as nome, 3 as nome_1, 4 as \"NOME\"");
    QStringList labels;
    for (int c = 0; c < rs.columnCount(); ++c)
        labels << rs.displayLabel(c);
    EXPECT_EQ(labels, (QStringList{"nome", "nome_1", "nome_1_1", "NOME_2"}));
    EXPECT_EQ(rs.fieldIndex("NOME_1"), 1);
}

TEST_F(ResultSetTest, OpenFailuresLeaveItClosed)
{
    testdb::exec("drop table if exists rs_update_probe; create table rs_update_probe (n int); insert into rs_update_probe values (1)");
    for (auto mode : {ResultSet::FetchMode::AllRows, ResultSet::FetchMode::Blocks}) {
        ResultSet rs("q", connection, mode);
        EXPECT_EQ(errorOf(rs, "update rs_update_probe set n = n + 1"), "The command does not return a result set");
        EXPECT_EQ(errorOf(rs, "select * from t where d = :data_inicial"), "The data type of parameter 'data_inicial' is unknown");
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
    EXPECT_EQ(rs.rowCount(), 0);
    try {
        rs.fieldIndex("codigo");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "q_empresa: Field 'codigo' not found");
    }
    openWith(rs, "select 1 as codigo where false");
    EXPECT_EQ(rs.fieldIndex("CODIGO"), 0);
    EXPECT_EQ(rs.currentRow(), -1);
    EXPECT_EQ(rs.valueText(0), ""); // no current row
}

TEST_F(ResultSetTest, OpeningOnAClosedConnectionOpensItFirst)
{
    connection.close();
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, "select 1");
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(ResultSetTest, TextCrossesTheConnectionAsLatin1)
{
    ResultSet rs("q", connection, ResultSet::FetchMode::AllRows);
    openWith(rs, QString::fromUtf8("select 'Conceição' as \"descrição\""));
    EXPECT_EQ(rs.displayLabel(0), QString::fromUtf8("descrição"));
    EXPECT_EQ(rs.valueText(0), QString::fromUtf8("Conceição"));
}

TEST_F(ResultSetTest, ValueTextsOfEachTypeInPortugueseBrazil)
{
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
    openWith(rs, "select " + expressions.join(", "));
    ASSERT_EQ(rs.columnCount(), int(std::size(cases)));
    for (int c = 0; c < rs.columnCount(); ++c) {
        EXPECT_EQ(rs.valueText(c), QString(cases[c].text)) << cases[c].expression;
        std::string utf8;
        rs.appendValueUtf8(c, utf8);
        EXPECT_EQ(QString::fromStdString(utf8), rs.valueText(c)) << cases[c].expression;
    }
    EXPECT_TRUE(rs.isNull(int(std::size(cases)) - 1));
}
