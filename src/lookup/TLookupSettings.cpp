/*
 * Builds the pop-up list so that showing it leaves the keyboard with the edit: the window flags,
 * WA_ShowWithoutActivating and the list's NoFocus policy work together for that.
 */
#include "TLookupSettings.h"

#include <QListWidget>
#include <QVBoxLayout>

TListHintWindow::TListHintWindow(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("ListHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    ListControl = new QListWidget(this);
    ListControl->setObjectName(QStringLiteral("ListControl"));
    ListControl->setFrameShape(QFrame::NoFrame);
    ListControl->setFocusPolicy(Qt::NoFocus);
    // Qt may measure one row and reuse its height, so entries must be equally high.
    ListControl->setUniformItemSizes(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    ListControl->setFont(f);
    layout->addWidget(ListControl);
    resize(0, 0);
}
