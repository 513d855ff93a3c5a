#pragma once
// "Busca Preço" (Shift+L): the price of the product a barcode, reference or description names
// (TPesquisasPDV::BuscarPreco), shown once the typing pauses, or at once on Enter (the
// scanner's). Delete empties the text, Esc closes. Nothing is written.
#include <QDialog>

class QLabel;
class QLineEdit;
class TPesquisaAdiada;
namespace zorv::db {
class Connection;
} // namespace zorv::db

class TFrmBuscaPreco : public QDialog {
    Q_OBJECT
public:
    TFrmBuscaPreco(zorv::db::Connection& aConexao, int aEmpresa, QWidget* parent = nullptr);

    QLineEdit* EditBusca;
    QLabel* lblProduto;
    QLabel* lblPreco;
    TPesquisaAdiada* Pesquisa;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Pesquisar();
    zorv::db::Connection& FConexao;
    int FEmpresa;
};
