#pragma once
// The card instalment dialog of the payment window ("Cartão de Crédito ou Debito | Parcelas"):
// the cashier picks the payment form (debit or credit forms, as the window asks), the card's
// brand and the NSU of the transaction, and F3 writes the instalments of the amount at once
// (TRecebiveisPDV::GerarCartao, one posting). F5 keeps them and closes, F11 deletes every card
// row of the sale not yet settled (debit and credit), Esc leaves (refused while instalments just
// generated are not kept; otherwise the sale's card columns are cleared, LimparCartaoVenda).
// The payment window reads the sale's card totals back from the rows however it closes.
#include "platform/core/Money.h"
#include "pos/TParcelasPDV.h"
#include "pos/TVendaPDV.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zorv::db {
class Connection;
} // namespace zorv::db

// The read-only row grid of the counter's receivable dialogs: whole rows selected, no row
// numbers, the last column stretched.
QTableWidget* CriarGradeRecebiveis(QWidget* aPai, const char* aNome, const QStringList& aColunas);
// Shows instalments in such a grid: "Parcela", the due date and the value. The date cell is the
// only one that edits (a date editor, "dd/MM/yyyy"); each edit is handed to aAlterar with the
// row's CODIGO once the editor closes. Filling the grid never calls aAlterar.
void PreencherParcelas(QTableWidget* aGrade, const std::vector<TLinhaRecebivel>& aLinhas);
void EditarVencimentos(QTableWidget* aGrade, std::function<void(int aCodigo, const QDate& aData)> aAlterar);

class TFrmGerarParcelaCartao : public QDialog {
    Q_OBJECT
public:
    TFrmGerarParcelaCartao(int aIDVenda, zorv::Money aValorReceber, bool aCredito, zorv::db::Connection& aConexao,
                           TContextoVenda aContexto, QWidget* parent = nullptr);

    void Parcelar(); // F3
    void Gravar(); // F5
    void ExcluirParcelas(); // F11
    void Sair(); // Esc
    void reject() override { Sair(); }

    bool FGerouParcelas = false;
    QLabel* lblTitulo;
    QComboBox *cbxFormaPagto, *cbxBandeira;
    QLineEdit* edtNSU;
    QTabWidget* pgcFatura;
    QTableWidget *grdFatura, *grdParcelas;
    QPushButton *btnParcelar, *btnGravar, *btnExcluir, *btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Reabrir(bool aMostrarNovo = false);
    void MostrarParcelasDoGrupo();
    void AlterarVencimento(int aCodigo, const QDate& aData);
    std::vector<TLinhaRecebivel> m_linhas;
    int FIDVenda;
    zorv::Money FValorReceber;
    bool FCredito;
    zorv::db::Connection& m_conexao;
    TContextoVenda m_contexto;
};
