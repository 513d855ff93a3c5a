#pragma once
// "Pedido de Venda": the entry of one sales order, shown modally by the order list to create
// (Novo), change (Alterar) or look at (Visualizar) an order.
//
// The header (customer, payment form, price table, seller, dates, control code) is stored
// before the first line; each product added (Enter in the product box or in its search list)
// and each quantity or discount typed in the lines (stored when the row is left, or Enter) is
// one posting of TPedidoVendaDados that returns the line and the order's totals. "F3 |
// Finalizar" checks and finalises the order, which only then can be imported by the sale
// window and the NF-e entry. Ctrl+Delete deletes the current line. The window shows what the
// rules refuse and never changes a line another user changed meanwhile.
#include "orders/TPedidoVendaDados.h"

#include "foundation/ui/TfrmUniversal.h"

#include <QMap>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;
class TIDBEditDialog;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
class RadioGroup;
} // namespace zorv::ui
class TModeloItensPedido;

enum class TModoPedido { Novo, Alterar, Visualizar };

class TFrmCadPedidoVenda : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmCadPedidoVenda(QWidget* parent = nullptr);
    ~TFrmCadPedidoVenda() override;

    // The set-up by the list: the mode and, to change or look at one, the order.
    void Configurar(TModoPedido AModo, int APedido = 0);
    TModoPedido Modo() const { return FModo; }
    // The order's CODIGO; 0 until its header is stored.
    int Pedido() const { return FPedido; }

    // The header as typed.
    TPedidoVendaDados::TCabecalho Cabecalho() const;
    // Stores the header when the order has none yet (or it was changed); false after
    // showing why it could not.
    bool GravarCabecalho();
    void BuscarProdutos();
    // Adds the product chosen in the search list (Enter, double click).
    void AdicionarProduto();
    // Stores the quantity and discount typed in a line; false when refused (the lines are
    // read again).
    bool GravarItemEditado();
    void ExcluirItem();
    // A new line started in the lines' grid (Insert): it needs the order's header stored
    // ("Primeiro você deve preencher os Dados Principais do Pedido."), and then starts in the
    // product box.
    void NovaLinha();
    void RecalcularTabela();
    // "F3 | Finalizar": true when the order was finalised and the window closes.
    bool Finalizar();
    // Esc, "Esc | Sair".
    void Sair();
    // "Entrega" (not offered when the order is only looked at): the delivery of the order, whose
    // header is stored first so the delivery belongs to it.
    void ConfigurarEntrega();
    void AtualizarTotais(const TTotaisPedido& ATotais);

    TIDBEditDialog* edtCliente;
    QLineEdit* edtClienteNome;
    TIDBEditDialog* edtFormaPagto;
    QLineEdit* edtFormaPagtoNome;
    TIDBEditDialog* edtTabela;
    QLineEdit* edtTabelaNome;
    TIDBEditDialog* edtVendedor;
    QLineEdit* edtVendedorNome;
    QLineEdit* edtCodigo;
    QLineEdit* edtDocumento;
    QLineEdit* edtData;
    QLineEdit* edtDataEntrega;
    zorv::ui::RadioGroup* rgStatus;
    QPushButton* btnRecalcular;
    QGroupBox* GrupCliente;
    QGroupBox* GropItens;
    QLineEdit* EdtProduto;
    zorv::ui::DataGrid* GridPesqProd;
    QTableView* GridItens;
    QLabel* lblBruto;
    QLabel* lblDesconto;
    QLabel* lblLiquido;
    QWidget* PnlFinalizar;
    QWidget* Panel2;
    QWidget* PnlSair;
    QPushButton* btnFinalizar;
    QPushButton* btnEntrega;
    QPushButton* btnSair;

    zorv::db::Dataset* QryPedidoItens;
    zorv::db::Dataset* QryPesqProd;
    QTimer* TimerPesquisa;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    zorv::db::Connection* Conexao() const;
    TContextoPedido Contexto() const;
    void CarregarPedido();
    void AbrirItens();
    // The stored line as the grid shows it (after a posting).
    void MostrarItem(int AItem);
    TItemPedido ItemAtual() const;
    void MostrarPesquisa(bool AMostrar);
    // A refusal or failure of a posting, shown as the window shows it.
    void MostrarRecusa(const std::exception& AErro, const QString& AContexto);
    void Habilitar();

    TModoPedido FModo = TModoPedido::Novo;
    int FPedido = 0;
    bool FCabecalhoAlterado = false;
    bool FCarregando = false;
    bool FFechando = false;
    TModeloItensPedido* FModeloItens;
};
