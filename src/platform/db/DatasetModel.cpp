/*
 * Presents the records of a Dataset as a read-only Qt table, one row per record and one column per
 * shown field. The requested columns are kept apart from the resolved ones: each rebuild matches
 * them by name to field positions, and cells and headers then go through that mapping. The
 * dataset's signals drive the model, so opening or closing it rebuilds the columns, while row
 * signals are passed on to views. Values are read from the dataset on demand and nothing is cached
 * here.
 */
#include "DatasetModel.h"

namespace zorv::db {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent)
{
    setDataset(dataset);
}

void DatasetModel::setDataset(Dataset* dataset)
{
    // Without this, signals of the previous dataset would go on resetting this model and
    // announcing rows it no longer shows.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::opened, this, &DatasetModel::rebuild);
        connect(dataset, &Dataset::closed, this, &DatasetModel::rebuild);
        connect(dataset, &Dataset::rowChanged, this, [this](int row) {
            // With no columns the right-hand index would be column -1, which is not a valid cell.
            if (row >= 0 && !m_columns.isEmpty()) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        connect(dataset, &Dataset::rowInserted, this, [this](int row) {
            beginInsertRows({}, row, row);
            endInsertRows();
        });
        connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
            beginRemoveRows({}, row, row);
            endRemoveRows();
        });
        // Once the columns are gone, rowCount answers 0 and fieldColumn -1, so neither leads to a
        // read of the destroyed dataset.
        connect(dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            m_fieldIndex.clear();
            endResetModel();
        });
    }
    // The dataset may already be open, in which case no opened signal is coming to fill the
    // columns.
    rebuild();
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    // Kept as asked for, because field positions are looked up again at each open and may differ
    // after the query changes.
    m_requested = columns;
    rebuild();
}

void DatasetModel::rebuild()
{
    beginResetModel();
    m_columns.clear();
    m_fieldIndex.clear();
    if (m_dataset && m_dataset->isActive()) {
        if (m_requested.isEmpty()) {
            for (int i = 0; i < m_dataset->fieldCount(); ++i) {
                m_columns.append(Column{m_dataset->field(i).name, {}, -1, {}});
                m_fieldIndex.push_back(i);
            }
        } else {
            for (const Column& c : m_requested) {
                m_columns.append(c);
                // An unknown field gives -1: its column stays, with blank cells, so both lists
                // keep the same length and order.
                m_fieldIndex.push_back(m_dataset->fieldIndex(c.field));
            }
        }
    }
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset || m_columns.isEmpty()) return 0;
    return m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DatasetModel::fieldColumn(int column) const
{
    return column >= 0 && size_t(column) < m_fieldIndex.size() ? m_fieldIndex[size_t(column)] : -1;
}

QString DatasetModel::displayText(const Value& v, const DatasetField& f, int decimals)
{
    if (v.isNull()) return {};
    switch (v.kind()) {
    case Value::Kind::Number: {
        const Scaled s = v.toScaled();
        // A negative decimals means the value's own scale: raw 1234 with scale 2 shows 2 places.
        // Only a whole number with no places wanted skips Money, so raw 42 with scale 0 gives
        // "42".
        const int places = decimals >= 0 ? decimals : s.scale;
        if (places == 0 && s.scale == 0) return QString::number(s.raw);
        return Money::fromScaledInteger(s.raw, s.scale).format(std::min(places, Money::Decimals));
    }
    case Value::Kind::Double: {
        // Two places unless told otherwise, with a decimal comma: 1.5 becomes "1,50".
        QString t = QString::number(v.toDouble(), 'f', decimals >= 0 ? decimals : 2);
        return t.replace(u'.', u',');
    }
    case Value::Kind::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case Value::Kind::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case Value::Kind::DateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Value::Kind::Bool: return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case Value::Kind::Bytes: return QStringLiteral("(dados)");
    default: return v.toString();
    }
    Q_UNUSED(f);
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataset) return {};
    const int fi = fieldColumn(index.column());
    if (fi < 0 || index.row() >= m_dataset->recordCount()) return {};
    const DatasetField& f = m_dataset->field(fi);
    const Column& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole: return displayText(m_dataset->valueAt(index.row(), fi), f, c.decimals);
    case Qt::TextAlignmentRole: {
        if (c.alignment) return int(c.alignment);
        // Decided by the field's kind rather than the cell's value, so a column aligns the same
        // way in rows where it is null.
        const bool number = f.kind == Value::Kind::Number || f.kind == Value::Kind::Double;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = m_columns[section];
    // The caption is the column's own title, then the field's label or name, and for an unresolved
    // field the name that was requested.
    if (!c.title.isEmpty()) return c.title;
    const int fi = fieldColumn(section);
    return fi >= 0 ? m_dataset->field(fi).displayName() : c.field;
}

} // namespace zorv::db
