#include "data/ResultSet.h"

#include "data/Connection.h"
#include "data/ServerWait.h"
#include "data/SqlRewriter.h"
#include "foundation/Busy.h"
#include "foundation/Error.h"
#include "foundation/Regional.h"
#include "foundation/TextCodec.h"

#include <libpq-fe.h>

namespace planivo {

namespace {

// Tells views before and after the result set changes, also when the change fails.
class ChangeNotice {
public:
    explicit ChangeNotice(ResultSet& rs) : m_rs(rs) { emit m_rs.aboutToChange(); }
    ~ChangeNotice() { emit m_rs.changed(); }

private:
    ResultSet& m_rs;
};

using ResultHandle = std::unique_ptr<PGresult, decltype(&PQclear)>;

ResultHandle run(Connection& connection, const QByteArray& command)
{
    return ResultHandle(connection.exec(command), &PQclear);
}

// Throws the server's message unless the result has the status expected.
void check(Connection& connection, const ResultHandle& result, ExecStatusType expected)
{
    if (result && PQresultStatus(result.get()) == expected)
        return;
    throw connection.commandError(result.get());
}

[[noreturn]] void throwNoResultSet()
{
    throw Error(QStringLiteral("O comando não retorna linhas: só uma consulta que retorna linhas (um SELECT, por "
                               "exemplo) pode ser visualizada e exportada"));
}

// The program fills only the placeholders of the period and the company; any other
// parameter is left without a value or a type.
[[noreturn]] void throwParameterLeft(const QString& name)
{
    const QString reference = name == u'?' ? name : u':' + name;
    throw Error(QStringLiteral("O tipo de dado do parâmetro %1 é desconhecido: a consulta só recebe :data_inicial, "
                               ":data_final e :empresa. Troque %1 por um valor ou, se faz parte de um texto, ponha-o "
                               "entre aspas")
                    .arg(reference));
}

bool startsWithSelectOrWith(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
    return rest.startsWith(u"SELECT", Qt::CaseInsensitive) || rest.startsWith(u"WITH", Qt::CaseInsensitive);
}

QByteArray quotedName(const QString& cursor)
{
    return '"' + cursor.toUtf8() + '"';
}

} // namespace

ResultRows::~ResultRows()
{
    for (PGresult* result : m_results)
        PQclear(result);
}

ResultRows::Cell ResultRows::locate(int row) const
{
    // Cursor blocks hold exactly kBlockSize rows each, but for the last one.
    if (m_results.size() == 1)
        return {m_results.front(), row};
    return {m_results[row / ResultSet::kBlockSize], row % ResultSet::kBlockSize};
}

bool ResultRows::isNullAt(int row, int column) const
{
    const Cell cell = locate(row);
    return PQgetisnull(cell.result, cell.row, column);
}

bool ResultRows::appendValueUtf8At(int row, int column, std::string& out) const
{
    const Cell cell = locate(row);
    if (PQgetisnull(cell.result, cell.row, column))
        return false;
    m_formatter->appendUtf8(m_columns[column].kind, PQgetvalue(cell.result, cell.row, column),
                            size_t(PQgetlength(cell.result, cell.row, column)), out);
    return true;
}

QString ResultRows::valueTextAt(int row, int column) const
{
    const Cell cell = locate(row);
    if (PQgetisnull(cell.result, cell.row, column))
        return QString();
    return m_formatter->text(m_columns[column].kind, PQgetvalue(cell.result, cell.row, column),
                             size_t(PQgetlength(cell.result, cell.row, column)));
}

ResultSet::ResultSet(QString name, Connection& connection, FetchMode mode, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_connection(connection), m_mode(mode)
{
}

// Result sets go at the program's end, just before their connection: the cursor goes with
// the connection, without a word to a server that may no longer answer.
ResultSet::~ResultSet()
{
    m_cursor.clear();
    release();
}

void ResultSet::open()
{
    if (m_open)
        return;
    ChangeNotice notice(*this);
    BusyScope busy;
    if (!m_connection.isOpen())
        m_connection.open();
    const sql::RewrittenSql rewritten = sql::rewrite(sql());
    if (!rewritten.parameters.isEmpty())
        throwParameterLeft(rewritten.parameters.first());
    const QByteArray text = m_connection.encode(rewritten.text);
    m_rows = std::make_shared<ResultRows>();
    try {
        m_connection.ensureIsoDateStyle();
        if (m_mode == FetchMode::Blocks && startsWithSelectOrWith(rewritten.text))
            openRows(text);
        else
            readWhole(text);
        describeColumns();
    } catch (...) {
        release();
        throw;
    }
    m_current = rowCount() > 0 ? 0 : -1;
    m_open = true;
}

void ResultSet::reopen(const QString& text)
{
    ResultSet next(m_name, m_connection, m_mode);
    next.addSql(text);
    next.open();
    ChangeNotice notice(*this);
    release();
    std::swap(m_sql, next.m_sql);
    std::swap(m_open, next.m_open);
    std::swap(m_rows, next.m_rows);
    std::swap(m_current, next.m_current);
    std::swap(m_cursor, next.m_cursor);
    std::swap(m_session, next.m_session);
    std::swap(m_exhausted, next.m_exhausted);
}

// Blocks of 50 through a server-side cursor.
void ResultSet::openRows(const QByteArray& text)
{
    const QString cursor = m_connection.nextCursorName();
    const ResultHandle declared =
        run(m_connection, "DECLARE " + quotedName(cursor) + " CURSOR WITH HOLD FOR " + text);
    check(m_connection, declared, PGRES_COMMAND_OK);
    m_cursor = cursor;
    m_session = m_connection.session();
    m_exhausted = false;
    fetchMore();
    if (m_rows->m_results.empty() || PQnfields(m_rows->m_results.front()) == 0)
        throwNoResultSet();
}

// One prepared statement, every row received at once. The statement is described before
// it runs, so a command that returns no rows is refused without being executed.
void ResultSet::readWhole(const QByteArray& text)
{
    check(m_connection, ResultHandle(m_connection.prepare(text), &PQclear), PGRES_COMMAND_OK);
    const ResultHandle described(m_connection.describePrepared(), &PQclear);
    check(m_connection, described, PGRES_COMMAND_OK);
    if (PQnfields(described.get()) == 0)
        throwNoResultSet();
    ResultHandle rows(m_connection.execPrepared(), &PQclear);
    check(m_connection, rows, PGRES_TUPLES_OK);
    appendBlock(rows.release());
}

// A cursor ends with the session that declared it: after a reconnection there is none.
bool ResultSet::cursorIsLive() const
{
    return !m_cursor.isEmpty() && m_connection.isOpen() && m_connection.session() == m_session;
}

bool ResultSet::moreBlocks() const
{
    return m_open && !m_exhausted && cursorIsLive();
}

bool ResultSet::canFetchMore() const
{
    return moreBlocks() && !databaseCallInProgress();
}

void ResultSet::fetchMore()
{
    if (m_exhausted || !cursorIsLive())
        return;
    BusyScope busy;
    ResultHandle block(nullptr, &PQclear);
    try {
        block = run(m_connection,
                    "FETCH FORWARD " + QByteArray::number(kBlockSize) + " FROM " + quotedName(m_cursor));
        check(m_connection, block, PGRES_TUPLES_OK);
    } catch (const Error&) {
        m_exhausted = true; // a failed block is not asked for again at every scroll
        throw;
    }
    const int rows = PQntuples(block.get());
    if (rows < kBlockSize)
        m_exhausted = true;
    if (rows == 0 && !m_rows->m_results.empty())
        return;
    appendBlock(block.release());
    if (m_open)
        emit rowsAppended(rowCount());
}

void ResultSet::appendBlock(PGresult* block)
{
    m_rows->m_results.push_back(block);
    m_rows->m_rowCount += PQntuples(block);
}

// Display labels: a name that repeats an earlier column's takes "_" and the smallest
// number that makes it unique in the whole result, so it never takes the name of a
// column further on. Letter case does not tell names apart, as in field lookups.
void ResultSet::describeColumns()
{
    const PGresult* first = m_rows->m_results.front();
    const int count = PQnfields(first);
    QStringList names;
    for (int c = 0; c < count; ++c)
        names << m_connection.decode(PQfname(first, c));
    std::vector<ResultRows::Column>& columns = m_rows->m_columns;
    columns.clear();
    columns.reserve(count);
    const auto taken = [&](const QString& candidate) {
        for (const ResultRows::Column& column : columns)
            if (column.label.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (int c = 0; c < count; ++c) {
        QString label = names[c];
        if (taken(label)) {
            int n = 0;
            do
                label = names[c] + u'_' + QString::number(++n);
            while (taken(label) || names.contains(label, Qt::CaseInsensitive));
        }
        columns.push_back({label, valueKindOf(PQftype(first, c))});
    }
    m_rows->m_formatter = std::make_unique<ValueFormatter>(Regional::current(), m_connection.textEncoding());
}

void ResultSet::close()
{
    if (!m_open)
        return;
    ChangeNotice notice(*this);
    // The user cancelled the wait for the server to let go of the cursor: what was to
    // follow the close is cancelled with it.
    if (const std::exception_ptr cancel = release())
        std::rethrow_exception(cancel);
}

std::exception_ptr ResultSet::release()
{
    std::exception_ptr cancel;
    if (cursorIsLive()) {
        try {
            run(m_connection, "CLOSE " + quotedName(m_cursor));
        } catch (const CancelledByUser&) {
            cancel = std::current_exception();
        } catch (const Error&) {
            // The cursor goes with the connection at the latest.
        }
    }
    m_cursor.clear();
    m_exhausted = true;
    m_rows.reset();
    m_current = -1;
    m_open = false;
    return cancel;
}

int ResultSet::fieldIndex(const QString& field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (m_rows->displayLabel(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
}

void ResultSet::setCurrentRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_current = row;
}

void ResultSet::first()
{
    m_current = rowCount() > 0 ? 0 : -1;
}

void ResultSet::next()
{
    if (m_current < 0)
        return;
    if (m_current + 1 >= rowCount() && moreBlocks())
        fetchMore();
    if (m_current + 1 < rowCount())
        ++m_current;
}

QString ResultSet::valueText(int column) const
{
    return m_current < 0 ? QString() : valueTextAt(m_current, column);
}

} // namespace planivo
