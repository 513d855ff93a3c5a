#pragma once
// The data grid of the windows: a table view over a Dataset (through a DatasetModel) with
// whole-row selection, in which the current row follows the dataset's current record and a
// row chosen in the grid becomes the dataset's current record. Rows are painted by
// PintarCelulaGrade: black on white, the selected row white on blue.
#include "platform/db/DatasetModel.h"

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace zorv::ui {

// Colours of a grid cell.
struct CoresCelula {
    QColor fonte;
    QColor fundo;
};

// The rule every data grid paints by: black text on white; the selected row white text on
// blue (red 62, green 158, blue 255).
CoresCelula CoresCelulaGrade(bool selecionada);

// Sets the colours of the rule on a cell about to be drawn (text, background and highlight, in
// every palette group), after which the default drawing paints it.
void PintarCelulaGrade(QStyleOptionViewItem& option);

// The delegate that paints cells by PintarCelulaGrade, then draws them the default way.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The option the cell is drawn with (for tests and for views that draw themselves).
    QStyleOptionViewItem opcaoCelula(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Shows a dataset; null detaches the grid (it shows nothing and moves nothing).
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const;
    db::DatasetModel* datasetModel() const { return m_model; }
    // The columns shown; empty = every field (see DatasetModel::setColumns).
    void setColumns(const QList<db::DatasetModel::Column>& columns);
    // The column (of those shown) that takes the width the others leave: the others are as
    // wide as their captions and the rows in sight need, also when rows come or change later.
    // By default every column has an equal share.
    void stretchColumn(int column);

    // The row the grid shows as current; -1 when none.
    int currentRow() const;

Q_SIGNALS:
    // The user asked for the row: double click, Enter or Return on it.
    void rowActivated(int row);
    // Choosing another row failed (the record in edit could not be posted); the grid stays on
    // the dataset's record.
    void moveFailed(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followDataset();
    void followView(const QModelIndex& current);
    void applyStretch();
    void fitColumns();

    db::DatasetModel* m_model;
    int m_stretchColumn = -1;
    bool m_syncing = false;
    bool m_fitPending = false;
};

} // namespace zorv::ui
