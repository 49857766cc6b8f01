#include "app/DataGrid.h"

#include "app/Messages.h"
#include "data/ResultSet.h"
#include "data/ResultSetModel.h"
#include "foundation/Error.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace planivo {

namespace {
constexpr int kMaxInitialColumnWidth = 320;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    // One stop in the Tab order, as every other control: Tab leaves the grid.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

void DataGrid::setResultSetModel(ResultSetModel* model)
{
    m_model = model;
    setModel(model);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_model->resultSet().setCurrentRow(current.row());
    });
    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::showNewResult);
    // Scrolling reads further blocks; a block that cannot be read goes to the error box.
    connect(model, &ResultSetModel::fetchFailed, this, [](const QString& message) { showErrorBox(Error(message)); });
}

// After an open the first row is current, and the grid shows it selected. The columns
// take the width of what the first rows hold, within reason.
void DataGrid::showNewResult()
{
    resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::min(columnWidth(c), kMaxInitialColumnWidth));
    const int row = m_model->resultSet().currentRow();
    if (row >= 0 && m_model->columnCount() > 0)
        setCurrentIndex(m_model->index(row, 0));
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    QTableView::keyPressEvent(event);
    if (!text.isEmpty())
        emit characterKeyPressed(text.at(0));
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit doubleClickedAnywhere();
    return QTableView::eventFilter(watched, event);
}

} // namespace planivo
