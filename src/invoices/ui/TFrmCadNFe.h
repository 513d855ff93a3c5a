#pragma once
// "Emissao de NFe": the window in which the back office prepares and transmits one NF-e, shown
// modally by the NF-e list for a new note or to change an open one (Editar).
//
// Three pages without visible tabs:
//  1. the header: customer, CFOP, payment form, seller (lookups, F8 searches), purpose and
//     operation; "Proximo" checks them against their tables and stores the note;
//  2. the items: the product search (run when the typing pauses, the text a parameter), the
//     item grid (CFOP, "Qtd" and "Desc. %" typed, Delete removes an item), the totals; the tab
//     "Pagamento" with the instalments ("Gerar", "Excluir") and the card group (brand and
//     authorisation number of a card-paid note);
//  3. the taxes, the free texts, the referenced key, the carrier and volumes, "F3 | Transmitir".
// The top bar: "F5 | Gravar" (F2), "F6 | Importar" (a sales order as a new note), "Esc | Sair".
//
// Every rule is TEntradaNFe's (and TNotaNFe's for the items); the window shows what they
// return. A note sent to the authority whose fate is not known yet opens read-only, saying why
// (TDadosNotaNFe::SomenteLeitura); its pages are still shown and F3 asks the authority. F3 issues the note with TEmissaoNFe on a thread of its own, the window's keys blocked
// and the wait window following the steps; an authorised note's DANFE is printed and mailed
// (TDocumentosNFe) and the window closes.
//
// Rights of the form "TFrmCadNFe": the window needs VISUALIZAR; a new note INCLUIR; saving a
// note ALTERAR; transmitting ALTERAR.
#include "invoices/TDocumentosNFe.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TImpostoNFe.h"

#include "domain/TContextoOperacao.h"
#include "foundation/ui/TfrmUniversal.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class TIDBEditDialog;
namespace zorv::db {
class Connection;
} // namespace zorv::db

// The item grid: the note's items, CFOP, quantity and discount typed (and the unit price, on an
// entry note).
class TModeloItensNFe : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Coluna {
        ColItem,
        ColReferencia,
        ColProduto,
        ColCfop,
        ColUnd,
        ColQtd,
        ColVlUnit,
        ColDescPerc,
        ColDesconto,
        ColTotal,
        Colunas
    };

    void Definir(std::vector<TItemNFe> AItens);
    const std::vector<TItemNFe>& Itens() const { return FItens; }
    bool Editavel = true;
    bool PrecoEditavel = false; // "Vl Unit." is typed (TDadosNotaNFe::PrecoDigitavel)
    // A value typed in an editable cell: the item's row and the item as typed.
    std::function<bool(int ALinha, const TAlteracaoItemNFe& AValor)> AoEditar;
    // A unit price typed: the item's row and the price.
    std::function<bool(int ALinha, zorv::Money APreco)> AoEditarPreco;

    int rowCount(const QModelIndex& p = {}) const override;
    int columnCount(const QModelIndex& p = {}) const override;
    QVariant data(const QModelIndex& i, int role = Qt::DisplayRole) const override;
    QVariant headerData(int s, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int role = Qt::EditRole) override;

private:
    std::vector<TItemNFe> FItens;
};

class TFrmCadNFe : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmCadNFe(QWidget* parent = nullptr);
    ~TFrmCadNFe() override;

    // Opens the window modally over aParent for note aVenda (0: a new note) of the context's
    // company, on that connection. True when a note was written (the list reads it again).
    static bool Editar(QWidget* aParent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda);
    // Tests and tools: a look at the window before it is shown by Editar.
    static std::function<void(TFrmCadNFe&)>& AntesDeMostrar();

    // The connection, context and note (0: new) the window works on; the window's own
    // creation takes the program's connection and session.
    void Configurar(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda);
    int Venda() const { return FVenda; }
    bool Gravou() const { return FGravou; }
    // The outcome of the last F3 (none before).
    const std::optional<TResultadoNFe>& UltimaEmissao() const { return FUltimaEmissao; }
    const std::optional<TResultadoDocumentosNFe>& UltimosDocumentos() const { return FUltimosDocumentos; }

    // Where the web services, mail account and DANFE come from (default: the NF-e data
    // module configured from the company).
    std::function<zorv::fiscal::ws::Settings()> ConfiguracaoSefaz;
    std::function<TConfigDocumentosNFe()> ConfiguracaoDocumentos;

    // The page actions.
    bool ProximoInicio(); // "Proximo" on the start page (ValidarCabecalho)
    void VoltarItens(); // "Voltar" on the items page
    bool ProximoItens(); // "Proximo" on the items page
    void VoltarFinal(); // "Voltar" on the final page
    void PesquisarProdutos(); // the search of the typed text (after the typing pauses)
    bool AdicionarProduto(); // Enter in the search, double click: ValidarProduto
    bool ExcluirItem(); // Delete in the item grid
    void GerarParcelas(); // "Gerar"
    void ExcluirParcelas(); // "Excluir"
    bool Gravar(); // "F5 | Gravar", F2
    void Transmitir(); // "F3 | Transmitir", F3
    void Importar(); // "F6 | Importar"
    // The order the order search returns (tests set it; default: the search dialog).
    std::function<int()> EscolherPedido;

    // The start page.
    QStackedWidget* Paginas;
    QWidget *PagInicio, *PagItens, *PagFinal;
    QLineEdit* edtEmpresa;
    QLineEdit* edtNumero;
    TIDBEditDialog* edtCliente;
    QLineEdit* edtClienteNome;
    QLineEdit* edtClienteCpfCnpj;
    TIDBEditDialog* edtCfop;
    QLineEdit* edtCfopDescricao;
    QLineEdit* edtPedido;
    QLineEdit* edtEmissao;
    QLineEdit* edtSaida;
    QComboBox* cbFinalidade;
    QComboBox* cbOperacao;
    TIDBEditDialog* edtFormaPagto;
    QLineEdit* edtFormaPagtoNome;
    TIDBEditDialog* edtVendedor;
    QLineEdit* edtVendedorNome;
    QPushButton* btnProximoInicio;
    // The items page.
    QTabWidget* TabItens;
    QWidget *TabProdutos, *TabPagamento;
    QLineEdit* edtPesquisa;
    QTableWidget* GridPesquisa;
    QTableView* GridItens;
    TModeloItensNFe* ModeloItens;
    QLineEdit *edtTotalNota, *edtTotalProdutos, *edtTotalDesconto;
    QTableWidget* GridParcelas;
    QLineEdit* edtTotalNotaPagamento;
    QPushButton *btnGerar, *btnExcluir;
    QGroupBox* GrupoCartao;
    QComboBox* cbBandeira;
    QLineEdit* edtAutorizacao;
    QLineEdit* edtCartaoCnpj;
    QPushButton *btnVoltarItens, *btnProximoItens;
    // The final page.
    QTabWidget* TabImpostos;
    QWidget* TabChave;
    QLineEdit *edtBaseIcms, *edtValorIcms, *edtBaseSt, *edtValorSt, *edtValorProdutos, *edtFrete, *edtSeguro, *edtDesconto,
        *edtOutras, *edtValorIpi, *edtValorNota;
    QPlainTextEdit* memoFisco;
    QPlainTextEdit* memoContribuinte;
    QLineEdit* edtChaveReferenciada;
    QComboBox* cbFrete;
    TIDBEditDialog* edtTransportadora;
    QLineEdit* edtTransportadoraNome;
    QLineEdit *edtEspecie, *edtMarca, *edtNumeroVolumes, *edtQuantidade, *edtPesoBruto, *edtPesoLiquido;
    QPushButton *btnTransmitir, *btnVoltarFinal;
    // The top bar; beside it, why the note cannot be changed (hidden when it can).
    QPushButton *btnGravar, *btnImportar, *btnSair;
    QLabel* lblSomenteLeitura;
    QTimer* TimerPesquisa;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    TEntradaNFe Regras() const;
    TCabecalhoNFe Cabecalho() const;
    void Carregar();
    void CarregarItens();
    void CarregarParcelas();
    void MostrarTotais(const TDadosNotaNFe& ANota);
    void MostrarPagina(QWidget* APagina);
    void AtualizarBotoes();
    void AtualizarAbaChave();
    void AtualizarCartao(bool AForcar = false);
    void ClienteAlterado();
    bool GravarCartao();
    void MoverPesquisa(int ADelta, bool AExtremo = false);
    void Mostrar(const QString& AMensagem, const QString& ATitulo, bool AErro = false);
    void Falha(const QString& AAcao, const std::exception& AErro);
    void ConcluirEmissao(const TResultadoNFe& AResultado, bool aMostrarPendencia = true);
    void Gravado();
    void LigarConexao();

    zorv::db::Connection* FConexao = nullptr;
    TContextoOperacao FContexto;
    int FVenda = 0;
    bool FGravou = false;
    bool* FAvisarGravou = nullptr; // Editar's flag
    bool FTransmitindo = false;
    bool FCarregando = false;
    std::vector<TProdutoPesquisa> FPesquisa;
    std::optional<TResultadoNFe> FUltimaEmissao;
    std::optional<TResultadoDocumentosNFe> FUltimosDocumentos;
};
