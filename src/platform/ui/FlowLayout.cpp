/*
 * Wraps items into rows with a single routine, arrange(), which both measures and places.
 * heightForWidth() runs it without applying and setGeometry() with it, so the height announced and
 * the rows drawn agree.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace zorv::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

// Deletes the layout items, not the widgets they hold; takeAt() returns null on the emptied list
// and ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    // The widest item alone on its row.
    QSize size;
    for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        // Spacing goes between items: widths 50 and 30 with spacing 4 give 84.
        width += item->sizeHint().width() + (width ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row stays there even when too wide. QRect::right() is the last pixel
        // inside, hence the + 1: in 100 pixels, an item at 64 fits if 36 wide and wraps if 37.
        if (x > area.x() && x + hint.width() > area.right() + 1) { // does not fit: a new row
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The top margin is already in y; only the bottom one is added.
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace zorv::ui
