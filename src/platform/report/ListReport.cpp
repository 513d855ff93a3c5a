/*
 * Splits a table into fixed-height rows over A4 pages and paints each page from its index alone.
 * The constructor settles the rows per page, the page count and whether the summary needs its own
 * page; paintPage relies on these figures and on the same millimetre constants. A change to a
 * height or top position therefore moves both the pagination and the drawing, which must keep
 * agreeing.
 */
#include "ListReport.h"

#include "Canvas.h"

#include <algorithm>

namespace zorv::report {

namespace {

// Millimetres of the A4 page.
constexpr double kMargin = 10;
// The 210 mm of A4 less a 10 mm margin on each side; column widths are expected to add up to no
// more than this.
constexpr double kWidth = 190;
constexpr double kColumnsTop = 24; // the column titles, under the title band
constexpr double kColumnsHeight = 5;
// 24 + 5 + 1 = 30 mm, leaving a millimetre under the column titles.
constexpr double kRowsTop = kColumnsTop + kColumnsHeight + 1;
constexpr double kRowHeight = 4.5;
constexpr double kFooterTop = 282; // the page footer
constexpr double kSummaryLine = 5.5;

QFont rowFont()
{
    return fonts::sans(7.5);
}

} // namespace

ListReport::ListReport(ListReportTexts texts, std::vector<ListColumn> columns, std::vector<ListRow> rows,
                       std::vector<ListSummaryLine> summary)
    : m_texts(std::move(texts)), m_columns(std::move(columns)), m_rows(std::move(rows)), m_summary(std::move(summary))
{
    // Keeps 1 mm clear above the footer: (282 - 1 - 30) / 4.5 = 55.8, so 55 whole rows.
    m_rowsPerPage = std::max(1, int((kFooterTop - 1 - kRowsTop) / kRowHeight));
    const int n = int(m_rows.size());
    // Rounded up, so 56 rows take 2 pages; an empty list still gets one page with its headings.
    m_pages = std::max(1, (n + m_rowsPerPage - 1) / m_rowsPerPage);
    // Rows on the last detail page: 110 rows fill 2 pages and leave 55 here, not 0.
    const int onLast = n - (m_pages - 1) * m_rowsPerPage;
    const double free = kFooterTop - 1 - (kRowsTop + onLast * kRowHeight);
    // The 2 mm are the gaps above and below the summary's rule. A full page of 55 rows has 3.5 mm
    // free: one summary line needs 7.5 and moves to a new page, while an empty summary needs 2 and
    // never adds one.
    if (free < 2 + kSummaryLine * double(m_summary.size())) {
        m_summaryOwnPage = true;
        ++m_pages;
    }
}

void ListReport::paintPage(Canvas& c, int index) const
{
    // ---- title band ----
    c.text(QRectF(kMargin, 8, 130, 9), m_texts.title, fonts::sans(14, true));
    const QString issued = m_texts.issuedLabel + QStringLiteral(" ") + m_texts.issued.toString(QStringLiteral("dd/MM/yyyy"))
                           + QStringLiteral("-") + m_texts.issued.toString(QStringLiteral("hh:mm:ss"));
    c.text(QRectF(kMargin + 120, 8, 70, 4.5), issued, fonts::sans(8), Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(kMargin + 120, 12.5, 70, 4.5), QStringLiteral("%1 %2 de %3").arg(m_texts.pageLabel).arg(index + 1).arg(m_pages),
           fonts::sans(8), Qt::AlignRight | Qt::AlignVCenter);
    c.line(kMargin, 19, kMargin + kWidth, 19, 0.4);

    // ---- column titles ----
    c.fill(QRectF(kMargin, kColumnsTop, kWidth, kColumnsHeight), QColor(225, 225, 225));
    double x = kMargin;
    const QFont titleFont = fonts::sans(7.5, true);
    for (const ListColumn& col : m_columns) {
        c.text(QRectF(x + 0.5, kColumnsTop, col.width - 1, kColumnsHeight), col.title, titleFont, col.align | Qt::AlignVCenter);
        x += col.width;
    }

    // ---- detail ----
    const int n = int(m_rows.size());
    // On a summary page of its own this is clamped to the row count, so first equals last and no
    // detail is drawn.
    const int first = std::min(n, index * m_rowsPerPage);
    const int last = std::min(n, first + m_rowsPerPage);
    const QFont font = rowFont();
    double y = kRowsTop;
    // A measuring canvas skips the cells, but y still advances by the same amount, so the summary
    // lands where painting would put it.
    if (!c.measuring()) {
        for (int i = first; i < last; ++i) {
            const ListRow& row = m_rows[std::size_t(i)];
            x = kMargin;
            // A row with fewer cells than columns leaves the rest blank; surplus cells are
            // ignored.
            for (std::size_t k = 0; k < m_columns.size() && k < row.size(); ++k) {
                const ListColumn& col = m_columns[k];
                // Half a millimetre is kept free on each side of the cell, so neighbouring texts
                // do not touch.
                const double w = col.width - 1;
                const QString& t = row[k].text;
                // Only a text that might not fit is measured (no letter is wider than 2,6 mm).
                const QString shown = t.size() * 2.6 > w ? Canvas::elide(t, font, w) : t;
                c.text(QRectF(x + 0.5, y, w, kRowHeight), shown, font, col.align | Qt::AlignVCenter, row[k].colour);
                x += col.width;
            }
            y += kRowHeight;
        }
    } else {
        y += kRowHeight * (last - first);
    }

    // ---- summary, after the last row ----
    if (index == m_pages - 1 && !m_summary.empty()) {
        // Otherwise the summary follows the last row, as the constructor has already made sure it
        // fits above the footer.
        const double top = m_summaryOwnPage ? kRowsTop : y + 1;
        c.line(kMargin, top, kMargin + kWidth, top, 0.3);
        double sy = top + 1;
        for (const ListSummaryLine& s : m_summary) {
            c.text(QRectF(kMargin + 90, sy, 65, kSummaryLine), s.label, fonts::sans(8.5, true),
                   Qt::AlignRight | Qt::AlignVCenter);
            // This box ends at 10 + 157 + 33 = 200 mm, so the values line up with the right end of
            // the rules.
            c.text(QRectF(kMargin + 157, sy, 33, kSummaryLine), s.value, fonts::sans(8.5, true),
                   Qt::AlignRight | Qt::AlignVCenter);
            sy += kSummaryLine;
        }
    }

    // ---- page footer ----
    c.line(kMargin, kFooterTop, kMargin + kWidth, kFooterTop, 0.3);
    c.text(QRectF(kMargin, kFooterTop + 0.5, kWidth, 5), m_texts.footer, fonts::sans(8), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace zorv::report
