/*
 * Keeps a table view and a dataset on the same record, in both directions. A row chosen in the
 * view goes through followView() to the dataset's moveTo(); a move, insertion or removal in the
 * dataset comes back through followDataset() to the selection. While followDataset() changes the
 * selection, m_syncing keeps followView() from answering it. Column widths follow the model's
 * signals: applyStretch() at once, fitColumns() later and in one go.
 */
#include "platform/ui/DataGrid.h"

#include "platform/core/Exceptions.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace zorv::ui {

CoresCelula CoresCelulaGrade(bool selecionada)
{
    if (selecionada) return {QColor(255, 255, 255), QColor(62, 158, 255)};
    return {QColor(0, 0, 0), QColor(255, 255, 255)};
}

void PintarCelulaGrade(QStyleOptionViewItem& option)
{
    const CoresCelula normal = CoresCelulaGrade(false);
    const CoresCelula selecionada = CoresCelulaGrade(true);
    // All three groups get the same colours, so the selected row does not change colour when the
    // window loses focus or the grid is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option.palette.setColor(g, QPalette::Text, normal.fonte);
        option.palette.setColor(g, QPalette::Base, normal.fundo);
        option.palette.setColor(g, QPalette::Highlight, selecionada.fundo);
        option.palette.setColor(g, QPalette::HighlightedText, selecionada.fonte);
    }
    option.backgroundBrush = (option.state & QStyle::State_Selected) ? selecionada.fundo : normal.fundo;
}

QStyleOptionViewItem GridCellDelegate::opcaoCelula(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Painted after initStyleOption(), so these colours win over any the model gives for the cell.
    PintarCelulaGrade(opt);
    return opt;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    PintarCelulaGrade(opt);
    QStyledItemDelegate::paint(painter, opt, index);
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new db::DatasetModel(nullptr, this))
{
    setModel(m_model);
    setItemDelegate(new GridCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // The row height follows the font: a font 16 pixels high gives rows of 22.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The palette colours the area that no cell covers, such as that below the last row.
    QPalette p = palette();
    p.setColor(QPalette::Base, CoresCelulaGrade(false).fundo);
    p.setColor(QPalette::Text, CoresCelulaGrade(false).fonte);
    setPalette(p);

    // setModel() gives the view a new selection model, so this connection must come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { followView(current); });
    // A reset drops the view's current index. The view's own handler was connected by setModel(),
    // so it runs first and this one then restores the dataset's row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyStretch);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &DataGrid::applyStretch);
    // The header fits its columns to the rows the model has when it is reset, not to a row
    // added or changed since, nor to the display formats a dataset takes right after it opens.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumns);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::fitColumns);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::fitColumns);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT rowActivated(index.row());
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(db::Dataset* dataset)
{
    // Without this a replaced dataset would go on moving the selection, and one set twice would be
    // connected twice.
    if (db::Dataset* old = m_model->dataset()) disconnect(old, nullptr, this, nullptr);
    m_model->setDataset(dataset);
    if (dataset) {
        // After the model's own handlers, which were connected first.
        connect(dataset, &db::Dataset::currentChanged, this, &DataGrid::followDataset);
        connect(dataset, &db::Dataset::rowInserted, this, &DataGrid::followDataset);
        connect(dataset, &db::Dataset::rowRemoved, this, &DataGrid::followDataset);
    }
    followDataset();
}

db::Dataset* DataGrid::dataset() const
{
    return m_model->dataset();
}

void DataGrid::setColumns(const QList<db::DatasetModel::Column>& columns)
{
    m_model->setColumns(columns);
}

void DataGrid::stretchColumn(int column)
{
    m_stretchColumn = column;
    // Sets the mode of the whole header, so the stretched column must be set again after it.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    applyStretch();
}

// The columns exist only once the dataset is open: the stretch is set again whenever they come.
void DataGrid::applyStretch()
{
    // With no columns yet, count() is 0 and the column is only remembered.
    if (m_stretchColumn >= 0 && m_stretchColumn < horizontalHeader()->count())
        horizontalHeader()->setSectionResizeMode(m_stretchColumn, QHeaderView::Stretch);
}

// Once per turn of the event loop, however many rows came.
void DataGrid::fitColumns()
{
    // With no stretched column the widths are equal shares and need no fitting. If 500 rows arrive
    // in one turn, the first signal queues the call and the other 499 return here.
    if (m_stretchColumn < 0 || m_fitPending) return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the resize, so a change that arrives during it can queue another.
            m_fitPending = false;
            // Called by name because resizeSections() is a protected slot of the header.
            QMetaObject::invokeMethod(horizontalHeader(), "resizeSections");
        },
        Qt::QueuedConnection);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::followDataset()
{
    if (m_syncing) return;
    m_syncing = true;
    db::Dataset* ds = m_model->dataset();
    // recNo() is used directly as a zero-based row of the model.
    const int row = ds && ds->isActive() ? ds->recNo() : -1;
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
        // Keeps the column the user was in; column 0 when there was no current cell.
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = m_model->index(row, col);
        // Emits currentRowChanged, which reaches followView() while m_syncing is still set and
        // stops there.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DataGrid::followView(const QModelIndex& current)
{
    if (m_syncing || !current.isValid()) return;
    db::Dataset* ds = m_model->dataset();
    // On the dataset's own row there is nothing to move, so a record in edit is not posted for it.
    if (!ds || !ds->isActive() || current.row() == ds->recNo()) return;
    try {
        ds->moveTo(current.row()); // a record in edit is posted first, as in any grid
    } catch (const std::exception& e) {
        // The record could not be posted: the grid goes back to it.
        followDataset();
        // Emitted after the selection is restored, so a handler that opens a message box finds the
        // grid already on the dataset's record.
        Q_EMIT moveFailed(messageOf(e));
        return;
    }
    // Takes the row from the dataset rather than from the request, so the view shows where the
    // dataset really stands.
    followDataset();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0) Q_EMIT rowActivated(currentRow());
        // Accepted even with no current row, so the key does not go on to a parent dialog and
        // press its default button.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zorv::ui
