#pragma once
// The routines every module shares, as static members of one class (it holds no state), by the
// names the windows have always called them. The rules themselves live in src/domain:
//   - text, number, date and field formats: TFormatos (inherited, the same functions);
//   - the NFC-e numbering, batch numbers and one-value look-ups: TConsultas;
//   - the rows of sales, items and stock: TItensVenda;
//   - the rows of cash, safe, bank and finance: TMovimentosFinanceiros;
//   - the SSL presets, the receipt printer model, the mail of fiscal XML files and the
//     internet probe: TServicos.
// What is left here are thin adapters that run those rules on the program's connection
// (dmConexao->DBConexao) in the session's company, terminal and user (SessaoEmpresa,
// SessaoUsuario), and the receipt preview (a window). New code calls the domain directly with
// its own connection and context; these stay while windows still call them.
//
// The adapters keep the contract the windows rely on. Database routines never start, commit or
// roll back on their own account beyond what the rule does: each statement commits by itself
// unless the caller has started the connection's transaction, which they then join. SQL
// failures: a writer passes the exception to TratarErroSQL and raises a zorv::Exception with
// the text it returns; a look-up logs the same way and returns its neutral value (0, empty
// text, false or none), unless its comment says it raises. The item and stock postings of a
// sale pass the rule's own typed error (TErroEstoque, TErroValorInvalido,
// TErroConfiguracaoObrigatoria...) to the caller, raised once the rule has undone its own
// posting; they show no box: the window that called tells the user.
#include "domain/TCompraItemFiscal.h"
#include "domain/TFormatos.h"
#include "domain/TServicos.h"

#include "platform/core/Money.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

namespace zorv::fiscal::ws {
struct Settings;
} // namespace zorv::fiscal::ws

struct TDadosEmpresa;

class TUtilitarios : public TFormatos {
public:
    TUtilitarios() = delete;

    // The formats (AlinhaEsquerda, ZeroEsquerda, StringParaFloat, FormataCampo...) are
    // TFormatos' own, reached through this class by the same names.

    // ==== Queries, numbering and look-ups ==================================================

    // A query on the program's connection (dmConexao->DBConexao). Throws InvalidOperation when
    // the connection module does not exist.
    static std::unique_ptr<zorv::db::Query> QueryCriar();
    // Closes (ignoring errors) and frees the query; the pointer is left empty.
    static void QueryLiberar(std::unique_ptr<zorv::db::Query>& aQuery);
    // Each dataset given that is not open is opened; a failure leaves that one closed.
    static void AbrirQueries(std::initializer_list<zorv::db::Dataset*> aQueries);
    // Each open dataset given is closed; errors ignored.
    static void FecharQueries(std::initializer_list<zorv::db::Dataset*> aQueries);
    // Each dataset given is closed and opened again; a failure leaves that one closed.
    static void AtualizarQueries(std::initializer_list<zorv::db::Dataset*> aQueries);
    // "Erro em <Operacao>: <message>", also written to the message file as "SQL_ERRO: " + it.
    static QString TratarErroSQL(const QString& Operacao, const std::exception& Erro);

    // The next NFC-e number of the company: one statement increments CONFIG_EMPRESAS.
    // NFCE_SEQUENCIA and returns it, so two terminals never draw the same number. Up to five
    // attempts, 200 to 699 ms apart; then throws "Erro ao obter número NFCe após 5
    // tentativas: <last message>". A number not above 0 throws "Número NFCe inválido gerado".
    // A number drawn is used up even when the document is never issued.
    static int GetNumeroNFCe(int aIDLoja);
    // The same on a connection of its own (a worker's attachment).
    static int GetNumeroNFCe(zorv::db::Connection& aConexao, int aIDLoja);
    // Stores the last NSU of the NF-e distribution in the session company's row and reloads
    // the session's company (its current terminal is kept). Errors are logged, never raised.
    // The result is empty text.
    static QString GetNumeroultNSU(const QString& ultNSU);
    // A batch number: the present moment as "yyyyMMddhhmmss".
    static QString GerarLoteNFe();
    // A batch number: the present moment as the number yymmddhhmm.
    static qint64 GetLoteInteger();

    // Look-ups. Products are those of the session's company; a product "by reference" is the
    // one whose REFERENCIA equals the argument trimmed and in upper case.

    // Column aCampo of the active CAD_CST_IBS_CBS row aIDCST; empty / 0 without a query when
    // aIDCST is not above 0. Database errors are raised.
    static QString GetCSTIBSCBSCampo(int aIDCST, const QString& aCampo);
    static zorv::Money GetCSTIBSCBSCampoValor(int aIDCST, const QString& aCampo);
    // Column aCampo of the active REFORMA_TRIBUTARIA_NCM row of the NCM code aNCM (as
    // CAD_NCM.CODIGO holds it); 0 for a blank aNCM or no row. Database errors are raised.
    static zorv::Money GetAliquotaNCM(const QString& aNCM, const QString& aCampo);
    static QString fncReferenciaNome(const QString& sReferencia);
    static bool ValidaReferencia(const QString& sReferencia);
    static bool ValidaReferenciaTabela(int nTabela, const QString& sReferencia);
    static zorv::Money RetornaReferenciaPrecoVenda(const QString& sReferencia);
    static zorv::Money RetornaReferenciaPrecoTabela(int nTabela, const QString& sReferencia);
    // CODIGO of the product whose REFERENCIA is aProduto exactly; 0 when none.
    static int GetIDProduto(const QString& aProduto);
    // Column aCampo of the product aProduto, a reference or else a product code: read by
    // reference first, then by code when that gives nothing (text and integer variants: an
    // empty or not positive value; the money variant: no row).
    static QString GetProdutoCampo(const QString& aProduto, const QString& aCampo);
    static int GetProdutoCampoInteiro(const QString& aProduto, const QString& aCampo);
    static zorv::Money GetProdutoCampoValor(const QString& aProduto, const QString& aCampo);
    // The fiscal values of the latest purchase (by entry date, among the company's purchases)
    // of the maker code of product aProduto (a product code); none when the product has no
    // maker code or no purchase.
    static std::unique_ptr<TCompraItemFiscal> GetCompraItemFiscal(const QString& aProduto);
    static std::unique_ptr<TCompraItemFiscal> GetItemFiscal(const QString& aProduto);
    // The digits of the CNPJ/CPF of the supplier (CAD_FORNECEDOR) of product aProduto (a code).
    static QString GetCNPJFabricante(const QString& aProduto);
    // True when the company's product of reference aReferencia exists and its NCM is missing
    // from CAD_NCM.
    static bool ChecarNCMProduto(const QString& aReferencia);
    // Column slCampo of a customer / carrier, trimmed.
    static QString GetClienteCampo(int nCliente, const QString& slCampo);
    static QString GetTransportadoraCampo(int nTransportadora, const QString& slCampo);
    // True when the customer is blocked for credit (BLOQUEADO "S" or "SIM").
    static bool ChecarCreditoCliente(int nCliente);
    // True when the customer's END_UF equals the company's exactly (case included); true for a
    // customer not above 0, not found, or on an error.
    static bool GetChecarMesmaUF(int aCliente);
    static int GetCFOPCliente(int nCliente);
    // The CFOP of an NF-e for the customer: its own, else the company's within or outside the
    // state; 0 for a customer not found.
    static int GetCFOP(int aCliente);
    // The product's CFOP within or outside the state, by the customer's state.
    static int GetCFOPProduto(int aCliente, int aProduto);
    // DESCRICAO in upper case, cut to 60 characters / DETALHE in upper case.
    static QString GetCFOPDescricao(int nCFOP);
    static QString GetCFOPDetalhe(int nCFOP);
    static QString GetCNPJContador(int nContabilidade);
    // TIPO_PAGAMENTO of the payment form, upper case ("FPDINHEIRO").
    static QString GetTipoPagamento(int aIDPagamento);

    // ==== Sale, item and stock rows (domain/TItensVenda) ===================================
    //
    // A routine of several statements is one posting: on its own it commits or rolls back as
    // a whole; inside a posting the caller started (DBConexao.startTransaction) it joins it
    // behind a savepoint, so its failure undoes its own statements only and the caller's
    // commit or rollback decides the rest.

    // Deletes the sale (its items go with it); nothing for 0.
    static void SQLExcluirVenda(int aID);
    // Deletes one item of the sale by its key (sale, item number), whatever its barcode; the
    // barcode and description are not used. Raises "Item <n> não encontrado na venda <v>".
    static void SQLCancelarItemVenda(int aID, int aItemSeq, const QString& aCodigo, const QString& aDescricao);
    // Renumbers the sale's items 1, 2, 3... in their order, all or nothing; nothing for a sale
    // not above 0.
    static void SQLUpdateNumItem(int aIDVenda);
    // The sale's customer (NULL when not above 0) and document (NULL when empty); nothing for 0.
    static void SQLUpdateVendaIDCliente(int aIDVenda, int aIDCliente, const QString& aCPF);
    static void SQLUpdateVendaIDCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente, const QString& aCPF);
    // The item's discount given at the counter: gross = the item's quantity x its own unit
    // price; the discount is the product's promotion percentage of the gross (when it is on
    // promotion) plus aPercDesc percent of it, each rounded to 2 decimals, cut to the gross
    // (TItensVenda::DescontoItemAcumulado); DESCONTO keeps aPercDesc, VLR_TOTAL = gross -
    // discount. False without a product of that reference in the session's company;
    // TErroNaoEncontrado "Item não encontrado na venda" when the sale has no such item; other
    // failures raised.
    static bool SQLUpdateDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, zorv::Money aPercDesc);
    // Inserts one sale item from the current row of aTblProduto (a CAD_PRODUTOS row) with its
    // fiscal snapshot and the IBPT rates. Quantity aQtde (a negative one is refused); unit
    // price aValorUnit when above 0, else the product's PRC_VENDA; discount: the promotion's
    // percentage, replaced by aAliqDesconto when that is above 0, cut to the gross; gross and
    // discount rounded to 2 decimals (ABNT NBR 5891) and VLR_TOTAL = VLR_BRUTO - VLR_DESCONTO,
    // so the fiscal documents' totals add up. With the tax reform on, a product without its
    // IBS/CBS setting raises TErroConfiguracaoObrigatoria, a negative quantity ArgumentError;
    // true once written. aBalanca is not used.
    // aColunas, when set, sees the row's columns just before the insert and may add its own
    // (the item's taxes, computed from them): the row then goes in whole, in one statement.
    static bool SQLInserirItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, zorv::Money aQtde,
                                    const zorv::db::Dataset& aTblProduto, bool aBalanca, zorv::Money aValorUnit,
                                    zorv::Money aAliqDesconto, const std::function<void(zorv::db::Params&)>& aColunas = {});
    // The stock exit of a sold item through TEstoqueController with the company's rules;
    // true once moved, TErroEstoque "Erro ao movimentar estoque: <message>" when refused.
    static bool MovimentarEstoqueVenda(int aProdutoID, zorv::Money aQuantidade, zorv::Money aValorUnitario,
                                       const QString& aNumeroVenda, int aUsuarioID, const QString& aOrigemTela);
    // The stock return of one cancelled item (validated; negatives as the company allows);
    // true once returned, TErroEstoque "Erro ao estornar estoque: <message>" when refused.
    static bool EstornarEstoque(int aProdutoID, zorv::Money aQuantidade, zorv::Money aValorUnitario, const QString& aNumeroVenda,
                                int aItemVenda, int aUsuarioID);
    // A sold item as one posting: its stock exit (MovimentarEstoqueVenda with the sale's code)
    // and its row (SQLInserirItemVenda, with the columns aColunas adds), then aDepois (what
    // goes with the row, the sale's totals). True once written; when any of them fails
    // (aDepois by throwing) nothing is written and the failure is raised.
    static bool RegistrarItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, zorv::Money aQtde,
                                   const zorv::db::Dataset& aTblProduto, bool aBalanca, zorv::Money aValorUnit,
                                   zorv::Money aAliqDesconto, int aUsuarioID, const QString& aOrigemTela,
                                   const std::function<void(zorv::db::Params&)>& aColunas = {},
                                   const std::function<void()>& aDepois = {});
    // A cancelled item as one posting: its stock returned (EstornarEstoque) and its row
    // deleted (SQLCancelarItemVenda). True once done; when either fails neither is done and
    // the failure is raised.
    static bool CancelarItemVenda(int aIDVenda, int aItemSeq, int aUsuarioID);
    // Returns the stock of every item of a cancelled sale, once per sale: the sale row is
    // locked, and a sale whose stock was already returned gets nothing more (true). Each
    // product's balance is read locked, as every movement's. False for a sale without items;
    // any failure undoes every row of the call and raises TErroEstoque "Erro ao cancelar
    // estoque: <message>" (titled "Erro"). Products no longer registered and items of no
    // quantity are skipped.
    static bool CancelarEstoqueVenda(int aIDVenda, const QString& aOrigemCancelamento, const QString& aMotivoCancelamento);
    // The sale's STATUS, and for "CANCELADO" its OPERACAO too, in one statement; nothing for 0.
    static void SQLUpdateVendaStatus(int aIDVenda, const QString& aStatus);
    // The sales order's STATUS; nothing for 0.
    static void SQLUpdatePedidoStatus(int aIDPedido, const QString& aStatus);
    static void SQLUpdatePedidoStatus(zorv::db::Connection& aConexao, int aIDPedido, const QString& aStatus);
    // The customer's last sale from the company's orders ("PEDIDO") or invoices ("NFE", case
    // included); any other origin raises "Origem de venda inválida: <origin>".
    static void prcRegistrarUltimaVenda(int lnCliente, const QString& lsOrigem);
    // Opens aQuery on the sale's instalments (VIEW_FATURAS) by issue date, due date, document.
    static void GetFaturaNFe(zorv::db::Dataset& aQuery, int aIDEmpresa, int aIDVenda);
    // The discount of an item: the promotion's percentage of the gross when the product is
    // on promotion, replaced by aAliqDesconto when that is above 0; rounded to 2 decimals and
    // cut to the gross rounded the same way.
    static zorv::Money DescontoItem(zorv::Money aBruto, bool aPromocao, zorv::Money aPromocaoDesconto, zorv::Money aAliqDesconto);

    // ==== Cash, safe, bank and finance rows (domain/TMovimentosFinanceiros) ================
    // Amounts are exact; each routine is one statement, joining the caller's posting when one
    // is started.

    // One CAIXA_MOVIMENTO row of a sale payment under the session's company, dated today:
    // DOCUMENTO = the sale as text, CONTACAIXA and ID_CAIXA = aIDCaixa, PLN_CONTA = the chart
    // account as text, MES/ANO of today; FORMA_PAGTO, ID_VENDA, ID_BANDCARTAO, NOTAFISCAL and
    // ID_CLIENTE only when above 0. aVencimento and aOrigemVenda are not stored.
    static void SQLInserirControleCaixa(int aIDVenda, int aIDNF, int aCliente, const QString& aTerminal, int aIDOperador,
                                        const QDate& aVencimento, zorv::Money aValorDebito, zorv::Money aValorCredito,
                                        const QString& aOrigemVenda, const QString& aEspecie, const QString& aQuitado,
                                        int aPlanoConta, const QString& aTipoMovimento, const QString& aDC,
                                        const QString& aHistorico, int aIDBandeira, int aIDCaixa, int aIDPagamento);
    // The same row on a connection of the caller's (its posting when started) for company
    // aEmpresa: a worker with its own attachment posts a sale with it.
    static void SQLInserirControleCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, int aIDNF, int aCliente,
                                        const QString& aTerminal, int aIDOperador, zorv::Money aValorDebito,
                                        zorv::Money aValorCredito, const QString& aEspecie, const QString& aQuitado,
                                        int aPlanoConta, const QString& aTipoMovimento, const QString& aDC,
                                        const QString& aHistorico, int aIDBandeira, int aIDCaixa, int aIDPagamento);
    // One CONTA_CORRENTE_MOVIMENTO row under the session's company: DATA, DATA_CRIACAO,
    // DATA_ATUALIZACAO today, DATA_VENCIMENTO aVencimento (today when invalid).
    static void SQLInserirValorBanco(const QDate& aVencimento, zorv::Money aValorDebito, zorv::Money aValorCredito,
                                     const QString& aQuitado, int aPlanoConta, const QString& aDC, const QString& aHistorico,
                                     const QString& aDocumento, const QString& aTerminal, int aIDConta, int aIDOperador);
    // The same row on a connection of the caller's (its posting when started) for company aEmpresa.
    static void SQLInserirValorBanco(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aVencimento,
                                     zorv::Money aValorDebito, zorv::Money aValorCredito, const QString& aQuitado,
                                     int aPlanoConta, const QString& aDC, const QString& aHistorico, const QString& aDocumento,
                                     const QString& aTerminal, int aIDConta, int aIDOperador);
    // One COFRE_MOVIMENTO row of the safe aIDConta under the session's company, launched
    // today and due aVencimento (today when invalid). Its callers pass the kind of money in
    // aDocumento (ESPECIE) and the cash register in aPlanoConta (ID_CAIXA; "0": none).
    static void SQLInserirValorCofre(const QDate& aVencimento, zorv::Money aValorDebito, zorv::Money aValorCredito,
                                     const QString& aQuitado, const QString& aPlanoConta, const QString& aDC,
                                     const QString& aHistorico, const QString& aDocumento, const QString& aTerminal, int aIDConta,
                                     int aIDOperador);
    // (The bank and safe rows move their account's or safe's balance in the same posting:
    // TMovimentosFinanceiros.)
    // Deletes the company's safe rows of the register still waiting in a conference; nothing
    // when aCaixa is not above 0.
    static void SQLExcluirCaixaCofre(int aCaixa, int aEmpresa);
    // Confirms ("SIM") the safe rows of the register waiting in a conference, with the safe's
    // balance moved; nothing for 0.
    static void SQLUpdateCofreConferido(int aIDCaixa, const QString& aStatus);
    // wAcao "D": deletes the complementary instalment "<nDocumento>-(P)" of the session's
    // company with that date, customer and seller (an absent customer or seller matches an
    // absent one). Any other wAcao: inserts it (VALOR nNovoValor, HISTORICO "(PARCELA
    // COMPLEMENTAR) <nDocumento>", COMPLEMENTAR "SIM"; customer and seller only when above 0).
    static void pContasReceberBaixaParcial(int ncliente, int nVendedor, const QDate& nData, const QDate& nVencimento,
                                           const QString& nNotafiscal, const QString& nDocumento, zorv::Money nNovoValor,
                                           const QString& nPlanoConta, int nforma_pagto, const QString& wAcao);
    // The payable twin: the document as given (its caller appends "-[P]"), the history given,
    // the supplier always; "D" deletes it within the session's company.
    static void pContasPagarBaixaParcial(int nfornecedor, const QDate& nData, const QDate& nVencimento,
                                         const QString& nNotafiscal, const QString& nDocumento, zorv::Money nNovoValor,
                                         const QString& nPlanoConta, int nforma_pagto, const QString& shitorico,
                                         const QString& wAcao);
    // Cancels the sale's instalments still owed (QUITADO "NAO"): QUITADO "CENCELADO",
    // MOTIVO_BAIXA 999, VALOR_PAGO and VALOR_SALDO 0, today as DATA_PAGTO and a note
    // " - CANCELADO VENDA ID:<sale> EM <now>". A settled instalment is left as it is (its
    // money stays where it went). A second call changes nothing. Failures raise "Erro em
    // CancelarParcelas: <message>".
    static void CencelaParcela(int AIdVenda);
    // Deletes the session company's receivables / card receivables of the sale; nothing for 0.
    static void SQLExcluirCtaReceber(int aIDVenda);
    static void SQLExcluirCtaCartao(int aIDVenda);
    // The sum of the session company's instalments of the sale of that ESPECIE; 0 for a sale
    // not above 0 or without such instalments. A database error is raised (a fiscal document
    // must never carry a failure read as 0).
    static zorv::Money SQLGetValorParcelas(int aIDVenda, const QString& aTipo);
    // NOME of the payment form; empty when there is none or on an error (logged).
    static QString GetFormaPagamento(int aID);

    // ==== Certificates, devices, mail and the internet probe ===============================

    // Sets the fiscal engine's crypto, HTTP and XML-signature libraries for the preset named
    // by aTipoSSL (trimmed, any case): "OPENSSL", "CAPICOM", "WINCRYPT" or empty. Here every
    // preset is the same stack: OpenSSL for the certificate (a PFX file), libcurl for the web
    // services and xmlsec for the signature, so the settings are pointed at the built-in signer.
    // Any other name throws "Tipo de SSL não reconhecido: <aTipoSSL>" and changes nothing.
    static TTipoSSL SetCertificadoDigital(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL);
    // LT_TLSv1_2 when aTipoSSL is exactly "LT_TLSV1_2", else LT_all. The web services never
    // speak anything older than TLS 1.2, so both leave the settings as they are.
    static TTipoTLS SetCertificadoSeguranca(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL);
    // The receipt-printer model of a MODELOESCPOS setting (any case); Text when unknown.
    static zorv::devices::ReceiptPrinterModel StrToModeloPosPrinter(const QString& aModelo);
    // Shows the text in the receipt preview (TFrmPDVPrint) with the terminal's printer model
    // and port, modally.
    static void PDVVisualizar(const QStringList& aTexto);
    // The company header, the title and the text, shown with PDVVisualizar.
    static void ImprimirDiversos(const QString& aTitulo, const QString& aTexto);
    // The lines ImprimirDiversos shows.
    static QStringList TextoDiversos(const QString& aTitulo, const QString& aTexto);
    // The SMTP account and sender of a company's e-mail settings.
    static TEnvioEmailNF ConfiguracaoEmail(const TDadosEmpresa& aEmpresa);
    // E-mails the sale's XML (and DANFE) to the customer: when EMAIL_NFE_ENVIA is not "NAO" or
    // aManual, and the SMTP host is set. A mail failure raises SmtpError; nothing stored is
    // touched.
    static void EnviarEmailNF(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual);
    // E-mails the sale's XML to the accountant (EMAIL_ENVIA_XML_EMAIL) when EMAIL_ENVIA_XML is
    // "SIM" and the SMTP host is set; aManual has no effect.
    static void EnviarEmailNFContador(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual);
    // What a sale's mail came to, without any box or wait window.
    using TResultadoEmail = ::TResultadoEmail;
    // The box that tells what a sale's mail came to (to the customer, or to the accountant with
    // aContador): its text and title.
    struct TMensagemEmail {
        QString Texto, Titulo;
    };
    static TMensagemEmail MensagemEmail(TResultadoEmail aResultado, bool aContador);
    // The mail of EnviarEmailNF (aContador false) or EnviarEmailNFContador (true) on a
    // connection of the caller's and with the company given: Desligado when the company's
    // setting or the missing SMTP host says no mail; SemDestinatario / SemArquivo when there is
    // no address or no XML file; Enviado once the server took it. aAoEnviar, when given, is
    // told the number label and the address just before the server is contacted. A mail
    // failure raises SmtpError.
    static TResultadoEmail EnviarEmailVenda(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa, int aVenda,
                                            const TEnvioEmailNF& aEnvio, bool aManual, bool aContador,
                                            const std::function<void(const QString&, const QString&)>& aAoEnviar = {});
    // True when a TCP connection to the probe's host opens within one second.
    static bool CheckInternet();
    // Where CheckInternet connects (default 1.1.1.1, port 80: an address, so no name
    // resolution can hold the probe past its time-out).
    static void DefinirDestinoCheckInternet(const QString& aHost, int aPorta);
    // The volume serial of the drive: "C" (the system drive, "/") or a path; eight upper-case
    // hexadecimal digits, "00000000" on any error or for another drive letter.
    static QString HDDSerie(const QString& FDrive);
    // The version of the file as "a.b.c.d": the program's own version for the running
    // executable; empty for any other file (files here carry no version resource).
    static QString GetVersao(const QString& Arquivo);

private:
    static void EnviarEmail(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual, bool aContador);
};
