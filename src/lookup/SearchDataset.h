#pragma once
// The rows of a search statement for a grid, fetched on demand: opening reads the first page,
// and the grid asks for more as it scrolls, so a search that matches a whole table reads only
// what is shown. Also the count statement's dataset of the search dialog.
#include "EstSearchDialogTypes.h"
#include "platform/db/Query.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace zorv::lookup {

class SearchDataset : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString FieldName;
        QString Title;
    };

    explicit SearchDataset(db::Connection* connection = nullptr, QObject* parent = nullptr);
    ~SearchDataset() override;

    void setConnection(db::Connection* connection);
    db::Connection* connection() const { return m_conn; }

    // The statement and its parameter values (closes the dataset).
    void setStatement(const QString& sql, const db::Params& params = {});
    const QString& sql() const { return m_sql; }
    const db::Params& params() const { return m_params; }

    // Runs beforeOpen, opens the cursor, reads the first page, runs afterOpen. Throws the
    // database layer's errors.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rows.empty(); }
    bool atEnd() const { return !m_query || !m_cursorOpen; }
    // Reads the remaining rows.
    void fetchAll();

    int fieldCount() const { return int(m_fields.size()); }
    const db::FieldInfo& field(int i) const { return m_fields.at(size_t(i)); }
    int fieldIndex(const QString& name) const; // -1 when absent
    int recordCount() const { return int(m_rows.size()); } // rows read so far
    const std::vector<db::Value>& rowValues(int row) const { return m_rows.at(size_t(row)); }
    const db::Value& value(int row, int col) const { return m_rows.at(size_t(row)).at(size_t(col)); }

    // The grid: the columns shown, by field name (a name the statement lacks shows nothing);
    // empty = every field of the statement.
    void setColumns(const QList<Column>& columns);
    // A display format for a numeric or date-time field ("#,##0.00", "dd/mm/yyyy hh:nn").
    void setDisplayFormat(const QString& fieldName, const QString& format);
    QString displayText(int row, int fieldIndex) const;
    int fieldOfColumn(int column) const;

    // A value as the result record holds it: decimal comma, "dd/mm/yyyy", no thousands.
    static QString asText(const db::Value& v);

    int pageSize = 100;
    std::function<void(SearchDataset&)> beforeOpen;
    std::function<void(SearchDataset&)> afterOpen;
    // The host's record filter; applies while `filtered`.
    TFilterRecordEvent filterRecord;
    bool filtered = false;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Reads up to `count` more rows (that pass the filter); returns how many were added.
    int readRows(int count);
    void rebuildColumns();

    db::Connection* m_conn;
    QString m_sql;
    db::Params m_params;
    std::unique_ptr<db::Query> m_query;
    QString m_preparedSql;
    bool m_open = false;
    bool m_cursorOpen = false;
    std::vector<db::FieldInfo> m_fields;
    std::vector<std::vector<db::Value>> m_rows;
    QList<Column> m_requested;
    QList<Column> m_columns;
    std::vector<int> m_columnField;
    QHash<QString, QString> m_formats;
};

// Gives a result column a display format when it is a numeric or date-time column.
void SetFieldDisplayFormat(SearchDataset& DataSet, const QString& FieldName, const QString& Text);

} // namespace zorv::lookup
