#include "platform/ui/ModalHost.h"

#include "platform/ui/Widgets.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace zorv::ui {

ModalHost::ModalHost(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ModalHost::~ModalHost()
{
    if (m_content) {
        m_content->removeEventFilter(this);
        disconnect(m_content, nullptr, this, nullptr);
    }
}

void ModalHost::setContent(QWidget* content)
{
    if (m_content) {
        m_content->removeEventFilter(this);
        disconnect(m_content, nullptr, this, nullptr);
    }
    m_content = content;
    if (!content) return;
    if (content->parentWidget() != this) content->setParent(this);
    markAsForm(content);
    layout()->addWidget(content);
    setObjectName(content->objectName());
    setWindowTitle(content->windowTitle());
    connect(content, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    // The window freed without closing (deleteLater elsewhere) ends the dialog too.
    connect(content, &QObject::destroyed, this, [this] {
        if (isVisible()) done(result());
    });
    content->installEventFilter(this);
    const QSize want = content->size().expandedTo(content->sizeHint());
    if (want.isValid()) resize(want);
    content->show();
}

ModalHost* ModalHost::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<ModalHost*>(const_cast<QWidget*>(w))) return host;
    return nullptr;
}

bool ModalHost::finish(QWidget* content, int result)
{
    ModalHost* host = of(content);
    if (!host) return false;
    host->done(result);
    return true;
}

bool ModalHost::eventFilter(QObject* watched, QEvent* event)
{
    // The window closed itself (hidden on its own, not with the dialog): the dialog ends.
    if (watched == m_content && event->type() == QEvent::Hide && m_content->isHidden() && isVisible() && !m_finishing)
        done(result());
    return QDialog::eventFilter(watched, event);
}

bool ModalHost::closeContent()
{
    if (!m_content || m_content->isHidden()) return true;
    m_finishing = true;
    const bool closed = m_content->close();
    m_finishing = false;
    return closed;
}

void ModalHost::done(int r)
{
    // Closing from outside (reject, a scripted answer) asks the window first; its own close
    // (finish, or the window closing itself) has been asked already.
    if (!m_finishing && r == QDialog::Rejected && m_content && !m_content->isHidden() && isVisible()) {
        if (!closeContent()) return;
    }
    QDialog::done(r);
}

void ModalHost::closeEvent(QCloseEvent* event)
{
    if (!closeContent()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zorv::ui
