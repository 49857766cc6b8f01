#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace planivo {

class ResultSet;

// A read-only table over a result set for the grids: column titles are the display
// labels, rows come 50 at a time as the view scrolls past the last one shown (rows the
// result set holds already, then its further blocks), and a closed result set is an
// empty table without columns. The row count changes only between begin/end
// notifications, never from inside data().
class ResultSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultSetModel(ResultSet& resultSet, QObject* parent = nullptr);

    ResultSet& resultSet() const { return m_resultSet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Reading a further block failed; the grid's owner reports it.
    void fetchFailed(const QString& message);

private:
    void onRowsAppended(int rowCount);
    void showRows(int rowCount);

    ResultSet& m_resultSet;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace planivo
