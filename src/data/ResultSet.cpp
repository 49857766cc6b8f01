#include "data/ResultSet.h"

#include "app/Busy.h"
#include "app/Error.h"
#include "app/Regional.h"
#include "app/TextCodec.h"
#include "data/Connection.h"
#include "data/SqlRewriter.h"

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

ResultHandle run(PGconn* conn, const QByteArray& command)
{
    return ResultHandle(PQexecParams(conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0),
                        &PQclear);
}

// Throws the server's message unless the result has the status expected.
void check(PGconn* conn, const ResultHandle& result, ExecStatusType expected)
{
    if (result && PQresultStatus(result.get()) == expected)
        return;
    QString message = result ? libraryMessage(PQresultErrorMessage(result.get())) : QString();
    if (message.isEmpty())
        message = connectionErrorText(conn);
    throw Error(message);
}

[[noreturn]] void throwNoResultSet()
{
    throw Error(QStringLiteral("The command does not return a result set"));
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
    return '"' + cursor.toLatin1() + '"';
}

} // namespace

ResultSet::ResultSet(QString name, Connection& connection, FetchMode mode, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_connection(connection), m_mode(mode)
{
}

ResultSet::~ResultSet()
{
    release();
}

void ResultSet::open()
{
    if (m_open)
        return;
    ChangeNotice notice(*this);
    if (!m_connection.isOpen())
        m_connection.open();
    const sql::RewrittenSql rewritten = sql::rewrite(sql());
    if (!rewritten.parameters.isEmpty())
        throw Error(QStringLiteral("The data type of parameter '%1' is unknown").arg(rewritten.parameters.first()));
    try {
        m_connection.ensureIsoDateStyle();
        if (m_mode == FetchMode::Blocks && startsWithSelectOrWith(rewritten.text))
            openRows(text::toLatin1(rewritten.text));
        else
            readWhole(text::toLatin1(rewritten.text));
        describeColumns();
    } catch (...) {
        release();
        throw;
    }
    m_current = m_rowCount > 0 ? 0 : -1;
    m_open = true;
}

// Blocks of 50 through a server-side cursor.
void ResultSet::openRows(const QByteArray& text)
{
    const QString cursor = m_connection.nextCursorName();
    BusyScope busy;
    const ResultHandle declared =
        run(m_connection.handle(), "DECLARE " + quotedName(cursor) + " CURSOR WITH HOLD FOR " + text);
    check(m_connection.handle(), declared, PGRES_COMMAND_OK);
    m_cursor = cursor;
    m_exhausted = false;
    fetchMore();
    if (m_results.empty() || PQnfields(m_results.front()) == 0)
        throwNoResultSet();
}

// One prepared statement, every row received at once. The statement is described before
// it runs, so a command that returns no rows is refused without being executed.
void ResultSet::readWhole(const QByteArray& text)
{
    PGconn* conn = m_connection.handle();
    BusyScope busy;
    check(conn, ResultHandle(PQprepare(conn, "", text.constData(), 0, nullptr), &PQclear), PGRES_COMMAND_OK);
    const ResultHandle described(PQdescribePrepared(conn, ""), &PQclear);
    check(conn, described, PGRES_COMMAND_OK);
    if (PQnfields(described.get()) == 0)
        throwNoResultSet();
    ResultHandle rows(PQexecPrepared(conn, "", 0, nullptr, nullptr, nullptr, 0), &PQclear);
    check(conn, rows, PGRES_TUPLES_OK);
    appendBlock(rows.release());
}

void ResultSet::fetchMore()
{
    if (m_cursor.isEmpty() || m_exhausted)
        return;
    ResultHandle block(nullptr, &PQclear);
    {
        BusyScope busy;
        block = run(m_connection.handle(),
                    "FETCH FORWARD " + QByteArray::number(kBlockSize) + " FROM " + quotedName(m_cursor));
    }
    try {
        check(m_connection.handle(), block, PGRES_TUPLES_OK);
    } catch (const Error&) {
        m_exhausted = true; // a failed block is not asked for again at every scroll
        throw;
    }
    const int rows = PQntuples(block.get());
    if (rows < kBlockSize)
        m_exhausted = true;
    if (rows == 0 && !m_results.empty())
        return;
    appendBlock(block.release());
    if (m_open)
        emit rowsAppended(m_rowCount);
}

void ResultSet::appendBlock(PGresult* block)
{
    m_results.push_back(block);
    m_rowCount += PQntuples(block);
}

void ResultSet::describeColumns()
{
    const PGresult* first = m_results.front();
    const int count = PQnfields(first);
    m_columns.clear();
    m_columns.reserve(count);
    for (int c = 0; c < count; ++c) {
        const QString base = QString::fromLatin1(PQfname(first, c));
        QString label = base;
        auto taken = [this](const QString& candidate) {
            for (const Column& column : m_columns)
                if (column.label.compare(candidate, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (int n = 1; taken(label); ++n)
            label = base + u'_' + QString::number(n);
        m_columns.push_back({label, valueKindOf(PQftype(first, c))});
    }
    m_formatter = std::make_unique<ValueFormatter>(Regional::current());
}

void ResultSet::close()
{
    if (!m_open)
        return;
    ChangeNotice notice(*this);
    release();
}

void ResultSet::release()
{
    if (!m_cursor.isEmpty() && m_connection.isOpen()) {
        BusyScope busy;
        run(m_connection.handle(), "CLOSE " + quotedName(m_cursor));
    }
    m_cursor.clear();
    m_exhausted = true;
    for (PGresult* result : m_results)
        PQclear(result);
    m_results.clear();
    m_columns.clear();
    m_rowCount = 0;
    m_current = -1;
    m_open = false;
}

int ResultSet::fieldIndex(const QString& field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (m_columns[c].label.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
}

void ResultSet::setCurrentRow(int row)
{
    if (row >= 0 && row < m_rowCount)
        m_current = row;
}

void ResultSet::first()
{
    m_current = m_rowCount > 0 ? 0 : -1;
}

void ResultSet::next()
{
    if (m_current < 0)
        return;
    if (m_current + 1 >= m_rowCount && canFetchMore())
        fetchMore();
    if (m_current + 1 < m_rowCount)
        ++m_current;
}

ResultSet::Cell ResultSet::locate(int row) const
{
    // Cursor blocks hold exactly kBlockSize rows each, but for the last one.
    if (m_results.size() == 1)
        return {m_results.front(), row};
    return {m_results[row / kBlockSize], row % kBlockSize};
}

bool ResultSet::isNullAt(int row, int column) const
{
    const Cell cell = locate(row);
    return PQgetisnull(cell.result, cell.row, column);
}

bool ResultSet::appendValueUtf8(int column, std::string& out) const
{
    if (m_current < 0)
        return false;
    const Cell cell = locate(m_current);
    if (PQgetisnull(cell.result, cell.row, column))
        return false;
    m_formatter->appendUtf8(m_columns[column].kind, PQgetvalue(cell.result, cell.row, column),
                            size_t(PQgetlength(cell.result, cell.row, column)), out);
    return true;
}

QString ResultSet::valueText(int column) const
{
    return m_current < 0 ? QString() : valueTextAt(m_current, column);
}

QString ResultSet::valueTextAt(int row, int column) const
{
    const Cell cell = locate(row);
    if (PQgetisnull(cell.result, cell.row, column))
        return QString();
    return m_formatter->text(m_columns[column].kind, PQgetvalue(cell.result, cell.row, column),
                             size_t(PQgetlength(cell.result, cell.row, column)));
}

} // namespace planivo
