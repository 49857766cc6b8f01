/*
 * Presents a result set to Qt item views as a flat table whose shown row count m_rows grows in
 * steps of 50. It first shows rows the result set already holds, then asks it for further blocks.
 * Resets follow the result set's aboutToChange/changed pair, and rowsAppended inserts the rows of
 * each new block. rowCount() and columnCount() answer from these cached counts rather than from
 * the result set.
 */
#include "data/ResultSetModel.h"

#include "data/ResultSet.h"
#include "foundation/Error.h"

#include <algorithm>

namespace planivo {

ResultSetModel::ResultSetModel(ResultSet& resultSet, QObject* parent)
    : QAbstractTableModel(parent), m_resultSet(resultSet)
{
    connect(&resultSet, &ResultSet::aboutToChange, this, [this] { beginResetModel(); });
    connect(&resultSet, &ResultSet::changed, this, [this] {
        // After every reset only the first block is shown, even when the result set read all rows
        // at once: 120 rows held show as 50.
        m_rows = std::min(m_resultSet.rowCount(), int(ResultSet::kBlockSize));
        m_columns = m_resultSet.isOpen() ? m_resultSet.columnCount() : 0;
        endResetModel();
    });
    connect(&resultSet, &ResultSet::rowsAppended, this, &ResultSetModel::onRowsAppended);
    // Catches up with a result set that is already open when the model is made.
    m_rows = std::min(resultSet.rowCount(), int(ResultSet::kBlockSize));
    m_columns = resultSet.isOpen() ? resultSet.columnCount() : 0;
}

int ResultSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ResultSetModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    // A grid row is one line high: line breaks inside a value show as blanks.
    QString text = m_resultSet.valueTextAt(index.row(), index.column());
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_columns)
        return {};
    return m_resultSet.displayLabel(section);
}

Qt::ItemFlags ResultSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ResultSetModel::canFetchMore(const QModelIndex& parent) const
{
    // More rows come either from rows already held but not yet shown, or from a further block; the
    // second is refused while another database call runs.
    return !parent.isValid() && (m_rows < m_resultSet.rowCount() || m_resultSet.canFetchMore());
}

void ResultSetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    if (m_rows < m_resultSet.rowCount()) {
        // For example, with 120 rows held and 50 shown, this shows 100 and then 120; only after
        // that does scrolling reach the server.
        showRows(std::min(m_rows + ResultSet::kBlockSize, m_resultSet.rowCount()));
        return;
    }
    try {
        // Success arrives through rowsAppended and showRows, not here; a failure goes to the
        // grid's owner instead of escaping into the view's code.
        m_resultSet.fetchMore();
    } catch (const Error& error) {
        emit fetchFailed(error.message());
    }
}

void ResultSetModel::onRowsAppended(int rowCount)
{
    showRows(rowCount);
}

void ResultSetModel::showRows(int rowCount)
{
    // A block without new rows, or a count already shown, inserts nothing.
    if (rowCount <= m_rows)
        return;
    beginInsertRows({}, m_rows, rowCount - 1);
    m_rows = rowCount;
    endInsertRows();
}

} // namespace planivo
