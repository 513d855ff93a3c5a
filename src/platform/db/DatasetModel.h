#pragma once
// A Qt table model over a Dataset, for grids: one row per record, one column per chosen
// field, values formatted the Brazilian way (decimal comma, "dd/MM/yyyy"). It follows the
// dataset as it opens, scrolls, edits, inserts and deletes.
#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace zorv::db {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title; // the field's label or name when empty
        int decimals = -1; // numbers: places shown; -1 = the field's scale
        Qt::Alignment alignment = {}; // default: numbers right, the rest left
    };

    explicit DatasetModel(Dataset* dataset = nullptr, QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }
    // The columns shown; empty = every field of the dataset in its order.
    void setColumns(const QList<Column>& columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a grid shows for a value of a field.
    static QString displayText(const Value& v, const DatasetField& f, int decimals = -1);
    int fieldColumn(int column) const; // the dataset field shown in a model column, -1 if none

private:
    void rebuild();

    QPointer<Dataset> m_dataset;
    QList<Column> m_requested;
    QList<Column> m_columns;
    std::vector<int> m_fieldIndex;
};

} // namespace zorv::db
