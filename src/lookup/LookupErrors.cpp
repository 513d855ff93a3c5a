/*
 * Shows an exception's message in a critical message box with one OK button.
 */
#include "LookupErrors.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>

namespace zorv::lookup {

void showError(const std::exception& e, QWidget* parent)
{
    // An Abort is a silent cancel, so no box appears for it.
    if (dynamic_cast<const zorv::Abort*>(&e)) return;
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty()) title = QStringLiteral("Zorv");
    zorv::ui::messageBox(QMessageBox::Critical, title, zorv::messageOf(e), QMessageBox::Ok, QMessageBox::NoButton, parent);
}

} // namespace zorv::lookup
