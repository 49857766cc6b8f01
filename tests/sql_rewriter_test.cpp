/*
 * Checks sql::rewrite against exact expected outputs. Named ':x' and positional '?' parameters
 * become numbered '$n' placeholders, and their names are returned in placeholder order. Brace
 * escape sequences become PostgreSQL SQL, while quoted text, comments and dollar-quoted bodies
 * keep their parameters as written. Further tests cover non-ASCII names, the Portuguese
 * planivo::Error messages for broken sequences, random inputs that must finish, and one long text
 * with fifty thousand parameters.
 */
#include "data/SqlRewriter.h"
#include "foundation/Error.h"

#include <gtest/gtest.h>
#include <random>

using namespace planivo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The parameters list is in placeholder order: the entry at index n-1 names $n, and each
// positional one appears as "?".
struct Case {
    const char* in;
    const char* out;
    QStringList parameters;
};

const Case kCases[] = {
    // casts, colons that are not parameters, parameters
    {"SELECT value::date, x::numeric(10,2)", "SELECT value::date, x::numeric(10,2)", {}},
    {"WHERE a = 'a:b' AND b = ':x'", "WHERE a = 'a:b' AND b = ':x'", {}},
    {"WHERE x = :x", "WHERE x = $1", {"x"}},
    {R"(WHERE x = :"my name" OR y = :"a""b")", "WHERE x = $1 OR y = $2", {"my name", "a\"b"}},
    {"WHERE a = :data OR b = :DATA OR c = :e2", "WHERE a = $1 OR b = $1 OR c = $2", {"data", "e2"}},
    {"WHERE (:t.col#1$)", "WHERE ($1)", {"t.col#1$"}},
    {"x := 1; a:b; a1:b; _:b; #:b; $:b; \"t\":b", "x := 1; a:b; a1:b; _:b; #:b; $:b; \"t\":b", {}},
    {"a : b, c :\td, e :\r\nf, g :=h, arr[:], end :", "a : b, c :\td, e :\r\nf, g :=h, arr[:], end :", {}},
    {"arr[1:2], arr[:hi], ':y'::text", "arr[1:2], arr[$1], ':y'::text", {"hi"}},
    {"WHERE a = ? AND b = ? AND c ?? 'k'", "WHERE a = $1 AND b = $2 AND c ? 'k'", {"?", "?"}},
    {"WHERE a = :x AND b = ? AND c = :x", "WHERE a = $1 AND b = $2 AND c = $1", {"x", "?"}},
    // '!' and '&' as written, inside quotes and comments too
    {"WHERE setor = 'R&D' AND 6&3 = 2 -- R&D\n", "WHERE setor = 'R&D' AND 6&3 = 2 -- R&D\n", {}},
    {"WHERE a != b AND c && d AND e & f AND g&&h", "WHERE a != b AND c && d AND e & f AND g&&h", {}},
    {"WHERE nome !~ 'x' AND 'Oi!!' = '!!' AND 1 !! 2", "WHERE nome !~ 'x' AND 'Oi!!' = '!!' AND 1 !! 2", {}},
    {"SELECT &$x#1 + 1, 'a!b c', !&x!", "SELECT &$x#1 + 1, 'a!b c', !&x!", {}},
    // protected regions
    {"SELECT $$ :x ? 'a' $$, $f$ :y $$ $f$ || :z", "SELECT $$ :x ? 'a' $$, $f$ :y $$ $f$ || $1", {"z"}},
    {"SELECT $f$ {d '2024-03-01'} $f$", "SELECT $f$ DATE '2024-03-01' $f$", {}},
    {"SELECT $$R&D$$ || :x", "SELECT $$R&D$$ || $1", {"x"}},
    {"SELECT a$b$ + :x", "SELECT a$b$ + $1", {"x"}},
    {"SELECT 1 -- :x '{ ?\r\n, :y", "SELECT 1 -- :x '{ ?\r\n, $1", {"y"}},
    {"SELECT /* :x '{' ? */ :y", "SELECT /* :x '{' ? */ $1", {"y"}},
    {"/* a /* :x */ :y */ :z /*/ :w */", "/* a /* :x */ :y */ $1 /*/ :w */", {"z"}},
    {R"(SELECT "a:b ? {d}", 'It''s :x {')", R"(SELECT "a:b ? {d}", 'It''s :x {')", {}},
    // unterminated at the end of the text
    {"SELECT 'abc :x {", "SELECT 'abc :x {", {}},
    {"SELECT \"abc :x", "SELECT \"abc :x", {}},
    {"SELECT 1 /* :x", "SELECT 1 /* :x", {}},
    {"SELECT $q$ :x", "SELECT $q$ :x", {}},
    {"SELECT :\"abc", "SELECT $1", {"abc"}},
    {"SELECT 'a''", "SELECT 'a''", {}},
    // escape sequences
    {"{d '2024-03-01'}, { t '10:20:30' }, {ts'2024-03-01 10:20:30'}",
     "DATE '2024-03-01', TIME '10:20:30', TIMESTAMP '2024-03-01 10:20:30'", {}},
    {"{d :dia}, {bool 1}, {e 1.5E3}", "CAST($1 AS DATE), CAST(1 AS BOOLEAN), 1.5E3", {"dia"}},
    {"{fn UCASE(nome)}, {FN lcase( x )}, {fn NOW()}, {fn CurDate()}, {fn CURTIME()}",
     "upper(nome), lower(x), now(), current_date, localtime", {}},
    {"{fn LOCATE('a', nome)}, {fn IFNULL(a, 0)}, {fn MOD(a,2)}, {fn ROUND(v, 2)}",
     "strpos(nome, 'a'), coalesce(a, 0), mod(a, 2), round(v, 2)", {}},
    {"{fn DAYOFMONTH(d)}, {fn MONTH(d)}, {fn YEAR(:d)}", "extract(day from d), extract(month from d), extract(year from $1)",
     {"d"}},
    {"{fn SUBSTRING(s, 1, f(2, 3))}, {fn CONCAT('a,b', {fn LTRIM(x)})}, {fn LENGTH(x) + 1}",
     "substr(s, 1, f(2, 3)), concat('a,b', ltrim(x)), length(x) + 1", {}},
    {"{fn MYFUNC(a,b)}, {fn LOCATE(a, b, 2)}, {fn COALESCE(ARRAY[1,2], x)}",
     "MYFUNC(a, b), LOCATE(a, b, 2), COALESCE(ARRAY[1,2], x)", {}},
    {"{fn UCASE(:nome)} = {fn UCASE(?)}", "upper($1) = upper($2)", {"nome", "?"}},
    {"{id Nome Cliente}, {id \"x\"}, nome LIKE 'a\\_%' {escape '\\'}",
     "\"Nome Cliente\", \"x\", nome LIKE 'a\\_%' ESCAPE '\\'", {}},
    {"{iif(a > 1, 'x', 'y')}, {iif(:c, 1)}", "CASE WHEN a > 1 THEN 'x' ELSE 'y' END, CASE WHEN $1 THEN 1 END", {"c"}},
    {"SELECT * FROM t {limit(10)}; {limit(:skip, :rows)}", "SELECT * FROM t LIMIT 10; LIMIT $2 OFFSET $1",
     {"skip", "rows"}},
    {"FROM {oj a LEFT JOIN b ON a.id = b.id}", "FROM a LEFT JOIN b ON a.id = b.id", {}},
    {"a{if PostgreSQL} b{fi}c{if Oracle, MSSQL} :x ? {d 'x'}{fi}d :y", "a bcd $1", {"y"}},
    {"{if pg}1{if Oracle}2{fi}3{fi}{IF Postgres}4{FI}", "134", {}},
    {"x {fi} y", "x  y", {}},
    {"{abc 1, :x}, {}", "{abc 1, $1}, {}", {"x"}},
    {"WHERE id = '{6F9619FF-8B86-D011-B42D-00C04FC964FF}' OR id = {6F9619FF-8B86} OR g = {ABCD :x}",
     "WHERE id = '{6F9619FF-8B86-D011-B42D-00C04FC964FF}' OR id = {6F9619FF-8B86} OR g = {ABCD $1}", {"x"}},
    {"{fn UCASE({ABCD})}, g = {ABCD-1234", "upper({ABCD}), g = {ABCD-1234", {}},
    {"x } y", "x } y", {}},
    // nothing to rewrite: byte for byte
    {"SELECT a,\r\n\tb  \r\n FROM t\n\n  WHERE c = 'x' \t", "SELECT a,\r\n\tb  \r\n FROM t\n\n  WHERE c = 'x' \t", {}},
    {"", "", {}},
};

// EXPECT instead of ASSERT lets every case in the table report its failure, and SCOPED_TRACE tags
// each failure with its input.
TEST(SqlRewriter, RewritesEveryCase)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        const sql::RewrittenSql r = sql::rewrite(QString::fromUtf8(c.in));
        EXPECT_EQ(r.text.toStdString(), c.out);
        // Comparing whole lists also checks the order, so a name listed at the wrong index fails
        // even when the text matches.
        EXPECT_EQ(r.parameters, c.parameters);
    }
}

// 'ç' and 'ó' count as name characters, so all of :código becomes one parameter; the '&' inside
// the quoted text stays as it is.
TEST(SqlRewriter, NonAsciiNamesAndText)
{
    const sql::RewrittenSql r = sql::rewrite(u"WHERE descrição = :código AND x = 'São&Paulo'"_s);
    EXPECT_EQ(r.text, u"WHERE descrição = $1 AND x = 'São&Paulo'"_s);
    EXPECT_EQ(r.parameters, QStringList{u"código"_s});
}

// In Portuguese, naming what is missing or wrong.
TEST(SqlRewriter, BrokenEscapeSequencesNameWhatIsMissing)
{
    struct Broken {
        QString in;
        QString message;
    };
    const QString missing = u"Falta o caractere '%1' em uma sequência de escape da consulta: verifique as chaves { } fora "
                            "de aspas, que abrem e fecham essas sequências"_s;
    // %1 is the sequence's keyword, %2 the number of arguments received, and %3 and %4 the
    // accepted bounds. For example, iif with four arguments yields "recebeu 4 ... de 2 a 3".
    const QString arguments = u"A sequência de escape '{%1}' da consulta recebeu %2 argumento(s), mas aceita de %3 a %4: "
                              "verifique as vírgulas e os parênteses"_s;
    // A brace opened inside a dollar-quoted body must also be closed there, because sequences are
    // rewritten inside such bodies. The 5000 opening braces raise the nesting message, not a
    // missing '}' at the end of the text.
    const Broken cases[] = {
        {"SELECT {d '2024-03-01'", missing.arg('}')},
        {"SELECT {d '2024-03-01}'", missing.arg('}')}, // the quote swallows the brace
        {"SELECT {fn UCASE(x}", missing.arg(')')},
        {"SELECT {fn UCASE(x", missing.arg(')')},
        {"SELECT {fn CONCAT(a, b) ", missing.arg('}')},
        {"SELECT {ABC", missing.arg('}')}, // three hex digits open a sequence, four do not
        {"SELECT {fn NOW}", missing.arg('(')},
        {"SELECT {limit 10}", missing.arg('(')},
        {"$$ {d 'x' $$", missing.arg('}')},
        {"{if pg} a", u"Falta a sequência de escape '{fi}' que fecha o '{if}' da consulta"_s},
        {"{iif(a, b, c, d)}", arguments.arg("iif", "4", "2", "3")},
        {"{limit()}", arguments.arg("limit", "0", "1", "2")},
        {QString(5000, u'{'), u"A consulta tem sequências de escape umas dentro das outras em mais de 100 níveis: verifique "
                              "as chaves { } fora de aspas"_s},
    };
    for (const Broken& c : cases) {
        // left(40) keeps the trace short for the 5000-brace input.
        SCOPED_TRACE(c.in.left(40).toStdString());
        try {
            sql::rewrite(c.in);
            // Reaching this line means rewrite returned instead of throwing. An exception of a
            // type other than Error is not caught and fails the test as an error.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// Random texts built from the signs that drive the scanner: every one must end, with a
// result or a planivo::Error, and a text without ':', '?' and '{' must come back
// unchanged.
TEST(SqlRewriter, RandomTextsEndAndPlainOnesStayUnchanged)
{
    // A fixed seed gives every run the same 20000 texts, so a failure repeats.
    std::mt19937 random(20240301);
    // plainSigns is signs minus ':', '?' and '{', so nothing in a plain text can open a parameter
    // or an escape sequence. A lone '}' must still pass through, as in "x } y".
    const QString signs = u":?!&{}()[],'\"-/*$ \n\rab1_#.="_s;
    const QString plainSigns = u"!&}()[],'\"-/*$ \n\rab1_#.="_s;
    for (int i = 0; i < 20000; ++i) {
        QString any, plain;
        // Lengths run from 0 to 23, so the empty text is drawn too.
        const int length = int(random() % 24);
        for (int j = 0; j < length; ++j) {
            any += signs[random() % signs.size()];
            plain += plainSigns[random() % plainSigns.size()];
        }
        // For the full sign set only termination is checked: a result and an Error are both
        // accepted.
        try {
            sql::rewrite(any);
        } catch (const Error&) {
        }
        const sql::RewrittenSql r = sql::rewrite(plain);
        // ASSERT stops the test at the first plain text that changes, instead of reporting
        // thousands of failures.
        ASSERT_EQ(r.text, plain);
        ASSERT_TRUE(r.parameters.isEmpty());
    }
}

TEST(SqlRewriter, LongTextWithManyParameters)
{
    QString sql = u"SELECT 1"_s;
    const int count = 50000;
    // Each step adds a new name :p<i> used twice, a quoted '{x:<i>}' and a commented :q that must
    // both stay, and a {fn ABS} that becomes abs(). The text grows to roughly two million
    // characters.
    for (int i = 1; i <= count; ++i)
        sql += u" + :p%1 + '{x:%1}' /* :q */ + {fn ABS(:p%1)}"_s.arg(i);
    const sql::RewrittenSql r = sql::rewrite(sql);
    EXPECT_EQ(r.parameters.size(), count);
    // Only the tail is checked: the last step must carry $50000, which shows that numbering stays
    // in step to the end.
    EXPECT_TRUE(r.text.endsWith(u" + $%1 + '{x:%1}' /* :q */ + abs($%1)"_s.arg(count)));
}

} // namespace
