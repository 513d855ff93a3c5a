#pragma once
// The amount dialog of the payment window ("Recebimento"): the kind of payment in its label,
// an amount with two decimals; F5 or Enter confirms, Esc cancels.
#include "platform/core/Money.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmRecebimento : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRecebimento(const QString& aCaption, QWidget* parent = nullptr);

    QLabel* lblTipo;
    QLineEdit* EditValor;
    QPushButton* btnConfirmar;
    QPushButton* btnSair;
    zorv::Money FVRecebido;

    // The amount typed, above zero; none when the dialog was cancelled. With nothing to
    // receive (aReceber not above 0) "Não há valor a receber." is shown and the result is 0.
    static std::optional<zorv::Money> InformarValor(const QString& aCaption, zorv::Money aReceber, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Confirmar();
};
