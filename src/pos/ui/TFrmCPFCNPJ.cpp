/*
 * Takes a customer document of up to 14 letters and digits, puts it in upper case and closes only
 * when TDocumentoCliente accepts it.
 */
#include "pos/ui/TFrmCPFCNPJ.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "pos/TDocumentoCliente.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

TFrmCPFCNPJ::TFrmCPFCNPJ(QWidget* parent)
    : TDialogoPDV(QStringLiteral("Informar CPF/CNPJ"), QStringLiteral("CPF ou CNPJ:"), "EditDocumento", parent)
{
    EditDocumento = Edit();
    EditDocumento->setMaxLength(14);
    EditDocumento->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]{0,14}")), EditDocumento));
    // setText does not emit textEdited, so writing the upper-case text back does not call this
    // again.
    connect(EditDocumento, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) EditDocumento->setText(t.toUpper());
    });
}

void TFrmCPFCNPJ::Confirmar()
{
    const TDocumentoInformado r = TDocumentoCliente::Conferir(EditDocumento->text());
    if (!r.Aceito) {
        TSistemaMensagens::Informar(r.Mensagem, r.Titulo);
        EditDocumento->setFocus();
        return;
    }
    // The caller reads the edit after closing, so it must hold the checked form.
    EditDocumento->setText(r.Documento);
    accept();
}
