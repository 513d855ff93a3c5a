#pragma once
// The store-credit dialog of the payment window ("Gerar Parcelas"): the sale's customer and its
// store-credit payment form, then F3 writes the instalments of the remainder at once
// (TRecebiveisPDV::GerarCrediario, one posting). "Gravar" (F5) keeps them and closes, F11
// deletes the sale's store-credit rows (its cheques stay), Esc leaves (refused while
// instalments just generated are not kept). The payment window reads the sale's store-credit
// total back from the rows however it closes.
#include "platform/core/Money.h"
#include "pos/TVendaPDV.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TIDBEditDialog;

namespace zorv::db {
class Connection;
} // namespace zorv::db

// The customer's lookup edit of the counter's dialogs: a code, F8 searches the active
// customers, the name shown in aNome ("<informar cliente>" when none).
TIDBEditDialog* CriarLookupClientePDV(QWidget* aPai, zorv::db::Connection* aConexao, QLineEdit* aNome);

class TFrmGeraParcelasPDV : public QDialog {
    Q_OBJECT
public:
    TFrmGeraParcelasPDV(int aIDVenda, zorv::Money aValorReceber, zorv::db::Connection& aConexao, TContextoVenda aContexto,
                        QWidget* parent = nullptr);

    void GerarParcelas(); // F3
    void Gravar(); // F5
    void ExcluirParcelas(); // F11
    void Sair(); // Esc
    void reject() override { Sair(); }

    // The name of the payment form of the rows (the payment window's detail shows it).
    QString NomeForma() const { return FNomeForma; }

    bool FGerouParcelas = false;
    QLabel* lblTitulo;
    TIDBEditDialog* edtCliente;
    QLineEdit* edtClienteNome;
    QComboBox* cbxFormaPagto;
    QTableWidget* grdParcelas;
    QPushButton *btnGerar, *btnGravar, *btnExcluir, *btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The customer and form chosen, stored in the sale; false (told) when the sale refused them.
    bool GuardarClienteForma();
    void Reabrir();
    int FIDVenda;
    zorv::Money FValorReceber;
    QString FNomeForma;
    zorv::db::Connection& m_conexao;
    TContextoVenda m_contexto;
};
