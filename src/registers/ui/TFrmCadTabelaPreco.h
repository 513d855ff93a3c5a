#pragma once
// The price table register over TPRECO, with the table's items (TPRECO_REFERENCIAS) below:
// "Gerar Tabela" rebuilds them from the products' sale prices, "Recalcular Preço" takes the
// current prices again, "Excluir Tudo" empties the table and "Cancelar Processo" stops a
// running generation or recalculation after its current item. The processes run off the
// screen's thread (TProcessoTabelaPreco) with a progress bar; while one runs the window's
// keys and process buttons are blocked and the window does not close.
#include "foundation/ui/TfrmBaseCadastro.h"
#include "registers/TTabelaPrecoProcesso.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TIDBEditDialog;
namespace zorv::ui {
class DataGrid;
class RadioGroup;
} // namespace zorv::ui

class TFrmCadTabelaPreco : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadTabelaPreco(QWidget* parent = nullptr);
    ~TFrmCadTabelaPreco() override;

    void btnGerarClick();
    void btnRecalcularClick();
    void btnExcluirTudoClick();
    void btnCancelarProcessoClick();
    // F9 in the item grid: "Localizar REFERÊNCIA".
    void LocalizarReferencia();
    // Positions the item list on the item of this reference (exact); false when none.
    bool LocalizarItem(const QString& aReferencia);
    bool Processando() const { return FProcesso != nullptr; }

    QLineEdit* edtCodigo;
    QLineEdit* edtData;
    QLineEdit* edtNome;
    zorv::ui::RadioGroup* rgGrupo;
    TIDBEditDialog* edtGrupo;
    QLineEdit* edtGrupoDescricao;
    zorv::ui::RadioGroup* rgSubGrupo;
    TIDBEditDialog* edtSubGrupo;
    QLineEdit* edtSubGrupoDescricao;
    zorv::ui::RadioGroup* rgAjusteTipo;
    QLineEdit* edtAjusteValor;
    zorv::ui::RadioGroup* rgAtivo;
    QGroupBox* gbProdutos;
    QProgressBar* pbProgresso;
    QGroupBox* gbProcessos;
    QPushButton* btnGerar;
    QPushButton* btnRecalcular;
    QPushButton* btnExcluirTudo;
    QPushButton* btnCancelarProcesso;
    zorv::ui::DataGrid* grdItens;
    // The items and the quantity discounts of the current table.
    zorv::db::Dataset* QryListaProduto;
    zorv::db::Dataset* DB_ParametrosDescontos;

Q_SIGNALS:
    // A generation or recalculation ended and its message was shown.
    void ProcessoConcluido();

protected:
    void ConfigurarCamposTabela() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool FormCloseQuery() override;
    bool ValidarCampos() override;
    void DepoisSalvar() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    // Entering the items box: the table needs a description, and is posted.
    bool EntrarProdutos();
    int TabelaAtual() const;
    void AbrirItens();
    void AtualizarBotoes();
    void Iniciar(TProcessoTabelaPreco::Tipo aTipo);
    void Terminar(TProcessoTabelaPreco::Tipo aTipo, bool aCancelado, const QString& aErro);

    QPointer<TProcessoTabelaPreco> FProcesso;
    QString FCodProduto;
};

extern TFrmCadTabelaPreco* FrmCadTabelaPreco;
