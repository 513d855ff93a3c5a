#pragma once
// "Caixa": the back-office cash screen in a tab of the main window (AcCaixa, F11). Company and
// register pickers (open registers, or closed ones after "Mostrar Caixa Fechados"), the
// register's movements with its totals by kind, its sales with their items, the financial
// summary in the receipt preview, and the four cash dialogs (open, close, bleed, supply) of the
// user's register on this terminal. It shows what TConsultaCaixa returns.
#include "foundation/ui/TfrmUniversal.h"
#include "pos/TConsultaCaixa.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TFrmCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmCaixa(QWidget* parent = nullptr);

    // 1 while the register picker lists open registers, 0 while it lists closed ones.
    int TipoCaixa = 1;

    void CaixaAbertoFechado();
    void AtualizarValoresCaixa();
    void AtualizarVendas();
    void AlternarLista();
    void actAbreCaixa();
    void actFechaCaixa();
    void actSangria();
    void actSuprimento();
    void ImprimirResumo();
    QStringList MontarResumoCaixa() const;

    int EmpresaEscolhida() const;
    int CaixaEscolhido() const; // 0 when the picker is empty
    int CaixaUsuario() const { return FCaixaUsuario; }

    QComboBox* cbEmpresa;
    QComboBox* cbCaixa;
    QPushButton* btnSuprimento;
    QPushButton* btnSangria;
    QPushButton* btnMostrarFechados;
    QPushButton* btnFechaCaixa;
    QPushButton* btnAbreCaixa;
    QStackedWidget* Paginas;
    QTableWidget* GridValores;
    QLineEdit* edtCartao;
    QLineEdit* edtCheque;
    QLineEdit* edtDinheiro;
    QLineEdit* edtCredito;
    QLineEdit* edtDebito;
    QLineEdit* edtSaldo;
    QTableWidget* GridVendas;
    QTableWidget* GridItens;
    QCheckBox* chkVisualizarProdutos;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void CarregarCaixas();
    void CarregarItens();
    // Warns "Nenhum caixa aberto encontrado." and is false without the user's open register.
    bool ExigirCaixaAberto();
    QList<TVendaCaixa> FVendas;
    int FCaixaUsuario = 0;
};
