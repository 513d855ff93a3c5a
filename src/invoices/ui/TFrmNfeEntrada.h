#pragma once
// "Compra - Nota de Entrada [XML]": suppliers' NF-e turned into purchases of the session's
// company, opened docked in a tab by the main window's "Entrada de XML".
//
// Two pages without visible tabs: the purchase list ("Consulta ENTRADAS": the purchases entered
// in a period, "Visualizar" opens one) and the purchase in hand ("Lançar ENTRADAS": its note,
// the items with their links and prices, "Importa XML"); the purchase page's second page
// shows its payables. Importing asks for a file, reads and checks it off the screen's thread
// (the rules of TImportacaoNFeEntrada), asks the tax authority about its key when the web
// services are set up, asks the user before importing a note whose signature is not
// trustworthy or whose authorisation is not shown, writes the purchase in one posting and
// shows it (with what was found of its signature and authorisation). The items are linked with
// "Pesquisar" (the product search), "Cadastrar" (a product that has the supplier's code, or a
// new one through the product register in its import mode), "Desvincular" and "Desv.Todos";
// "Frac. Qtde", "Lucro %" and "Pre. Venda" are typed in the grid (TItensCompra's price rule).
//
// "Procurar" and "Visualizar" open a purchase; "Gravar" checks its links and computes the
// quantities to stock, then shows its payables and which items enter stock (the "Estoque"
// column and "Tabela CFOP" say why an item does not), where "Confirmar Comprar" posts it;
// "Estornar" reverses a posted purchase and "Excluir" deletes one not posted (the rules of
// TBaixaCompra, run off the screen's thread with the wait window's progress bar).
//
// The list page fetches suppliers' notes from the tax authority (TDistribuicaoDFe, through the
// fiscal layer's worker): "Baixar Nota pela Chave" one note (the user is asked before a whole
// note found is imported, and told why one was not), "Consulta último NSU" every note
// after the company's last NSU; the summaries received are listed, and "Ciência da Operação"
// sends the acknowledgement after which the whole note is distributed. The user "MASTER"
// sees the answers ("Dados", "Log") and "Atualizar Último NSU".
//
// Rights of the form "FrmNfeEntrada": the window needs VISUALIZAR; importing INCLUIR; links,
// prices, posting and reversal ALTERAR; deleting EXCLUIR.
#include "invoices/TBaixaCompra.h"
#include "invoices/TCompraNFe.h"
#include "invoices/TDistribuicaoDFe.h"
#include "invoices/TItensCompra.h"

#include "foundation/ui/TfrmUniversal.h"

#include "platform/fiscal/ws/SefazClient.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class TIDBEditDialog;
class QTableView;
class TFrmPesquisaProduto;
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui
namespace zorv::fiscal::ws {
class SefazWorker;
} // namespace zorv::fiscal::ws

// The item grid's rows: the purchase's items, three of their columns editable.
class TModeloItensCompra : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Coluna {
        ColAut,
        ColProduto,
        ColDescricao,
        ColUnd,
        ColQtde,
        ColFracQtde,
        ColValorFrac,
        ColValUnit,
        ColValDesc,
        ColBaseIcms,
        ColIcms,
        ColIcmsValor,
        ColBaseIpi,
        ColIpi,
        ColIpiValor,
        ColValTotal,
        ColLucro,
        ColPrecoVenda,
        ColEstoque, // whether the item's goods enter stock when the purchase is posted
        TotalColunas
    };

    void Definir(std::vector<TItemCompra> AItens);
    void Trocar(const TItemCompra& AItem);
    const std::vector<TItemCompra>& Itens() const { return FItens; }
    void DefinirEditavel(bool AEditavel);
    bool Editavel() const { return FEditavel; }
    // Whether the row's product is left without a sale price by the posting
    // (TItensCompra::ItensSemPreco): its "Pre. Venda" is painted and says so.
    bool SemPreco(int ARow) const;

    // What the user typed into an editable cell: the item, the value's column and the value.
    std::function<void(int ARow, TCampoPrecoItem ACampo, zorv::Money AValor)> AoEditar;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<TItemCompra> FItens;
    std::vector<int> FSemPreco; // IDs of the items whose product has no sale price
    bool FEditavel = false;
};

class TFrmNfeEntrada : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmNfeEntrada(QWidget* parent = nullptr);
    ~TFrmNfeEntrada() override;

    // The product register in its import mode, shown modally on a new product filled by the
    // given routine; Sucesso false when the user cancelled. The program sets it (the register
    // lives in a library that builds on this one); without it "Cadastrar" can only link a
    // product that already has the supplier's code.
    using TCadastroProduto =
        std::function<TProdutoInfo(const std::function<void(zorv::db::Dataset&)>& APreencher, QWidget* AParent)>;
    static TCadastroProduto& CadastroProduto();

    // Tests and tools: the file "Importa XML" opens, instead of the file dialog ("" cancels);
    // and a look at the product search before it is shown.
    std::function<QString()> EscolherArquivo;
    std::function<void(TFrmPesquisaProduto&)> AntesDePesquisar;

    // The page actions.
    void ConsultarEntradas();
    // The conversion of every supplier's CFOP: what it becomes and whether it enters stock.
    void MostrarTabelaCFOP();
    void btnConsultaClick();
    void btnLancarClick();
    void btnVisualizarClick();
    void ImportarXMLArquivo();
    // The item actions on the current item.
    void btnPesquisarClick();
    void btnCadastrarClick();
    void btnDesvincularClick();
    void btnDesvTodosClick();
    // The payables page of the purchase in hand.
    void MostrarContasPagar();
    // The purchase actions on the purchase in hand.
    void btnProcurarClick();
    void btnGravarClick();
    void btnConfirmarComprarClick();
    void btnEstornarClick();
    void btnExcluirClick();
    // Tests: the purchase "Procurar" opens, instead of the search dialog (0 cancels).
    std::function<int()> EscolherCompra;

    // The suppliers' notes from the tax authority.
    void btnBaixarChaveClick();
    void DistrDFePorUltNSU();
    void btnAtualizarNSUClick();
    void btnCienciaClick();
    void MostrarResumos();
    // Tests: the text typed in a question (title, prompt; nullopt cancels) and the web-service
    // settings (instead of the NF-e module's).
    std::function<std::optional<QString>(const QString&, const QString&)> PedirTexto;
    std::function<zorv::fiscal::ws::Settings()> ConfiguracaoSefaz;
    // The roots a note's signature must chain to (a PEM file); empty: the ICP-Brasil roots the
    // program ships. Tests name their own authority.
    QString AutoridadesAssinatura;
    // True while a request to the tax authority or its answer's processing runs.
    bool FWorkerOcupado() const;

    // Opens the purchase ACompra of the company on the purchase page (0: none in hand).
    void AbrirCompra(int ACompra);
    // Sets the purchase queries open (the purchase in hand shown) or closed (none in hand).
    void AtivarConsultas(bool AAtivar);
    int CompraAtual() const { return FCompra.Codigo; }
    const TCompra& Compra() const { return FCompra; }
    int ItemAtual() const;
    // Moves the item grid to the item at ARow.
    void IrParaItem(int ARow);

    // The product register's answer for the current item (AbrirCadastroProduto) and the row it
    // opens with (CadastrarProdutoDaNota).
    TProdutoInfo AbrirCadastroProduto();
    void CadastrarProdutoDaNota(zorv::db::Dataset& AProduto);

    QStackedWidget* PageControl;
    QWidget* TabConsulta;
    QWidget* TabLancamento;
    QStackedWidget* PageLancamento;
    QWidget* TabNota;
    QWidget* TabContasPagar;

    QPushButton* btnSair;
    QPushButton* btnConsulta;
    QPushButton* btnLancar;

    QLineEdit* maskInicio;
    QLineEdit* maskFim;
    QPushButton* btnFiltrar;
    QPushButton* btnVisualizar;
    zorv::ui::DataGrid* GridEntradas;
    zorv::db::Dataset* QryConsultaEntrada;
    QPushButton* btnBaixarChave;
    QPushButton* btnConsultaNSU;
    QPushButton* btnAtualizarNSU;
    QPushButton* btnCiencia;
    QTableWidget* GridResumos;
    QTabWidget* PaginasResposta;
    QPlainTextEdit* MemoDados;
    QPlainTextEdit* MemoLog;

    QGroupBox* GrupoNota;
    QLineEdit* edtNotaFiscal;
    QLineEdit* edtDataNF;
    QLineEdit* edtDataEntrada;
    QLineEdit* edtSerie;
    QLineEdit* edtModelo;
    QLineEdit* edtFornecedor;
    QLineEdit* edtFornecedorNome;
    QLineEdit* edtCFOP;
    QLineEdit* edtCFOPDescricao;
    QLineEdit* edtPlanoContas;
    QLineEdit* edtPlanoContasNome;
    QLineEdit* edtTransportadora;
    QLineEdit* edtTransportadoraNome;
    QLabel* lblAssinatura;
    QLabel* lblAutorizacao; // whether the note was authorised, as the import found
    QGroupBox* GrupoProdutos;
    QTableView* GridItens;
    TModeloItensCompra* ModeloItens;
    QPushButton* btnPesquisar;
    QPushButton* btnCadastrar;
    QPushButton* btnDesvTodos;
    QPushButton* btnDesvincular;
    QPushButton* btnGrupo;
    QPushButton* btnGravar;
    QPushButton* btnEstornar;
    QPushButton* btnExcluir;
    QPushButton* btnProcurar;
    QPushButton* btnImportaXML;
    QPushButton* btnTabelaCFOP;
    TIDBEditDialog* edtProcurar;

    QTableView* GridFaturas;
    QTableView* GridFrete;
    QPushButton* btnConfirmarComprar;
    QPushButton* btnVoltar;
    QLabel* lblEstoque; // which items "Confirmar Comprar" enters into stock, and why not the others
    QLabel* lblSemPreco; // under the items: the products the posting leaves without a sale price

protected:
    void FormCreate() override;
    void FormShow() override;
    void AvisarSemAcesso() override;
    void closeEvent(QCloseEvent* e) override;

private:
    zorv::db::Connection* Conexao() const;
    TContextoCompra Contexto() const;
    // True when the item actions may act: a purchase in hand that was not entered by hand.
    bool ItensAcionaveis() const;
    void MostrarCompra();
    void RecarregarItens(int AItem = 0);
    void TrocarItem(const TItemCompra& AItem);
    void EditarPreco(int ARow, TCampoPrecoItem ACampo, zorv::Money AValor);
    // Shows a refusal of the rules; reads the purchase again when it changed under the user.
    void MostrarRecusa(const ECompraRecusada& AErro);
    void Logar(const QString& AAcao, const QString& ADetalhes);
    void Vincular(int AProduto);
    // The purchase in hand posted to stock (or reversed) off the screen's thread with the wait
    // window's progress; true when it was.
    bool LancarEstoque(bool AEstorno);
    // A note read: the authority asked about its key (when it can be), the user asked when the
    // note needs it, then the purchase written off the screen's thread. AMensagem: why it was
    // not imported (empty when the user declined).
    enum class TDesfechoImportacao { Importada, Desistiu, JaImportada, Recusada };
    TDesfechoImportacao ImportarNota(TNotaEntrada& ANota, TResultadoImportacao& AResultado, QString& AMensagem);
    // What the tax authority answers for the note's key, off the screen's thread; nothing when
    // the web services are not configured or the program is offline.
    void ConsultarSituacao(TNotaEntrada& ANota);
    // The whole notes a query by key found: asked about and imported one by one.
    void ImportarNotasDaChave(const TPassoDFe& APasso, const zorv::fiscal::ws::DistributionResult& AResposta);
    // True when the purchase in hand is posted to stock as the database has it now.
    bool NotaJaBaixada();
    // The worker with the company's web-service settings (saveDir under the data root);
    // nullptr, with the message shown, when they cannot be made.
    bool ConfigurarComponenteNFe();
    void RespostaDFe(const zorv::fiscal::ws::DistributionResult& AResposta);
    void LogDFe(const QStringList& ALinhas);
    QString CNPJInteressado() const; // the company's CNPJ without its mask
    std::optional<QString> Perguntar(const QString& ATitulo, const QString& APergunta, const QString& AValor = {});

    TCompra FCompra;
    TBaixaCompra::TResultadoBaixa FUltimaBaixa; // what the last posting or reversal reported
    bool FMostrado = false;
    zorv::fiscal::ws::SefazWorker* FWorker = nullptr;
    QString FNSUEnviado; // the NSU of the request by NSU in progress; null: by key
};
