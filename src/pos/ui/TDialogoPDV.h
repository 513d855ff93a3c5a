#pragma once
// The frame of the sale window's small dialogs: a title, one labelled edit, and the buttons
// "F5 - Confirmar" and "Sair (Esc)". Enter (or the button) confirms, Esc (or "Sair (Esc)")
// cancels; whether F5 itself confirms, and what Enter does, is each dialog's choice.
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TDialogoPDV : public QDialog {
    Q_OBJECT
public:
    TDialogoPDV(const QString& aTitulo, const QString& aRotulo, const char* aNomeEdit, QWidget* parent);

    QLineEdit* Edit() const { return FEdit; }
    // The row of "F5 - Confirmar" and "Sair (Esc)" of the sale window's dialogs (buttons that
    // take no focus, so the keys stay with the edits); "Sair (Esc)" rejects the dialog.
    static QHBoxLayout* Botoes(QDialog* aDialogo, QPushButton*& aConfirmar, QPushButton*& aSair);
    QPushButton* BtnConfirmar;
    QPushButton* BtnSair;

protected:
    // The confirm button (and F5 where it confirms); accepts by default.
    virtual void Confirmar() { accept(); }
    // Enter; confirms by default.
    virtual void Enter() { Confirmar(); }
    bool FF5Confirma = false;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLineEdit* FEdit;
};
