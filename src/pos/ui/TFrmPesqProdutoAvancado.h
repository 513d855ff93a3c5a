#pragma once
// "Pesquisa Detalhada" (F8): the company's products searched by code, description, reference
// and barcode (TPesquisasPDV::PesquisaAvancada), once the typing pauses, at showing and on F8.
// F2, F3, F4, F5 and F7 go to their edits, F8 searches and goes to the list; a double click or
// Enter on a row gives back the product (vCodigo, vDescricao, vReferencia) with OK; Esc
// cancels. "Aplicação" takes the focus and filters nothing; "Marca" is hidden.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TPesquisaAdiada;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmPesqProdutoAvancado : public QDialog {
    Q_OBJECT
public:
    // aSoComEstoque: the company sells nothing without stock (TDadosEmpresa::PermiteEstoqueNegativo false).
    TFrmPesqProdutoAvancado(zorv::db::Connection& aConexao, int aEmpresa, bool aSoComEstoque, QWidget* parent = nullptr);

    int vCodigo = 0;
    QString vDescricao;
    QString vReferencia;

    QLineEdit* EditCodigo;
    QLineEdit* EditDescricao;
    QLineEdit* EditReferencia;
    QLineEdit* EditAplicacao;
    QLineEdit* EditMarca;
    QLineEdit* EditCodBarras;
    QPushButton* BtnPesquisar;
    zorv::ui::DataGrid* GridProdutos;
    zorv::db::Dataset* QryProdutos;
    TPesquisaAdiada* Pesquisa;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Pesquisar();
    void Selecionar();
    int FEmpresa;
    bool FSoComEstoque;
};
