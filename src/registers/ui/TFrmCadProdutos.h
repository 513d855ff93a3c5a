#pragma once
// The product register over CAD_PRODUTOS (the session company's products): identity and
// codes, group and subgroup, the price chain, stock limits, the fiscal classification, the
// IBS/CBS (tax reform) setting, the main extra barcode and a photo.
//
// Saving (F5) checks, in order: the reference used by another product of any company
// ("REFERÊNCIA já cadastrada!", the reference is emptied), the required reference,
// description and unit, prices not negative, the stock limits, the barcode used by another
// product ("CÓDIGO DE BARRAS já cadastrado!", the barcode is emptied; "SEM GTIN" may repeat),
// the NCM of a "PRODUTO" (required, and present in the NCM table). The product row and its
// barcode row are written in one transaction: a refusal writes nothing.
//
// The import mode creates a product from a supplier invoice's item:
//
//   auto r = TFrmCadProdutos::CadastrarProdutoDaNota([&](zorv::db::Dataset& q) {
//       q.setValue("DESCRICAO", item.descricao); q.setValue("CODIGO_BARRA", item.gtin); ...
//   });
//   if (r) use(r->Codigo, r->Referencia, r->PrecoVenda, r->MargemLucro);
#include "foundation/ui/TfrmBaseCadastro.h"
#include "registers/TCadeiaPreco.h"
#include "registers/TProdutoDados.h"

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TIDBEditDialog;

// What the supplier import reads of the product the import mode posted.
struct TProdutoImportado {
    int Codigo = 0;
    QString Referencia;
    zorv::Money PrecoVenda;
    zorv::Money MargemLucro;
};

class TFrmCadProdutos : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadProdutos(QWidget* parent = nullptr);
    ~TFrmCadProdutos() override;

    // Import mode: opens the window modally on a new product with the insert defaults, filled
    // by aPreencher; none when the user cancels.
    static std::optional<TProdutoImportado> CadastrarProdutoDaNota(const std::function<void(zorv::db::Dataset&)>& aPreencher,
                                                                   QWidget* parent = nullptr);
    // The window's part of the import: the import panel instead of the save bar, the edit page
    // on "Tributação", a new row with the insert defaults.
    void IniciarImportacao();
    bool ModoImportacao() const { return FImportando; }
    // "Confirmar": the checks of the save, then the product and its barcode row are posted in
    // one transaction and the dialog ends with OK. False (dialog open, nothing written) when a
    // check or the database refuses.
    bool btnConfirmarImportacaoClick();
    // "Cancelar": drops the new row and ends the dialog with Cancel.
    void btnCancelarImportacaoClick();
    const TProdutoImportado& ProdutoImportado() const { return FProdutoImportado; }

    // The price chain for the edit left: only while inserting or editing.
    void CalcularPrecos(TCampoPreco aCampo);

    // Tax-reform panel.
    void edtNCMExit(); // R1: the official setting of the NCM typed
    void chkReformaClick(); // R2: enabling, then the values when not personalised
    void AtualizarPainelReforma(); // R4

    // Photo: the stored path's image; "colocar foto" with a chosen file; "limpar foto".
    void CarregarFoto();
    bool ColocarFoto(const QString& aArquivo);
    void btnColocarFotoClick();
    void btnLimparFotoClick();

    void btnGrupoClick();
    void btnSubGrupoClick();

    // The controls.
    QLineEdit* edtCodigo;
    QLineEdit* edtData;
    QLineEdit* edtDescricao;
    QLineEdit* edtUnidade;
    QLineEdit* edtReferencia;
    TIDBEditDialog* edtGrupo;
    QLineEdit* edtGrupoDescricao;
    QPushButton* btnGrupo;
    TIDBEditDialog* edtSubGrupo;
    QLineEdit* edtSubGrupoDescricao;
    QPushButton* btnSubGrupo;
    QLineEdit* edtGTIN;
    QLineEdit* edtPrcCompras;
    QLineEdit* edtMgCusto;
    QLineEdit* edtPrcCusto;
    QLineEdit* edtMgLucro;
    QLineEdit* edtPrcVenda;
    QLineEdit* edtLocalEstoque;
    QLineEdit* edtEstoqueMinimo;
    QLineEdit* edtEstoqueMaximo;
    QLineEdit* edtEstoqueSaldo;
    QCheckBox* chkAtivo;
    QCheckBox* chkBalanca;
    QLabel* imgFoto;
    QPushButton* btnColocarFoto;
    QPushButton* btnLimparFoto;
    QTabWidget* pcFiscal;
    QWidget* tsTributacao;
    QWidget* tsReforma;
    QComboBox* cbOrigem;
    QComboBox* cbCSTICMS;
    QComboBox* cbCSOSN;
    QComboBox* cbCSTIPI;
    QComboBox* cbCSTPIS;
    QComboBox* cbCSTCOFINS;
    TIDBEditDialog* edtNCM;
    QLineEdit* edtNCMDescricao;
    TIDBEditDialog* edtCEST;
    QLineEdit* edtAliqICMS;
    QLineEdit* edtAliqFCP;
    QLineEdit* edtMVA;
    QLineEdit* edtRedBC;
    QLineEdit* edtAliqIPI;
    QLineEdit* edtAliqPIS;
    QLineEdit* edtAliqCOFINS;
    TIDBEditDialog* edtCFOPDentro;
    QLineEdit* edtCFOPDentroDescricao;
    TIDBEditDialog* edtCFOPFora;
    QLineEdit* edtCFOPForaDescricao;
    QCheckBox* chkReformaPersonalizada;
    QComboBox* cbCSTIBSCBS;
    QLineEdit* edtAliqIBSUF;
    QLineEdit* edtAliqIBSMun;
    QLineEdit* edtAliqCBS;
    QLineEdit* edtAliqIS;
    QLineEdit* edtCClassTrib;
    QLabel* lblReformaInfo;
    QWidget* pnBotoesImportar;
    QPushButton* btnConfirmarImportacao;
    QPushButton* btnCancelarImportacao;

protected:
    void ConfigurarCamposTabela() override;
    void FormCreate() override;
    bool ValidarCampos() override;
    void AntesSalvar() override;
    void GravarRegistro() override;
    void DepoisSalvar() override;

private:
    // Shows a failed check as its kind asks, empties and focuses its field; false when none.
    bool Recusar(const std::optional<TFalhaProduto>& aFalha);
    void NovoRegistro(zorv::db::Dataset& q);
    void AplicarValoresReforma(bool aFonteNCM);
    void HabilitarReforma();
    void PreencherCombos();
    void MostrarCodigoBarras();
    void MostrarEdicao();
    void AbrirGrupo(bool aSubGrupo);
    int Empresa() const;
    TProdutoDados& Dados();

    bool FCalculando = false;
    bool FImportando = false;
    bool FCodigoBarrasDigitado = false;
    std::optional<TReformaNCM> FReforma;
    TProdutoImportado FProdutoImportado;
    QWidget* FPainelSalvar = nullptr;
    std::unique_ptr<TProdutoDados> FDados;
};

// The window while it exists.
extern TFrmCadProdutos* FrmCadProdutos;
