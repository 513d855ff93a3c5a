#pragma once
// "Cadastro de Pedido Venda": the sales orders of the session's company in a period, by status
// (tabs "Aberto", "Faturado", "Cancelado"), opened docked in a tab by the main window's "Pedido
// de Vendas" (F8).
//
// A click on a column title orders the list by that column (again: the other way) and makes
// the search box search it: the order number, the date, the start of the customer's name or a
// minimum total; the list is read again once the typing pauses. Keys: F2 new order, F3 change,
// F4 cancel, F5 refresh, F6 view, F7 print (the order report's preview, with its PDF), F8 the
// search box, F9 the e-mail of an open order (its report written as PEDIDO.PDF in the data
// root's "Anexos" folder and attached); the order entry opens modally.
//
// Rights of the form "FrmPedidoVendas": seeing the list, viewing, printing and e-mailing need
// VISUALIZAR; new orders INCLUIR, changes ALTERAR, cancelling EXCLUIR.
#include "foundation/ui/TfrmUniversal.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;
class TFrmCadPedidoVenda;
class TFrmEmail;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmPedidoVendas : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmPedidoVendas(QWidget* parent = nullptr);
    ~TFrmPedidoVendas() override;

    // The list read again with the period, search, status tab and order (L3).
    void FiltrarPedidos();
    // A click on the title of column AColuna (L4).
    void ClicarTitulo(int AColuna);

    void actNovoExecute();
    void actAlterarExecute();
    void actCancelarExecute();
    void actAtualizarExecute();
    void actVisualizarExecute();
    void actImprimirExecute();
    void actEmailExecute();

    // The order of the current row; 0 on an empty list.
    int PedidoAtual() const;

    // Tests and tools: called with each order entry before it is shown, and with each e-mail
    // form before it is shown.
    std::function<void(TFrmCadPedidoVenda&)> AntesDeMostrarPedido;
    std::function<void(TFrmEmail&)> AntesDeMostrarEmail;

    int idx = 0;
    QString vOrdem = QStringLiteral(" ASC");
    QString vSql;

    QLineEdit* edtEmpresa;
    QTabBar* TabStatus;
    zorv::ui::DataGrid* GridPedidos;
    QLabel* lblTotal;
    QPushButton* btnNovo;
    QPushButton* btnAlterar;
    QPushButton* btnCancelar;
    QPushButton* btnAtualizar;
    QPushButton* btnVisualizar;
    QPushButton* btnImprimir;
    QPushButton* btnEmail;
    QPushButton* btnSair;
    QWidget* PnlEmail;
    QGroupBox* GrupoPeriodo;
    QLineEdit* maskInicio;
    QLineEdit* maskFim;
    QPushButton* btnFiltrar;
    QGroupBox* GrupoLocalizar;
    QLineEdit* edtLoc;
    QTimer* TimerBusca;
    zorv::db::Dataset* QryPedido;

protected:
    void FormCreate() override;
    void FormShow() override;
    void AvisarSemAcesso() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    zorv::db::Connection* Conexao() const;
    int Empresa() const;
    QString StatusAtual() const;
    // Opens the order entry in a mode, modally; true when it was shown.
    void AbrirPedido(int AModo, int APedido);
    void DefinirTitulos();
    bool Permitir(bool APode, const QString& AAcao);

    bool FMostrado = false;
};
