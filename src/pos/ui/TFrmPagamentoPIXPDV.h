#pragma once
// The PIX dialog of the payment window ("Pagamento PIX"): the amount, the description, the
// static PIX QR code of the company's key and its copy-and-paste text. The operator confirms
// on sight that the customer paid: a static code creates no charge and nothing is queried.
#include "platform/core/Money.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmPagamentoPIXPDV : public QDialog {
    Q_OBJECT
public:
    TFrmPagamentoPIXPDV(int aIDVenda, const QString& aInfoAdicional, zorv::Money aValor, QWidget* parent = nullptr);

    // True when the operator confirmed a generated code. An amount not above 0 gives the box
    // "Valor deve ser maior que zero para gerar PIX." and false; a code that cannot be made
    // (no sale, no PIX key, no name or city) gives "Erro: <reason>" and false.
    static bool ExibirPagamentoPIX(int AIDVenda, const QString& AInfoAdicional, zorv::Money AValor, QWidget* parent = nullptr);

    // Checks and makes the code from the session's company; throws with the reason.
    void GerarQRCode();

    QLineEdit* edtValor;
    QLineEdit* edtInfoAdicional;
    QLabel* imgQRE;
    QPlainTextEdit* mQRE;
    QPushButton* btnSair;
    QPushButton* btnConfirma;
    QImage FImagem; // the QR code drawn
    bool FQRCodeGerado = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Confirmar();
    int FIDVenda;
    QString FInfoAdicional;
    zorv::Money FValorReceber;
};
