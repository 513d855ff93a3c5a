#pragma once
// The point of sale: the full-screen sale window. It creates the sale data module
// (TModuloPDV) and runs the counter: items by code, barcode, reference or description, the
// pending quantity ("*") and price ("+"), weighed items from the scale or typed ("/"), the
// sale's life (F3 new or pending sale, F6 cancel, F4/F11 item removal, the customer, the
// seller, item discounts), the totals kept in VENDAS and the exit.
//
// Entry never adds a product other than the one typed: Enter takes the product an exact
// barcode (any of its barcodes), reference, product code or weighed-goods barcode names, and
// only when none does, a row of the description search (accents and case ignored): the only
// one it found, or the one the cashier chose in the list (moved to with the arrows, or
// clicked); with several rows and none chosen the list stays open and nothing is added. The search runs
// after a pause in typing, never per character of a scanned code. The entry types what is
// typed: while it holds text, Shift with a letter is the capital letter, not the window's key
// (Shift+A, C, D, I, L, R work with the entry empty). Delete clears the entry, the pending
// quantity and price from anywhere in the window. While an action runs the window takes no key,
// and the focus goes back to the entry after each.
//
// Every change of the sale's items is one posting of the sale module (TModuloPDV) that also
// computes the taxes and the sale's totals: an item entered (its stock exit and its row,
// RegistrarItem), weighed again (PesarItem), given a discount (AplicarDescontoItem) or removed
// (its stock returned once and its row deleted by its key, CancelarItem); the list takes the
// new row alone. A discarded or cancelled sale takes its stock, receivables, card rows and
// items with it in one posting. A pending sale restored loses its payments, unless its document
// has a key (the authority may hold it authorised with them: they stay until it answers for
// that key) or it waited for a certificate. Leaving with an open sale, with or without items,
// asks whether to cancel it: yes cancels it (its stock back) and closes, no keeps the window.
// What a posting refused is told once it is undone, in one box: no box ever waits on the
// cashier with a row held. The sale is that of this terminal and this operator only.
//
// F5 takes the payments (TFrmPgtoPDV) and stores them in the sale row; what follows the
// payments (the fiscal document or receipt, the cash postings, the mails, the drawer) is
// FinalizarVenda's: TConclusaoVendaPDV run off the screen's thread on an attachment of its
// own, the window taking no key meanwhile, then the window reset for the next sale. Shift+A
// opens or closes the cash register through its dialogs; a register with an open sale is
// never closed.
//
// The small questions have their dialogs: F2 the seller list, F8 the detailed product search
// (the product chosen goes into the entry by its reference), F9 the customer's CPF or CNPJ (a
// sale with receivables takes another identified customer, who then owes them, never none),
// Shift+D the current item's discount, Shift+L the price lookup, F4 and F11 the item to
// remove, the weight typed by hand; F7 shows the cash summary of the operator's register and
// Shift+C the customer register. The searches run once the typing pauses.
#include "domain/TClienteRecord.h"
#include "foundation/ui/TfrmUniversal.h"
#include "platform/core/Money.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TInfFile;
class TEnvioContingencias;
class TModuloPDV;
class TVendaPDV;
struct TContextoVenda;
namespace zorv::ui {
class DataGrid;
} // namespace zorv::ui
namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db

// The sale window's module while the window lives; null otherwise.
extern TModuloPDV* ModuloPDV;

class TFrmPDV : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmPDV(QWidget* parent = nullptr);
    ~TFrmPDV() override;

    // ---- state (reset at creation) ----
    bool FVendaIniciada = false;
    bool FPagamentoIniciado = false;
    int FItemID = 0;
    bool FTipoVendaFiscal = false;
    QString FNaturezaFiscal;
    bool FLeituraPeso = false;
    QString FSituacaoCaixa;
    TClienteRecord mCliente;
    int mNumeroNFCe = 0;
    QString vSql, vPesquisa;
    int vPosicao = 0;
    // How many times the product search ran (the entry's debounce keeps it low).
    int FPesquisasExecutadas = 0;

    // The open sale's code; 0 without one.
    int VendaAtual() const;
    TModuloPDV* Modulo() const { return FModulo; }

    // ---- the sale (F3, F6, pending sales) ----
    void NovaVenda();
    void IniciarVenda(bool aImportacao);
    void RestaurarVenda();
    void LimparPagamentos();
    void ConfirmarCancelamento();
    bool CancelarVenda();
    void EncerrarVenda();
    void CalcularTotais();
    // F5: the sale's payments taken and stored, then FinalizarVenda.
    void ConcluirVenda();
    // What comes after the payments were stored and cover the sale.
    void FinalizarVenda();
    // What a kill left half done on this terminal (TRecuperacaoPDV::Recuperar), at the start.
    void RecuperarPendencias();
    // The company's contingency documents sent in the background (on a fiscal terminal), at
    // the start and after each concluded sale; the window goes on selling.
    void EnviarContingencias();
    TEnvioContingencias* EnvioContingencias() const { return FEnvio; }
    // Shift+I: the sales issued in the open register ("NFCe Emitidas").
    void MostrarVendasEmitidas();
    // The open sale aVenda discarded (TRecuperacaoPDV::Descartar: the authority asked first
    // when it has a key); false when it stays (the message was shown).
    bool DescartarVenda(int aVenda);

    // ---- items ----
    void AdicionarItem();
    bool VerificarPesagem();
    zorv::Money InformarPesoManual();
    void PesarItem(); // "/"
    void InformarQuantidade(); // "*"
    void InformarPreco(); // "+"
    void LimparEntrada(); // "-", Delete
    void ExcluirItem(); // F4
    void RemoverItemLeitor(); // F11
    // Item aItem removed (TModuloPDV::CancelarItem), told when refused; true when it went.
    bool CancelarItem(int aItem);
    void PesquisarProduto(const QString& aTexto);

    // ---- the dialogs of the keys ----
    void SelecionarVendedor(); // F2: "Lista de Vendedores"
    void IdentificarCliente(); // F9: "Informar CPF/CNPJ"
    void DescontoItem(); // Shift+D: the current item's discount
    void PesquisaAvancada(); // F8: "Pesquisa Detalhada"
    void BuscaPreco(); // Shift+L: "Busca Preço"
    void ResumoCaixa(); // F7: the cash summary of the operator's open register
    void CadastroClientes(); // Shift+C: the customer register, modal
    void ContasReceber(); // Shift+R: the receivables window, modal
    // F12: an open sales order chosen in the search, imported into a new sale as one posting
    // (its items with their stock exits at the order's prices and discounts, its customer,
    // seller and payment form); the order is invoiced when the sale is concluded.
    void ImportarPedidoVenda();
    // The warning of a fiscal NFC-e terminal whose company has no certificate.
    void VerificarCertificado();

    // ---- customer, seller, discount: what the answers of their dialogs do ----
    void AplicarDocumentoCliente(const QString& aDocumento);
    void GravarVendedor(int aVendedor, const QString& aNome);
    void AplicarDescontoItem(zorv::Money aPercentual);

    // ---- checks and display ----
    bool CheckCaixaFechado(); // true when the register is open (the action may go on)
    bool CheckOperador();
    void CheckTblMovimento();
    void AbrirFecharCaixa(); // Shift+A
    // The bleed or supply dialog of the operator's register (Sangria; Suprimento and F10).
    void SangriaSuprimento(bool aSangria);
    void AbrirGaveta(); // the cash drawer, on a fiscal terminal that opens it
    // The certificate-expiry warning (30 days ahead, and after expiry), once per showing.
    void VerificarVencimentoCertificado();
    void AtualizarPainel();
    // The product entry on (the window's colour and the focus) or off (grey).
    void HabilitarCampoCodigo(bool aHabilitar);
    void ReabrirTabela();
    void AbrirItens();
    void SairPDV();
    // A message in the centre of the status bar.
    void Status(const QString& aTexto);

    // ---- controls ----
    QLabel* lblTipoDFe;
    QLabel* lblEmpresa;
    QLineEdit* EditQtde;
    QLineEdit* EditValorVenda;
    QLineEdit* EdtProdutoP;
    zorv::ui::DataGrid* GridItens;
    zorv::ui::DataGrid* GridPesquisa;
    QLabel* lblQtde;
    QLabel* lblPrecoUnit;
    QLabel* lblTotalItem;
    QLabel* lblValorTotal;
    QLabel* lbCaixa;
    QLabel* lbUsuario;
    QLabel* lbVendedor;
    QLabel* lbStatus;
    QLabel* lbDataHora;
    QWidget* PnlMenuLateral;
    QWidget* PnlCaixa;
    QWidget* PnlClientes;
    QWidget* PnlProdutos;
    QWidget* PnlTeclas; // the panels' keys, always in sight
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* FTimerPesquisa;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    TContextoVenda Contexto() const;
    void MontarSQLPesquisa();
    void GetInformacoes();
    void ConfigurarBalanca();
    void FocarCodigo();
    void MostrarPainel(QWidget* aPainel);
    void EsconderPaineis();
    // FQryProduto on the company's product aProduto; false when there is none.
    bool CarregarProduto(int aProduto);
    // Adds the product of FQryProduto.
    void AdicionarProduto(zorv::Money aQuantidade, bool aPesado);
    // The unit price of the product of FQryProduto as an item: the price typed ("+"), else its
    // PRC_VENDA.
    zorv::Money PrecoItem() const;
    bool Ocupado() const { return FOcupado > 0; }
    void Inerte(const QString& aJanela);
    // The register's caption in the status bar, from QryMovimento.
    void MostrarCaixa();
    // Runs an action with the window's keys blocked; a second key meanwhile is dropped.
    template <typename F>
    void Executar(F&& aAcao);

    TModuloPDV* FModulo = nullptr;
    zorv::db::Dataset* FQryProduto = nullptr;
    std::unique_ptr<TVendaPDV> FVenda;
    std::unique_ptr<TInfFile> FInfFile;
    int FOcupado = 0;
    int FVendaCodigo = 0; // the open sale this window works on
    QString FUltimaPesquisa;
    // The cashier chose a row of the search list shown (moved to it or clicked it).
    bool FLinhaEscolhida = false;
    TEnvioContingencias* FEnvio = nullptr;
};

extern TFrmPDV* FrmPDV;
