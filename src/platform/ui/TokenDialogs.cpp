/*
 * Shows the two modal boxes for token certificates and hands their answers back as plain values.
 * The picker turns the certificate list into table rows and returns the chosen row's serial
 * number. The PIN prompt, once registered with the shared TokenStore, can be called from any
 * thread: askTokenPin moves the work to the application's thread, where pinBox builds the dialog,
 * and holds the caller until there is an answer.
 */
#include "platform/ui/TokenDialogs.h"

#include "platform/ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <openssl/crypto.h>

namespace zorv::ui {

namespace {

// Keeps what stands before the first colon of the common name: "EMPRESA LTDA:123" gives "EMPRESA
// LTDA". A name without a colon comes back whole.
QString holderOf(const fiscal::Certificate& c)
{
    return c.commonName().section(QLatin1Char(':'), 0, 0);
}

// The CNPJ wins when the certificate carries both numbers; the result is empty when it has
// neither.
QString documentOf(const fiscal::Certificate& c)
{
    return c.cnpj().isEmpty() ? c.cpf() : c.cnpj();
}

} // namespace

QString selectTokenCertificate(QWidget* parent, const QList<fiscal::TokenCertificate>& certificates)
{
    // The empty result here is the same as on cancel, so callers need no message of their own for
    // an empty list.
    if (certificates.isEmpty()) {
        messageBox(QMessageBox::Information, QStringLiteral("Certificado Digital (A3)"),
                   QStringLiteral("Nenhum certificado digital A3 foi encontrado.\r\nConecte o token ou o cartão (com a "
                                  "leitora) e verifique se o driver do fabricante está instalado."),
                   QMessageBox::Ok, QMessageBox::NoButton, parent);
        return {};
    }
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("TFrmSelecionarCertificado"));
    dlg.setWindowTitle(QStringLiteral("Selecione o Certificado Digital (A3)"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* table = new QTableWidget(int(certificates.size()), 5, &dlg);
    table->setObjectName(QStringLiteral("gridCertificados"));
    table->setHorizontalHeaderLabels({QStringLiteral("Titular"), QStringLiteral("CNPJ/CPF"), QStringLiteral("Emissor"),
                                      QStringLiteral("Validade"), QStringLiteral("Token/Cartão")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Read once, so that all rows are judged against the same instant. The comparison is between
    // instants, while the date shown is in local time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int row = 0; row < certificates.size(); ++row) {
        const fiscal::Certificate& c = certificates[row].certificate;
        QString expiry = c.notAfter().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
        // An expired certificate is only marked; it stays in the list and can still be chosen.
        if (c.notAfter() < now) expiry += QStringLiteral(" (vencido)");
        const QString cells[] = {holderOf(c), documentOf(c), c.issuerCommonName(), expiry, certificates[row].tokenLabel};
        for (int col = 0; col < 5; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Each cell carries the serial number, so the first selected item gives it whatever
            // its column.
            item->setData(Qt::UserRole, c.serialNumber());
            table->setItem(row, col, item);
        }
    }
    table->resizeColumnsToContents();
    // With a row selected from the start, OK works without touching the table.
    table->selectRow(0);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The first click of the pair has already selected the row, so accepting is enough.
    QObject::connect(table, &QTableWidget::cellDoubleClicked, &dlg, &QDialog::accept);
    dlg.resize(760, 260);
    if (execModal(dlg) != QDialog::Accepted) return {};
    // The user can clear the selection and still press OK; that returns an empty string, as
    // cancelling does.
    const QList<QTableWidgetItem*> chosen = table->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->data(Qt::UserRole).toString();
}

namespace {

// Must run on the application's thread, since it creates widgets. Cancelling and accepting an
// empty box both give nullopt, so a returned PIN has at least one character.
std::optional<QByteArray> pinBox(const fiscal::PinRequest& request)
{
    // The request brings no widget, so the dialog goes over the window active now; with none
    // active it has no parent.
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("TFrmPinCertificado"));
    dlg.setWindowTitle(QStringLiteral("PIN do Certificado Digital"));
    auto* layout = new QVBoxLayout(&dlg);
    QString text = QStringLiteral("Informe o PIN do token/cartão \"%1\"\r\npara usar o certificado %2.")
                       .arg(request.tokenLabel, request.certificateName.section(QLatin1Char(':'), 0, 0));
    // The last-try warning takes precedence: when both flags are set, only that one is shown.
    if (request.finalTry)
        text += QStringLiteral("\r\n\r\nATENÇÃO: esta é a última tentativa; um PIN errado bloqueia o cartão.");
    else if (request.countLow)
        text += QStringLiteral("\r\n\r\nAtenção: já houve tentativas com PIN errado neste cartão.");
    layout->addWidget(new QLabel(text, &dlg));
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("edtPin"));
    edit->setEchoMode(QLineEdit::Password);
    // Asks input methods not to show, store or predict what is typed.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    edit->setFocus();
    const bool ok = execModal(dlg) == QDialog::Accepted && !edit->text().isEmpty();
    QByteArray pin = ok ? edit->text().toUtf8() : QByteArray();
    // The typed text goes from the box at once; what the caller gets is wiped after the login.
    QString typed = edit->text();
    edit->clear();
    typed.fill(QLatin1Char(' '));
    if (!ok) return std::nullopt;
    return pin;
}

} // namespace

std::optional<QByteArray> askTokenPin(const fiscal::PinRequest& request)
{
    if (!qApp) return std::nullopt;
    // Called directly here because a blocking queued call to the thread it is made from would
    // deadlock.
    if (QThread::currentThread() == qApp->thread()) return pinBox(request);
    std::optional<QByteArray> answer;
    // Capturing by reference works because this thread waits until the lambda has run. The
    // application's thread must be processing events and must not itself be waiting for this one,
    // or neither goes on.
    QMetaObject::invokeMethod(
        qApp, [&] { answer = pinBox(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

void installTokenPinPrompt()
{
    fiscal::TokenStore::shared().setPinPrompt(&askTokenPin);
}

} // namespace zorv::ui
