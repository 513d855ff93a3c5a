#pragma once
// The label printing window ("Impressão de Etiquetas"), opened docked in a tab by the main
// window's "Impressão de Etiquetas". Two pages without visible tabs:
//   "Lista de Impressão": this terminal's queue of labels of the company, searched by code,
//     barcode, description or group; "F2 | Pesquisar" (the product page), "F4 | Imprimir"
//     (the layout panel, then the queue printed with the chosen layout), "F3 | Limpar" (the
//     queue emptied), "Configurações" (the layout window), "Sair | Esc.";
//   "Lista de Produtos": the company's products, searched by code, reference, barcode,
//     description or group, with "F8 | Quantidade" and "F6 | Adicionar" (that many labels of
//     each selected product), "Adicionar Marcados" (of each product marked for a label in its
//     register) and "Sair | Esc.".
// Each queue row is one label; a layout prints them 1 to 3 across. Rights of the form code
// FrmEtiquetas: seeing the window, adding (include), emptying the queue (delete), printing.
#include "foundation/ui/TfrmUniversal.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zorv::db {
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmEtiquetas : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmEtiquetas(QWidget* parent = nullptr);

    QStackedWidget* PageControl1;
    QWidget* TabImpressao; // "Lista de Impressão"
    QWidget* TabProdutos; // "Lista de Produtos"

    zorv::db::Dataset* QryImpressao;
    zorv::db::Dataset* QryProdutos;
    zorv::ui::DataGrid* GridImpressao;
    zorv::ui::DataGrid* GridProdutos;
    QComboBox* cbBuscaFila;
    QLineEdit* edtLocalizar;
    QPushButton* btnPesquisar;
    QPushButton* btnImprimir;
    QPushButton* btnLimpar;
    QPushButton* btnConfiguracoes;
    QPushButton* btnSairImpressao;
    QFrame* PanelEtiqueta;
    QComboBox* cbEtiqueta;
    QPushButton* btnConfirmar;
    QPushButton* btnSairPanel;

    QLineEdit* edtQuantidade;
    QComboBox* cbBuscaProduto;
    QLineEdit* edtLocalizarProduto;
    QPushButton* btnAdicionar;
    QPushButton* btnAdicionarMarcados;
    QPushButton* btnSairProdutos;

    void CarregarFila();
    void CarregarProdutos();

protected:
    void FormCreate() override;
    void AvisarSemAcesso() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    void Mensagem(const QString& ATexto, bool AErro = false);
    bool Permitido(bool APode, const QString& AAcao);
    int Empresa() const;
    QString Terminal() const;

    void btnPesquisarClick();
    void btnImprimirClick();
    void btnConfirmarClick();
    void btnLimparClick();
    void btnConfiguracoesClick();
    void btnAdicionarClick(bool AMarcados);
};
