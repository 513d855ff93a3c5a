#pragma once
// "Lista de Vendedores": the sellers whose names begin with the text typed (TPesquisasPDV::
// Vendedores), searched once the typing pauses and when the window shows, the list then on
// the seller idVendedor. Up and Down in the text move in the list. Enter, a double click, Esc
// and every other way of closing give back the list's current row (idVendedor, vNome; 0 and an
// empty name for an empty list), which the sale takes: Esc without moving keeps the sale's
// seller, the row the list stands on.
#include <QDialog>

class QLineEdit;
class TPesquisaAdiada;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui

class TFrmConsVendedor : public QDialog {
    Q_OBJECT
public:
    TFrmConsVendedor(zorv::db::Connection& aConexao, QWidget* parent = nullptr);

    int idVendedor = 0;
    QString vNome;

    QLineEdit* EditPesquisa;
    zorv::ui::DataGrid* GridVendedores;
    zorv::db::Dataset* QryVendedores;
    TPesquisaAdiada* Pesquisa;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Pesquisar();
};
