#pragma once
// The NF-e (model 55, layout 4.00) of an invoice, built from its VENDAS row, its VENDAS_ITENS
// rows with the taxes the invoice entry stored (TNotaNFe), the company, the customer, the
// carrier, the accountant, the payment form and the sale's instalments. No window and no
// network: the caller numbers the invoice, signs, validates and sends.
//
// The rows are read once per document: the header with the company, customer, carrier,
// accountant, CFOP and payment form in one statement, the items with their products in
// another, the instalments in a third, and each product of a retained-ST item's latest
// purchase once.
//
// The document:
//  - ide: natOp the CFOP's description; cNF the number plus 10; dhEmi the issue date and
//    dhSaiEnt the exit date (the issue date without one), both at the time of generation;
//    tpEmis 2 with dhCont and xJust "Problema técnico com a internet." for a sale whose
//    STATUS is "CONTIGENCIA" (any case), or the virtual authoriser's tpEmis (6, 7) with its
//    dhCont and xJust when the issue asks for it (TContingenciaNFe); tpAmb from NFE_AMBIENTE
//    ("0" production, "1" or "2" homologation, anything else refused); finNFe from FINALIDADE
//    (1 complementary, 2 adjustment, 3 return, else normal); indPres 1; verProc "Zorv 6.0.0.1";
//  - emit from the company, CRT from REGIME_TRIB (1 to 4); autXML the accountant's CNPJ;
//  - dest: idDest 2 when the customer's state is not the company's; indIEDest 1 with the
//    registration for a contributor (CONTRIBUINTE_ICMS "1" or empty) that has one, 2 without
//    registration for one that is exempt ("2", or "1" with the registration "ISENTO"), 9
//    for anyone else, who is then a final consumer (indFinal 1); in homologation xNome is
//    the text the authority requires;
//  - det: TCalculoNFe::Dets, with the ST a CST 60 item's product was bought with
//    (TLeitorCompraItemFiscal, per unit sold) under the normal regimes;
//  - total: fiscal::computeTotals (vNF by the layout's rule, the IS in it);
//  - transp: modFrete from FRETE (0 to 4, else 9); the carrier and one volume when the sale
//    has a carrier;
//  - what the note's money is (TDinheiroNFe, by purpose, direction, the items' operations and
//    the payment form): a note mixing operations that are paid with operations that are not is
//    refused ("A nota mistura operações com pagamento (...) e sem pagamento (...): emita-as em
//    notas separadas.");
//  - cobr, for a note that carries a payment: the invoice (nFat, vOrig = vLiq = vNF) and, for
//    store credit and bank slips, one duplicate per instalment (a sale's receivables, an entry
//    note's payables), whose sum must be vNF;
//  - NFref: the referenced key of a return (required) or of a complementary or adjustment
//    note (when given);
//  - pag: by the payment form's kind, vPag the note's value (tPag 01 cash, 02 cheque, 03/04
//    card with brand and authorisation, 05 store credit, 15 bank slip, 20 PIX); tPag 90 with
//    vPag 0, and no cobr, for a note that carries none (an adjustment, a return, a remittance,
//    "another exit" (x949) without a payment form...);
//  - infAdic: OBS1 (infCpl) and OBS2 (infAdFisco).
#include "platform/db/Connection.h"
#include "platform/fiscal/NFeDocument.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// A document issued in the virtual authoriser's contingency (SVC-AN 6, SVC-RS 7): its
// emission type, the moment the contingency began (dhCont) and why (xJust, 15 to 256
// characters). TipoEmissao 0 leaves the emission as the sale says.
struct TContingenciaNFe {
    int TipoEmissao = 0;
    QDateTime Inicio;
    QString Justificativa;
};

class TGeradorNFe {
public:
    TGeradorNFe(zorv::db::Connection& aConexao, int aEmpresa);
    ~TGeradorNFe();

    // The values of the sale read for the document.
    struct Cabecalho {
        int CodCFOPVenda = 0;
        QDateTime DataEmissao;
        QDateTime DataSaida;
        int FinalidadeNFe = 0;
        bool UsarContingencia = false;
    };

    // The first reason the invoice aVenda cannot become an NF-e, in Portuguese (an item's
    // reason after "Item %d - Produto: %s\r\n\r\n"); "" when it can. aTipoOperacao is
    // "SAIDA" or "ENTRADA" in any case. An invoice not numbered yet is checked as if it had
    // number aNumeroPrevisto when that is above 0 (the checks before a number is spent).
    QString Verificar(int aVenda, const QString& aTipoOperacao, const QDateTime& aAgora = QDateTime::currentDateTime(),
                      int aNumeroPrevisto = 0);

    // The document, its access key applied (unsigned). Throws zorv::InvalidOperation with
    // Verificar's message when the invoice cannot become an NF-e.
    zorv::fiscal::NFe Gerar(int aVenda, const QString& aTipoOperacao, const QDateTime& aAgora = QDateTime::currentDateTime(),
                            const TContingenciaNFe& aContingencia = {});

    // The sale's values as the last call read them.
    const Cabecalho& Lido() const { return m_lido; }

    // tpAmb of a company's NFE_AMBIENTE: "0" production (1), "1" or "2" homologation (2);
    // none for anything else (an empty or mistyped setting is never taken as production).
    static std::optional<int> Ambiente(const QString& aNfeAmbiente);
    // The refusal of an NFE_AMBIENTE that Ambiente does not take.
    static QString ErroAmbiente(const QString& aNfeAmbiente);

private:
    struct Dados;
    std::unique_ptr<Dados> carregar(int aVenda);
    QString montar(Dados& d, const QString& aTipoOperacao, const QDateTime& aAgora, zorv::fiscal::NFe& aNota,
                   int aNumeroPrevisto = 0, const TContingenciaNFe& aContingencia = {});

    zorv::db::Connection& m_conexao;
    int m_empresa;
    Cabecalho m_lido;
};
