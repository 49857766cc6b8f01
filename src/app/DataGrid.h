#pragma once

#include <QTableView>

namespace planivo {

class ResultSetModel;

// A read-only grid over a result set: whole-row selection that stays visible without the
// focus, no row indicator, resizable columns. The selected row is the result set's
// current row. It reports double-clicks anywhere on it (cells, titles, the empty space)
// and character keys, as the windows' choice handlers expect.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setResultSetModel(ResultSetModel* model);

signals:
    void doubleClickedAnywhere();
    void characterKeyPressed(QChar character);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNewResult();

    ResultSetModel* m_model = nullptr;
};

} // namespace planivo
