#pragma once
// The quantity of one count entry: a borderless dialog with a numeric edit. Enter presses
// "Ok (Enter)", Esc "Sair (Esc)". Ok takes the value typed, exact to four decimals, so weighed
// goods count by their weight (0,350); nothing typed, 0 or less counts 1. A text that is no
// number shows "Erro: " and the reason, and the dialog stays open on the edit.
#include "platform/core/Money.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrmQtdBalancoEstoque : public QDialog {
    Q_OBJECT
public:
    explicit TFrmQtdBalancoEstoque(QWidget* parent = nullptr);

    QLineEdit* ValorQtd;
    QPushButton* btnOk;
    QPushButton* btnSair;

    // The quantity accepted by Ok.
    zorv::Money Valor() const { return FValor; }

    void btnOkClick();

protected:
    void keyPressEvent(QKeyEvent* AEvento) override;
    void showEvent(QShowEvent* AEvento) override;

private:
    zorv::Money FValor;
};
