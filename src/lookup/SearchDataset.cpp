/*
 * Runs a search statement through a Firebird query and serves its rows to Qt views as a flat table
 * that grows page by page. setStatement stores text and parameters, open prepares, binds and reads
 * the first page, and fetchMore adds pages while m_cursorOpen holds. m_columnField maps each grid
 * column to a position in m_fields, so rebuildColumns has to run whenever the fields or the
 * requested columns change. Cell text passes through displayText, while asText gives the plain
 * form of a value.
 */
#include "SearchDataset.h"

#include "platform/db/DatasetModel.h"

#include <ibase.h>

#include <cmath>

namespace zorv::lookup {

namespace {

bool isNumericType(int sqlType)
{
    return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64 || sqlType == SQL_FLOAT || sqlType == SQL_DOUBLE
           || sqlType == SQL_D_FLOAT;
}
bool isDateTimeType(int sqlType)
{
    return sqlType == SQL_TYPE_DATE || sqlType == SQL_TYPE_TIME || sqlType == SQL_TIMESTAMP;
}

// A display format of the old program ("dd/mm/yyyy hh:nn:ss", nn = minutes) as a Qt format.
QString qtDateFormat(const QString& format)
{
    // Letters are taken in runs of the same letter, whatever their case. "dd/mm/yyyy hh:nn:ss"
    // becomes "dd/MM/yyyy HH:mm:ss", and unknown letters are quoted so that Qt prints them as they
    // are.
    QString out;
    const QString f = format;
    bool afterHour = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c) ++n;
        const QString run = f.mid(i, n);
        if (c == u'd')
            out += QString(n, u'd');
        else if (c == u'y')
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == u'm')
            out += afterHour ? QString(n, u'm') : QString(n, u'M');
        else if (c == u'n')
            out += QString(n, u'm');
        else if (c == u'h')
            out += QString(n, u'H');
        else if (c == u's')
            out += QString(n, u's');
        else if (c == u'z')
            out += QString(n, u'z');
        else if (c.isLetter())
            out += u'\'' + run + u'\'';
        else
            out += run;
        // An m right after the hour means minutes, so "hh:mm" gives "HH:mm". Separators leave the
        // flag alone, and the next letter run other than h clears it.
        if (c == u'h')
            afterHour = true;
        else if (c.isLetter())
            afterHour = false;
        i += n;
    }
    return out;
}

// A number shown by a format like "#,##0.00" (places after the point, thousands by the comma).
QString formatNumber(const db::Value& v, const QString& format)
{
    // For "#,##0.00" this counts two places, and the comma turns on the thousands separator.
    const qsizetype dot = format.indexOf(u'.');
    int places = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i) ++places;
    const bool thousands = format.contains(u',');
    db::Scaled s;
    // A double is first rounded to four places: 1234.5 becomes 12345000 with scale 4. Other kinds
    // carry their own scale.
    if (v.kind() == db::Value::Kind::Double) {
        s = db::Scaled{qint64(std::llround(v.toDouble() * 10000.0)), 4};
    } else {
        s = v.toScaled();
    }
    // A power of ten above 18 does not fit a signed 64-bit integer, so such a value is shown as
    // its own text, unformatted.
    if (s.scale > 18) return v.toString();
    const Money m = Money::fromScaledInteger(s.raw, s.scale);
    return m.format(std::min(places, Money::Decimals), thousands);
}

} // namespace

SearchDataset::SearchDataset(db::Connection* connection, QObject* parent) : QAbstractTableModel(parent), m_conn(connection) {}

SearchDataset::~SearchDataset() = default;

void SearchDataset::setConnection(db::Connection* connection)
{
    // Order matters: close still needs the old query, and a statement prepared on the old
    // connection cannot serve the new one, so its text is forgotten too. The connection is
    // borrowed and not deleted here.
    if (connection == m_conn) return;
    close();
    m_query.reset();
    m_preparedSql.clear();
    m_conn = connection;
}

void SearchDataset::setStatement(const QString& sql, const db::Params& params)
{
    // The prepared query stays; open compares m_preparedSql with the new text to decide on reuse,
    // so changing the parameters alone costs no new prepare.
    close();
    m_sql = sql;
    m_params = params;
}

int SearchDataset::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void SearchDataset::open()
{
    close();
    if (!m_conn) throw db::Error(QStringLiteral("Conexão Inválida"));
    // The hook runs before the model reset starts, so it may still call setStatement, whose close
    // returns at once here.
    if (beforeOpen) beforeOpen(*this);
    beginResetModel();
    try {
        // The statement stays prepared while its text does not change.
        if (!m_query || m_preparedSql != m_sql) {
            m_query = std::make_unique<db::Query>(*m_conn, m_sql);
            m_preparedSql = m_sql;
        }
        m_query->clearParams();
        for (const auto& [name, value] : m_params)
            if (m_query->hasParam(name)) m_query->bind(name, value);
        m_query->open();
        m_fields = m_query->fields();
        m_cursorOpen = true;
        m_open = true;
        readRows(pageSize);
    } catch (...) {
        // A failed open drops the query, so the next attempt prepares afresh. The reset must be
        // ended before rethrowing, or the views would stay stuck in it.
        m_query.reset();
        m_preparedSql.clear();
        m_fields.clear();
        m_rows.clear();
        m_open = false;
        m_cursorOpen = false;
        rebuildColumns();
        endResetModel();
        throw;
    }
    rebuildColumns();
    endResetModel();
    if (afterOpen) afterOpen(*this);
}

void SearchDataset::close()
{
    if (!m_open && m_rows.empty() && !m_cursorOpen) return;
    beginResetModel();
    if (m_query && m_cursorOpen) {
        // An error while closing is swallowed, as the rows are being discarded anyway. The query
        // object is kept for a later open of the same text.
        try {
            m_query->close();
        } catch (...) {}
    }
    m_cursorOpen = false;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    rebuildColumns();
    endResetModel();
}

// Appends without telling the views, so a caller must be inside a model reset or announce the rows
// itself, as fetchMore does. Rows refused by the filter do not count towards the page, and running
// out of rows clears m_cursorOpen.
int SearchDataset::readRows(int count)
{
    int added = 0;
    while (m_cursorOpen && added < count) {
        if (!m_query->next()) {
            m_cursorOpen = false;
            break;
        }
        if (filtered && filterRecord && !filterRecord(this, m_query->row())) continue;
        m_rows.push_back(m_query->row());
        ++added;
    }
    return added;
}

// Each pass adds rows or closes the cursor, so the loop ends, provided pageSize is above zero.
void SearchDataset::fetchAll()
{
    while (m_cursorOpen) fetchMore({});
}

void SearchDataset::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_requested = columns;
    rebuildColumns();
    endResetModel();
}

void SearchDataset::rebuildColumns()
{
    m_columns.clear();
    m_columnField.clear();
    if (m_requested.isEmpty()) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            m_columns.append(Column{m_fields[i].name, m_fields[i].name});
            m_columnField.push_back(int(i));
        }
    } else {
        // A requested name the statement lacks keeps its column but maps to -1, which data shows
        // as blank.
        for (const Column& c : m_requested) {
            m_columns.append(c);
            m_columnField.push_back(fieldIndex(c.FieldName));
        }
    }
}

void SearchDataset::setDisplayFormat(const QString& fieldName, const QString& format)
{
    // Keys are uppercase to match the lookup in displayText. Formats outlive close and
    // setStatement.
    m_formats.insert(fieldName.toUpper(), format);
}

int SearchDataset::fieldOfColumn(int column) const
{
    return column >= 0 && size_t(column) < m_columnField.size() ? m_columnField[size_t(column)] : -1;
}

QString SearchDataset::asText(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Null: return {};
    case db::Value::Kind::Number: return db::scaledText(v.toScaled(), u',', true);
    case db::Value::Kind::Double: {
        QString t = QString::number(v.toDouble(), 'g', 15);
        return t.replace(u'.', u',');
    }
    case db::Value::Kind::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::Value::Kind::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case db::Value::Kind::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case db::Value::Kind::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight counts as no time given, so 31/12/2024 00:00:00 is written as "31/12/2024".
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: return v.toString();
    }
}

QString SearchDataset::displayText(int row, int fi) const
{
    if (fi < 0 || size_t(fi) >= m_fields.size()) return {};
    const db::Value& v = value(row, fi);
    if (v.isNull()) return {};
    const db::FieldInfo& f = m_fields[size_t(fi)];
    const auto fmt = m_formats.constFind(f.name.toUpper());
    if (fmt != m_formats.constEnd() && !fmt->isEmpty()) {
        if (isNumericType(f.sqlType)) return formatNumber(v, *fmt);
        if (v.kind() == db::Value::Kind::Date) return QDateTime(v.toDate(), QTime(0, 0)).toString(qtDateFormat(*fmt));
        if (v.kind() == db::Value::Kind::Time) return v.toTime().toString(qtDateFormat(*fmt));
        if (v.kind() == db::Value::Kind::DateTime) return v.toDateTime().toString(qtDateFormat(*fmt));
    }
    db::DatasetField df;
    df.name = f.name;
    return db::DatasetModel::displayText(v, df);
}

int SearchDataset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SearchDataset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SearchDataset::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const int fi = fieldOfColumn(index.column());
    if (fi < 0) return {};
    if (role == Qt::DisplayRole) return displayText(index.row(), fi);
    if (role == Qt::TextAlignmentRole) {
        const bool number = isNumericType(m_fields[size_t(fi)].sqlType);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant SearchDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].Title.isEmpty() ? m_columns[section].FieldName : m_columns[section].Title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SearchDataset::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_cursorOpen;
}

void SearchDataset::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_cursorOpen) return;
    // Read first, then announce: the rows a page adds are known only after reading it.
    const int before = int(m_rows.size());
    const int added = readRows(pageSize);
    if (added <= 0) return;
    // readRows appended directly; tell the views about the new rows.
    std::vector<std::vector<db::Value>> tail(m_rows.begin() + before, m_rows.end());
    // With 100 rows present and 50 read, rows 100 to 149 are announced. The tail is taken out and
    // put back because beginInsertRows must be called before the model grows.
    m_rows.resize(size_t(before));
    beginInsertRows({}, before, before + added - 1);
    for (auto& r : tail) m_rows.push_back(std::move(r));
    endInsertRows();
}

void SetFieldDisplayFormat(SearchDataset& DataSet, const QString& FieldName, const QString& Text)
{
    // An unknown name, for instance before open, still registers the format; only a field known to
    // be neither number nor date is refused.
    const int i = DataSet.fieldIndex(FieldName);
    if (i >= 0 && !isNumericType(DataSet.field(i).sqlType) && !isDateTimeType(DataSet.field(i).sqlType)) return;
    DataSet.setDisplayFormat(FieldName, Text);
}

} // namespace zorv::lookup
