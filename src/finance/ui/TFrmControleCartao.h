#pragma once
// The card receivables window ("Controle de Cartão de Credito e Debito"): the open card rows
// (page "Cartão", several marked at once) and the settled ones (page "Histórico"); "Baixar"
// settles the current row in the single dialog (fewer than two marked) or the marked rows as a
// batch; "Estornar" reverses a settled row, its whole batch when it belongs to one. The
// postings are TControleCartao's; the dialogs only gather what they need.
#include "domain/TControleCartao.h"
#include "foundation/ui/TfrmUniversal.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

enum class TModoBaixaCartao { Baixar, Estornar };

// "Baixar de Cartão": one row settled with its fee, or its single settlement reversed.
class TFrmBaixarCartao : public QDialog {
    Q_OBJECT
public:
    TFrmBaixarCartao(TContextoFinanceiro aContexto, TCartaoBaixa aLinha, TModoBaixaCartao aModo, QWidget* parent = nullptr);

    void CalcularValorLiquido();
    void actBaixar();
    void actEstornar();

    QLineEdit* edtVencimento;
    QLineEdit* edtDocumento;
    QLineEdit* edtValorDocumento;
    QLineEdit* edtTarifa;
    QDateEdit* edtDataRecebimento;
    QLineEdit* edtValorRecebido;
    QComboBox* cbEmpresa;
    QComboBox* cbConta;
    QLineEdit* edtPlanoContas; // the code lookup (F8 searches)
    QLineEdit* edtPlanoContasNome; // the plan's name, read-only
    QPlainTextEdit* mmHistorico;
    QWidget* pnlCampos;
    QPushButton* btnBaixar;
    QPushButton* btnEstornar;
    QPushButton* btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TContextoFinanceiro FContexto;
    TCartaoBaixa FLinha;
};

// "Baixa em Lote - Cartões": the batch's figures, its date, account and bank value.
class TFrmBaixarCartaoLote : public QDialog {
    Q_OBJECT
public:
    TFrmBaixarCartaoLote(const QList<TContaCartao>& aContas, QWidget* parent = nullptr);

    // Fills the read-only boxes from the sums and proposes the net as the bank value.
    void CarregarDados();
    void AtualizarDiferenca();
    void actConfirmar();
    zorv::Money ValorBanco() const;

    int FQuantidade = 0;
    zorv::Money FValorBruto;
    zorv::Money FValorLiquido;
    zorv::Money FTotalTaxas;

    QDateEdit* edtDataPagamento;
    QComboBox* cbConta;
    QLineEdit* edtValorBanco;
    QLineEdit* edtQuantidade;
    QLineEdit* edtValorBruto;
    QLineEdit* edtTotalTaxas;
    QLineEdit* edtValorLiquido;
    QLineEdit* edtDiferenca;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;
};

class TFrmControleCartao : public TfrmUniversal {
    Q_OBJECT
public:
    enum Pagina { Cartao = 0, Historico = 1 };

    explicit TFrmControleCartao(QWidget* parent = nullptr);

    void AtualizarGrades();
    void MostrarPagina(Pagina aPagina);
    void MarcarTodos();
    // The marked open rows, in the grid's order.
    QList<TCartaoReceber> Marcados() const;
    void actBaixar();
    void actEstornar();

    QStackedWidget* Paginas;
    QTableWidget* GridCartao;
    QTableWidget* GridHistorico;
    QPushButton* btnIncluir;
    QPushButton* btnBaixar;
    QPushButton* btnEstornar;
    QPushButton* btnVisualizar;
    QList<TCartaoReceber> FCartao;
    QList<TCartaoReceber> FHistorico;
    Pagina FPagina = Cartao;

protected:
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TContextoFinanceiro Contexto() const;
    void BaixarEmLote();
    void EstornarLote(const QString& aLote);
    void MostrarMarcas();

    int FIdEmpresa = 0;
};
