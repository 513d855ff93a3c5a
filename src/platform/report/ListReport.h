#pragma once
// A list report in bands, on A4 portrait pages: on every page the title band (the title, the
// issue date and time, "page n of m"), the column titles and the page footer (a text such as
// the company's name); the detail rows, as many as fit; after the last row the summary lines
// (label and value), on a page of their own when the last page has no room for them.
//
// Cells are text already formatted, each with its colour; a text wider than its column is cut
// with "...". The layout is worked out when the report is made, so the page count is known
// before any page is painted.
#include "PagedDocument.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <vector>

namespace zorv::report {

struct ListColumn {
    QString title;
    double width = 20; // millimetres
    Qt::Alignment align = Qt::AlignLeft;
};

struct ListCell {
    QString text;
    QColor colour = Qt::black;
};
using ListRow = std::vector<ListCell>;

struct ListSummaryLine {
    QString label;
    QString value;
};

struct ListReportTexts {
    QString title; // "Contas a Receber"
    QString issuedLabel = QStringLiteral("Emissão:");
    QString pageLabel = QStringLiteral("Pagina:");
    QString footer; // every page's foot
    QDateTime issued; // shown as "dd/MM/yyyy-hh:mm:ss"
};

class ListReport : public PagedDocument {
public:
    ListReport(ListReportTexts texts, std::vector<ListColumn> columns, std::vector<ListRow> rows,
               std::vector<ListSummaryLine> summary);

    QPageSize pageSize() const override { return QPageSize(QPageSize::A4); }
    int pageCount() const override { return m_pages; }
    void paintPage(Canvas& canvas, int index) const override;
    QString title() const override { return m_texts.title; }

    int rowsPerPage() const { return m_rowsPerPage; }
    const std::vector<ListRow>& rows() const { return m_rows; }

private:
    ListReportTexts m_texts;
    std::vector<ListColumn> m_columns;
    std::vector<ListRow> m_rows;
    std::vector<ListSummaryLine> m_summary;
    int m_rowsPerPage = 1;
    int m_pages = 1;
    bool m_summaryOwnPage = false;
};

} // namespace zorv::report
