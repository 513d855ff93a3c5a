#pragma once
// "Balanço de Estoque": the inventory count of the company chosen at the top. While the
// company has an open count the window works on it (page "Lançamento": products searched by
// reference, barcode or description and their counted quantities entered); otherwise it shows
// the latest closed count (page "Consulta"). F2 opens a count, F5 closes it into stock
// movements, F6 reverses a closed one, Del deletes an open one and F8 finds a closed one.
//
// Closing and reversal run off the screen's thread on an attachment of their own, with the
// wait window and its progress bar shown; the window takes no key meanwhile. What they write
// is TBalancoEstoqueDados's business: one posting, all or nothing.
#include "foundation/ui/TfrmUniversal.h"
#include "platform/core/Money.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TIDBEditDialog;
namespace zorv::db {
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmBalancoEstoque : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmBalancoEstoque(QWidget* parent = nullptr);
    ~TFrmBalancoEstoque() override;

    // The window's state, recomputed by every load.
    bool BalancoAberto = false;
    int IDBalanco = 0;
    QString StatusBalanco;
    QString vSql; // the product search before its filter
    zorv::Money QTD; // the last quantity entered

    // The company chosen (1 when the chooser is empty).
    int EmpresaEscolhida() const;

    void CarregarBalanco();
    void PesquisarProdutoBalanco();
    // Enter in the search edit, or a double click on a row of the search (aLinhaEscolhida):
    // the product the term names by its code, barcode or reference (TCodigoProduto), else the
    // search's current row. A code of an inactive product, or digits that name no product,
    // count nothing and say so, unless the user moved to a row of the search.
    void LancarItemBalanco(bool aLinhaEscolhida = false);
    // The quantity dialog: 0 when cancelled.
    zorv::Money InformarQuantidadeBalanco();

    void actNovoExecute();
    void actExcluirExecute();
    void actFinalizarExecute();
    void actEstornarExecute();
    void actProcurarExecute();

    zorv::db::Dataset* QryBalanco;
    zorv::db::Dataset* QryGridItens;
    zorv::db::Dataset* QryPesqProd;
    zorv::db::Dataset* QryFilial;

    QComboBox* LbEmpresa;
    QLineEdit* edtCodigo;
    QLineEdit* edtData;
    QLineEdit* edtStatus;
    QLineEdit* edtUsuario;
    QPushButton* btnNovo;
    QPushButton* btnExcluir;
    QPushButton* btnFinalizar;
    QPushButton* btnProcurar;
    QPushButton* btnEstornar;
    QPushButton* btnSair;
    QStackedWidget* PageControl;
    QWidget* TabLancamento;
    QWidget* TabConsulta;
    QLineEdit* EditPesqProduto;
    zorv::ui::DataGrid* GridPesqProduto;
    zorv::ui::DataGrid* GridItensLancamento;
    zorv::ui::DataGrid* GridItensConsulta;
    TIDBEditDialog* BalancoProcurar;

    // True while a closing or a reversal runs.
    bool Processando() const { return FProcessando; }

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    QString NomeUsuario() const;
    void AbrirBalanco();
    void MostrarPesquisa(bool AMostrar);
    // Closes or reverses the loaded count in a worker; true when it was done.
    bool AtualizarEstoqueBalanco(const QString& AOperacao, const QString& ADescricao);

    bool FProcessando = false;
    bool FLinhaEscolhida = false; // the user moved to or clicked a row of the search
};

extern TFrmBalancoEstoque* FrmBalancoEstoque;
