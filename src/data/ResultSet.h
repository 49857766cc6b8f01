#pragma once

#include "data/ValueText.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <string>
#include <vector>

struct pg_result;
typedef struct pg_result PGresult;

namespace planivo {

class Connection;

// The rows of one answer, in libpq's own result buffers, with the columns' display
// labels; value texts are made on demand, so a million rows cost no more memory than
// libpq already holds. Shared: whoever holds them (an export) goes on reading them
// whatever happens to the result set that read them.
class ResultRows {
public:
    ResultRows() = default;
    ~ResultRows();
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    const QString& displayLabel(int column) const { return m_columns[column].label; }
    bool isNullAt(int row, int column) const;
    QString valueTextAt(int row, int column) const;
    // Appends the value text as UTF-8 (the export's path: no allocation); false, with
    // nothing appended, for a NULL.
    bool appendValueUtf8At(int row, int column, std::string& out) const;

private:
    friend class ResultSet;
    struct Column {
        QString label;
        ValueKind kind;
    };
    struct Cell {
        const PGresult* result;
        int row;
    };

    Cell locate(int row) const;

    std::vector<PGresult*> m_results;
    std::vector<Column> m_columns;
    std::unique_ptr<ValueFormatter> m_formatter;
    int m_rowCount = 0;
};

// A named object that opens SQL text on the connection and offers the columns (with
// display labels) and rows (with value texts) of the answer.
class ResultSet : public QObject {
    Q_OBJECT
public:
    enum class FetchMode { AllRows, Blocks };
    static constexpr int kBlockSize = 50;

    ResultSet(QString name, Connection& connection, FetchMode mode, QObject* parent = nullptr);
    ~ResultSet() override;

    const QString& name() const { return m_name; }

    // The SQL text is a list of lines: emptied, then given one text at a time.
    void clearSql() { m_sql.clear(); }
    void addSql(const QString& text) { m_sql << text; }
    QString sql() const { return m_sql.join(QStringLiteral("\r\n")); }

    // Rewrites and sends the text and reads the first rows. Throws planivo::Error and
    // stays closed on failure. Opening an open result set does nothing.
    void open();
    // Opens `text` as the SQL text while the current answer stays: only once the new one
    // has opened does it take the old one's place. On failure nothing has changed.
    void reopen(const QString& text);
    void close();
    bool isOpen() const { return m_open; }

    // Rows read so far; exact at the open for AllRows, 0 when closed.
    int rowCount() const { return m_rows ? m_rows->rowCount() : 0; }
    int columnCount() const { return m_rows ? m_rows->columnCount() : 0; }
    QString displayLabel(int column) const { return m_rows->displayLabel(column); }
    // The column whose display label matches without regard to letter case.
    // Throws "<name>: Field '<field>' not found", which is always so while closed.
    int fieldIndex(const QString& field) const;
    // The answer as it stands, for a reader that must outlive a close; null when closed.
    std::shared_ptr<const ResultRows> rows() const { return m_rows; }

    // The current row: the first after the open, -1 when there is none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void first();
    // On the last row, stays there (reading the next block first when there is one).
    void next();

    bool isNull(int column) const { return m_current < 0 || isNullAt(m_current, column); }
    QString valueText(int column) const;
    bool isNullAt(int row, int column) const { return m_rows->isNullAt(row, column); }
    QString valueTextAt(int row, int column) const { return m_rows->valueTextAt(row, column); }

    // False while another database call runs: a view repainting during a wait must not
    // start a second statement on the connection.
    bool canFetchMore() const;
    // Reads the next block; throws planivo::Error on failure.
    void fetchMore();

signals:
    // Around every open and close, so views can reset.
    void aboutToChange();
    void changed();
    // After a further block was read.
    void rowsAppended(int rowCount);

private:
    bool moreBlocks() const;
    void openRows(const QByteArray& text);
    void readWhole(const QByteArray& text);
    void appendBlock(PGresult* block);
    void describeColumns();
    bool cursorIsLive() const;
    // Lets go of the answer, and of its cursor on the server; answers the user's cancel of
    // that wait, if there was one.
    std::exception_ptr release();

    QString m_name;
    Connection& m_connection;
    FetchMode m_mode;
    QStringList m_sql;
    bool m_open = false;
    std::shared_ptr<ResultRows> m_rows;
    int m_current = -1;
    QString m_cursor;
    // The connection's session the cursor lives in: a reconnection ends it.
    quint64 m_session = 0;
    bool m_exhausted = true;
};

} // namespace planivo
