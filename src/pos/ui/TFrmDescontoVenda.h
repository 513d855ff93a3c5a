#pragma once
// The item discount (Shift+D): "Desconto %" and "Valor" kept in step on the base the posting
// computes on (TDescontoItemPDV): the value shown is the one the posting will store, and a
// value typed becomes the percentage the posting receives. The edit typed in last is in
// charge (FEditPercent, FEditValor); leaving it, or confirming, brings the other in step or
// refuses it ("Limite é 100%", "Limite é R$ ...": the edit is emptied and keeps the focus).
// "A Receber" shows what the item comes to. F5 or "F5 - Confirmar" closes with OK, Esc or
// "Sair (Esc)" with Cancel, Enter moves to the next edit.
#include "platform/core/Money.h"
#include "pos/TDescontoItemPDV.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmDescontoVenda : public QDialog {
    Q_OBJECT
public:
    // aDesconto: the item's base; aPercentual: its discount percentage now.
    TFrmDescontoVenda(const TDescontoItemPDV& aDesconto, zorv::Money aPercentual, QWidget* parent = nullptr);

    // The percentage to apply, rounded to 2 decimals.
    zorv::Money Percentual() const;

    zorv::Money FReceber; // the item's base: the most a discount takes
    bool FEditPercent = false;
    bool FEditValor = false;

    QLabel* lblReceber;
    QLineEdit* EditDesconto;
    QLineEdit* EditDescontoValor;
    QPushButton* BtnConfirmar;
    QPushButton* BtnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Brings the other edit in step with the one in charge; false (told) when refused.
    bool SairPercentual();
    bool SairValor();
    void Confirmar();
    void MostrarReceber();
    TDescontoItemPDV FDesconto;
    bool FAvisando = false;
};
