#pragma once
// "Pesquisa de Produtos": the product search of the supplier NF-e window. It lists the active
// products of the session's company whose reference is the text typed (column 0), whose
// barcode starts with it (1) or whose description holds it (2); a click on a column's title
// searches that column. The caller sets idx and the text, shows it modally and, on OK, reads
// the chosen product (Produto()).
//
// Keys: Esc closes ("Esc | Sair"), F2 and Enter choose ("F2 | Vincular"), as does a double
// click; Up and Down in the search box move through the list.
#include <QDialog>

#include "platform/core/Money.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmPesquisaProduto : public QDialog {
    Q_OBJECT
public:
    TFrmPesquisaProduto(zorv::db::Connection* AConexao, int AEmpresa, QWidget* parent = nullptr);
    ~TFrmPesquisaProduto() override;

    // The product chosen (the list's current row).
    struct TProdutoEscolhido {
        int Codigo = 0;
        QString Referencia;
        zorv::Money MgLucro;
        zorv::Money PrcVenda;
        zorv::Money QtdFracao;
    };
    TProdutoEscolhido Produto() const;

    // The search column: 0 reference, 1 barcode, 2 description.
    int idx = 2;
    // The column and the text to search; the column's title is marked ">>" and names the
    // search box, so the list searches what its header says.
    void DefinirPesquisa(int AIdx, const QString& ATexto);
    // Runs the search with the column and text as they are.
    void Pesquisar();
    // A click on the title of column AColuna.
    void ClicarTitulo(int AColuna);
    // "F2 | Vincular": OK with a product, else the message.
    void btnVincularClick();

    QGroupBox* GrupoPesquisa;
    QLineEdit* edtPesquisa;
    zorv::ui::DataGrid* GridProdutos;
    zorv::db::Dataset* QryProduto;
    QPushButton* btnVincular;
    QPushButton* btnSair;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    void DefinirTitulos(const QStringList& ATitulos);

    zorv::db::Connection* FConexao;
    int FEmpresa;
    QTimer* FTimer;
};
