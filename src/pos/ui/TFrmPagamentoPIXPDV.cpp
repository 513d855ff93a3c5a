/*
 * Takes a sale's number, a description and an amount, turns them with the session company's data
 * into a static PIX code, and asks the operator to confirm the payment. ExibirPagamentoPIX is the
 * way in: it refuses an amount not above zero, builds the dialog, has GerarQRCode make the code
 * and shows the window once that succeeded. FQRCodeGerado ties the two halves together, as
 * Confirmar accepts nothing until it is set. The caller gets a plain yes or no and does the adding
 * of the payment itself.
 */
#include "TFrmPagamentoPIXPDV.h"

#include "foundation/TSessaoEmpresa.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/QrMatrix.h"
#include "platform/fiscal/PixBrCode.h"
#include "platform/ui/Modal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

// Builds the window without a code: GerarQRCode can throw, so it is a separate step that must run
// before the dialog is shown.
TFrmPagamentoPIXPDV::TFrmPagamentoPIXPDV(int aIDVenda, const QString& aInfoAdicional, Money aValor, QWidget* parent)
    : QDialog(parent), FIDVenda(aIDVenda), FInfoAdicional(aInfoAdicional), FValorReceber(aValor)
{
    setObjectName(QStringLiteral("FrmPagamentoPIXPDV"));
    setWindowTitle(QStringLiteral("Pagamento PIX"));
    edtValor = new QLineEdit(aValor.format(2), this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtInfoAdicional = new QLineEdit(aInfoAdicional, this);
    edtInfoAdicional->setObjectName(QStringLiteral("edtInfoAdicional"));
    // Display only: the code is made from FValorReceber and FInfoAdicional, not from the text of
    // these edits.
    for (QLineEdit* e : {edtValor, edtInfoAdicional}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    imgQRE = new QLabel(this);
    imgQRE->setObjectName(QStringLiteral("imgQRE"));
    imgQRE->setAlignment(Qt::AlignCenter);
    imgQRE->setMinimumSize(280, 280);
    mQRE = new QPlainTextEdit(this);
    mQRE->setObjectName(QStringLiteral("mQRE"));
    mQRE->setReadOnly(true);
    mQRE->setMaximumHeight(80);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btnConfirma->setObjectName(QStringLiteral("btnConfirma"));
    // Without auto-default a focused Sair does not take Enter for itself; the key reaches
    // keyPressEvent, where it means Confirma.
    for (QPushButton* b : {btnSair, btnConfirma}) b->setAutoDefault(false);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Valor"), edtValor);
    campos->addRow(QStringLiteral("Informação Adicional"), edtInfoAdicional);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnSair);
    botoes->addStretch(1);
    botoes->addWidget(btnConfirma);
    auto* l = new QVBoxLayout(this);
    l->addLayout(campos);
    l->addWidget(imgQRE, 1);
    l->addWidget(mQRE);
    l->addLayout(botoes);

    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConfirma, &QPushButton::clicked, this, [this] { Confirmar(); });
}

void TFrmPagamentoPIXPDV::GerarQRCode()
{
    // Reset before the checks, so a second call that throws leaves no earlier code on screen that
    // could still be confirmed.
    FQRCodeGerado = false;
    mQRE->clear();
    imgQRE->clear();
    if (FValorReceber <= Money()) throw zorv::Exception(QStringLiteral("Valor para PIX deve ser maior que zero."));
    if (FIDVenda < 1) throw zorv::Exception(QStringLiteral("ID da venda deve ser informado."));
    // Without a session a default record stands in, and the key check below gives the reason
    // instead of a null pointer being read.
    const TDadosEmpresa empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    if (empresa.PIX_CHAVE.trimmed().isEmpty()) throw zorv::Exception(QStringLiteral("Chave PIX da empresa não configurada."));
    QString codigo;
    try {
        // The sale's number goes in as text, as the last field; the amount and the description are
        // those given to the constructor.
        codigo = zorv::fiscal::pixStaticPayload({empresa.PIX_CHAVE, empresa.RAZAO_SOCIAL, empresa.END_CIDADE, empresa.END_CEP,
                                                 FValorReceber, FInfoAdicional, QString::number(FIDVenda)});
        // Drawn inside the same try, so a text the QR encoder refuses is reported with the same
        // message as a payload that cannot be built.
        FImagem = zorv::devices::QrMatrix::encode(codigo.toUtf8(), zorv::devices::QrLevel::M).toImage(6, 4);
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro ao gerar QR Code PIX: %1").arg(zorv::messageOf(e)));
    }
    if (codigo.trimmed().isEmpty()) throw zorv::Exception(QStringLiteral("Falha ao gerar código PIX."));
    mQRE->setPlainText(codigo);
    imgQRE->setPixmap(QPixmap::fromImage(FImagem));
    // Set last, once both the text and the image are in the window.
    FQRCodeGerado = true;
}

// The base class is never called, so QDialog's own handling of Enter and Escape does not run; both
// keys go through the buttons and do nothing while the button is disabled.
void TFrmPagamentoPIXPDV::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (btnConfirma->isEnabled()) btnConfirma->click();
        return;
    case Qt::Key_Escape:
        if (btnSair->isEnabled()) btnSair->click();
        return;
    default: return; // every other key is swallowed
    }
}

void TFrmPagamentoPIXPDV::Confirmar()
{
    if (!FQRCodeGerado) {
        zorv::ui::messageBox(QMessageBox::Information, windowTitle(), QStringLiteral("QR Code PIX não foi gerado corretamente."));
        return;
    }
    accept();
}

bool TFrmPagamentoPIXPDV::ExibirPagamentoPIX(int AIDVenda, const QString& AInfoAdicional, Money AValor, QWidget* parent)
{
    // Tested before the dialog exists, so an amount of 0,00 gives an information box; from
    // GerarQRCode the same amount would come back as a critical "Erro:" box.
    if (AValor <= Money()) {
        zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Pagamento PIX"),
                             QStringLiteral("Valor deve ser maior que zero para gerar PIX."));
        return false;
    }
    TFrmPagamentoPIXPDV dlg(AIDVenda, AInfoAdicional, AValor, parent);
    try {
        dlg.GerarQRCode();
    } catch (const std::exception& e) {
        zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Pagamento PIX"),
                             QStringLiteral("Erro: %1").arg(zorv::messageOf(e)));
        // The dialog was never shown; the caller sees the same false as for a payment not
        // confirmed.
        return false;
    }
    return zorv::ui::execModal(dlg) == QDialog::Accepted;
}
