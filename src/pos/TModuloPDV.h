#pragma once
// The sale window's data module: the queries on the open sale, its items and the product
// search, the small queries the window runs while selling, the settings of the fiscal engine
// and of the point of sale's devices, and the taxes of a sale item.
//
// The sale window creates it, keeps it in ModuloPDV (pos/ui/TFrmPDV.h) while it lives and
// frees it. Every query
// runs on the connection given, with parameters, and every rule in the context given (the
// session's company, terminal and operator: the window gives it again before each action).
// Nothing here shows a box: a change of the sale's items is one posting that raises with
// nothing written when refused, and what the cashier must be told once it is done comes back
// in its result.
//
// The open sale is that of this terminal and this user in this company (QryVenda): two users
// on one terminal never work on the same row. An item's taxes are computed once per change:
// CalcularImpostoItem reads the item with its product's ICMS data, computes with the shared
// engine (tax/TImpostoItem.h) and writes the tax columns by the item's key; the post hook of
// QryVendaItem computes the row being posted, once; an item entered, weighed again or given a
// discount gets its taxes inside its own posting.
#include "domain/TContextoOperacao.h"
#include "domain/TItensVenda.h"
#include "domain/TServicos.h"
#include "platform/db/Dataset.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/devices/Scale.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/report/Danfce.h"
#include "tax/TFonteTributariaBanco.h"

#include <QObject>

#include <functional>
#include <vector>

struct TParametrosBalanca;

// What the NFC-e engine of the point of sale works with, as SetCertificado leaves it.
struct TMotorNFCe {
    int Modelo = 65;
    QString VersaoLayout = QStringLiteral("4.00");
    zorv::fiscal::NfceSettings NFCe; // QR-code version, CSC id and CSC
    QString CertificadoArquivo; // the A1 (PFX) file
    QString CertificadoNumSerie; // a store certificate's serial (no store here)
    QByteArray CertificadoSenha; // deciphered, as 8-bit text
    bool ExibirErroSchema = false;
    bool RetirarAcentos = false;
    bool AjustarAguardaConsultaRet = true;
    bool Visualizar = false;
    QString FormatoAlerta = QStringLiteral("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    int FormaEmissao = 1; // tpEmis 1: normal
    bool AtualizarXMLCancelado = true;
    bool SepararPorCNPJ = true;
    bool SepararPorAno = true;
    bool SepararPorMes = true;
    QString QuebraDeLinha = QStringLiteral("|");
    TTipoSSL TipoSSL = TTipoSSL::WinCrypt;
    TTipoTLS TipoTLS = TTipoTLS::LT_all;
    zorv::fiscal::ws::Settings WebServices; // state, environment, waits and attempts, folders
    QString PastaPDF; // both DANFCe layouts write their PDF here
};

// What a change of the sale's items came to once its posting was committed.
struct TResultadoItem {
    int Item = 0; // the item's number in the sale
    QStringList Avisos; // the tax engine's complaints, to show the cashier now
};

// One line of a sales order entering the open sale.
struct TLinhaPedidoPDV {
    QString Referencia; // the product's REFERENCIA in the company
    zorv::Money Quantidade;
    zorv::Money ValorUnitario; // the order's unit price
    zorv::Money Desconto; // the order's discount percentage
};

// What a sales order gives the sale besides its lines.
struct TDadosPedidoPDV {
    int Pedido = 0;
    int Cliente = 0; // none when not above 0
    QString Documento; // the customer's CPF/CNPJ
    int Vendedor = 0; // none when not above 0
    int FormaPagto = 0; // none when not above 0
};

class TModuloPDV : public QObject {
    Q_OBJECT
public:
    // aConexao: the connection of every query; aContexto: the company, terminal and operator
    // of its rules. Configures the mail account (ConfigurarEmail).
    TModuloPDV(zorv::db::Connection& aConexao, TContextoOperacao aContexto, QObject* owner = nullptr);
    ~TModuloPDV() override;

    // The context of the rules from now on (the session's, taken again before each action).
    void DefinirContexto(TContextoOperacao aContexto);
    const TContextoOperacao& Contexto() const { return m_contexto; }

    // The open sale of this terminal and user: VENDAS where NOME_TERMINAL = :NOME_TERMINAL,
    // ID_USUARIO = :ID_USUARIO, EMPRESA = :EMPRESA and STATUS "ABERTO"; written back by CODIGO.
    zorv::db::Dataset QryVenda;
    // The items of sale :ID with their product's CST columns, by ITEM; written back by
    // (CODIGO, ITEM), each post computing the row's taxes first.
    zorv::db::Dataset QryVendaItem;
    zorv::db::Dataset QryPesqProd;
    // The product row of reference :CBARRA in company :EMP.
    zorv::db::Dataset QryFBProduto;
    zorv::db::Dataset QryCalcularVenda;
    zorv::db::Dataset QryMovimento;
    zorv::db::Dataset QryTotaisValoresCaixa;
    zorv::db::Dataset QryPedidoVenda;
    zorv::db::Dataset QryPedidoVendaItens;
    zorv::db::Dataset QryGetCartao;

    // The point of sale's engine and devices, as configured.
    TMotorNFCe MotorNFCe;
    zorv::report::DanfceSettings DanfceEscPos; // the DANFCe on the receipt printer
    zorv::report::DanfceSettings DanfceRelatorio; // the DANFCe laid out on the page (PDF)
    zorv::devices::ReceiptPrinterSettings Impressora;
    zorv::devices::Scale Balanca{zorv::devices::ScaleSettings{}};
    QString MascaraBalanca = QStringLiteral("2CCCC0TTTTTTDV"); // weighed-goods barcode layout
    TEnvioEmailNF Email;
    int EmailTentativas = 3;

    // The mail account from the company's e-mail settings (sent on the calling thread).
    void ConfigurarEmail();
    // The NFC-e engine from the company and terminal settings. On a fiscal terminal whose
    // certificate file is missing the configuration goes on and the notice to show under
    // "Certificado digital" comes back (empty: none). An unknown SSL preset or a password that
    // cannot be deciphered throws.
    QString SetCertificado();
    // The receipt printer of the terminal (MODELOESCPOS, PORTAESCPOS).
    void ConfigurarImpressora();
    // The scale and the weighed-goods barcode mask of the device file's section. A scale
    // model other than "balNenhum" without a port throws "Porta de conexão a balança não foi
    // configurada!", without a speed "Velocidade de conexão a balança não foi configurada!".
    void ConfigurarBalanca(const TParametrosBalanca& aParametros);

    // Computes and stores the taxes of item aItem of sale aCodigoVenda. Raises "Item %d não
    // encontrado na venda %d" when there is none, and "Erro ao calcular impostos do item: "
    // + message on any failure, the row keeping its values. A PIS/COFINS error comes back
    // ("Erro ao calcular PIS/COFINS: ...", to show as an error) and those four columns are
    // stored as 0; empty when the engine had nothing to say.
    QString CalcularImpostoItem(int aCodigoVenda, int aItem);

    // Why product aProduto (a CAD_PRODUTOS row) cannot go into an NFC-e of the company
    // ("Produto: <descrição>" and the reason: a CSOSN, CST ICMS, CST PIS/COFINS or NCM
    // missing or invalid for the company's regime); "" when it can. The counter asks it as
    // the item enters a fiscal sale, so a sale never finds it first at its conclusion.
    QString VerificarTributacaoProduto(const zorv::db::Dataset& aProduto) const;

    // Item aItem of sale aVenda entered as one posting: its stock exit, its row with its
    // taxes (computed as CalcularImpostoItem computes them, from the row about to be written
    // and aProduto's ICMS data, and inserted with it) and the sale's totals
    // (TVendaPDV::CalcularTotais). The operator aUsuario moves the stock (the context's when 0).
    // Raises with nothing written when anything is refused (TErroDominio, with the text and
    // title to show) or fails. The engine's complaint comes back in Avisos; a computation that
    // raises leaves the row without its computed taxes and comes back as "Erro ao calcular
    // impostos: Erro ao calcular impostos do item: " + message.
    TResultadoItem RegistrarItem(int aVenda, int aItem, zorv::Money aQtde, const zorv::db::Dataset& aProduto, bool aPesado,
                                 zorv::Money aUnitario, int aUsuario, const QString& aOrigem);
    // Item aItem weighed again as one posting: its stock comes back and the row goes, the
    // items are numbered 1, 2, 3... again, the product aProduto (a CAD_PRODUTOS row) enters as
    // the last item with weight aPeso at its unit price aUnitario and its taxes, and the sale's
    // totals are computed. Raises with nothing changed when anything is refused or fails.
    TResultadoItem PesarItem(int aVenda, int aItem, zorv::Money aPeso, const zorv::db::Dataset& aProduto, zorv::Money aUnitario);
    // Item aItem removed as one posting: its stock comes back, its row goes, the items are
    // numbered again and the sale's totals computed. Raises with nothing changed when refused
    // (TErroNaoEncontrado, TErroEstoque) or failing.
    void CancelarItem(int aVenda, int aItem);
    // The discount percentage aPercentual given again to item aItem (the product of reference
    // aReferencia) as one posting: the item's discount and total (TItensVenda::
    // SQLUpdateDescontoItem), its taxes and the sale's totals. False, with nothing written,
    // when the company has no product of that reference; raises with nothing written when
    // the sale has no such item (TErroNaoEncontrado) or anything fails.
    bool AplicarDescontoItem(int aVenda, int aItem, const QString& aReferencia, zorv::Money aPercentual,
                             QStringList* aAvisos = nullptr);
    // A sales order entered into the open sale aVenda as one posting: aImportar first (the
    // order's own side: its lock, its checks, the order written into the sale), then each
    // line as a counter item (its stock exit, its row at the order's price and discount with
    // its taxes), the order's customer, seller and payment form, and the sale's totals. A line
    // whose product the company lacks refuses the whole order (TErroNaoEncontrado "Produto
    // "<reference>" informado não existe.", titled "Importação de Pedido [<order>]"); any
    // refusal or failure leaves nothing written. Returns the tax engine's complaints.
    QStringList ImportarPedido(int aVenda, const TDadosPedidoPDV& aPedido, const std::vector<TLinhaPedidoPDV>& aLinhas,
                               const std::function<void()>& aImportar);
    // The sale's seller (none when not above 0), in one statement.
    void DefinirVendedor(int aVenda, int aVendedor);
    // The sale's customer (none when not above 0) and document (none when empty), its
    // receivables moving with it (TItensVenda::SQLUpdateVendaIDCliente): TErroValorInvalido,
    // nothing changed, when the sale has receivables and the new customer is none or the
    // company's default consumer, or one of them was received.
    void DefinirCliente(int aVenda, int aCliente, const QString& aDocumento);
    // The complaints of the tax engine at the posts of the item list since the last call.
    QStringList TomarAvisos();

    // Item aItem of sale aCodigoVenda into the item list, read alone: appended when new,
    // replaced when the list holds it; the list on it. The list is opened for the sale when
    // it is closed or on another sale. A sale's list thus grows by one row per item added,
    // the others not read again, however long the sale. False when the sale has no such item.
    bool AbrirItem(int aCodigoVenda, int aItem);

    // The tables the engine reads; forget what it read after they change.
    TFonteTributariaBanco& FonteTributaria() { return m_fonte; }

private:
    void QryVendaItemBeforePost(zorv::db::Dataset& ds);
    // The item about to enter, its columns completed with its taxes; the engine's complaints
    // go to aResultado.
    TItemVendaNovo ItemComImpostos(int aVenda, int aItem, zorv::Money aQtde, const zorv::db::Dataset& aProduto,
                                   zorv::Money aUnitario, const QString& aOrigem, TResultadoItem& aResultado);
    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
    QStringList m_avisos; // the engine's complaints at the list's posts
    TFonteTributariaBanco m_fonte;
    std::unique_ptr<zorv::db::Query> m_item; // one item of the list, kept prepared
    bool m_calculando = false; // CalcularImpostoItem posts a row it computed: the hook stays out
};
