#pragma once
// The NFC-e (model 65, layout 4.00) of a point-of-sale sale, built from its VENDAS row, its
// VENDAS_ITENS rows with their products, and the company's settings. No window and no
// network: the caller numbers the sale, signs, sends and prints.
//
// Order of use at the conclusion of a sale:
//   1. Verificar(): every item's ICMS, PIS and COFINS (and, with GERA_REFORMA_TRIBUTARIA,
//      its IBS/CBS and IS) can be written, and what the customer paid matches the document's
//      total. A refusal is one Portuguese message naming the
//      item, given before a number is taken.
//   2. CodigoNumerico(number): the random cNF of that number. It is drawn once per number
//      and stored with the sale (NFCE_CNF, NFCE_CNF_NUMERO): a document built again for the
//      same number has the same access key.
//   3. GerarNFCe(number, contingency, now): the unsigned document, its key applied.
//
// The document:
//  - the recipient (dest) only when the sale has a CPF or CNPJ; without one it is omitted;
//  - autXML: the CPF/CNPJ of the company's accountant (FK_CONTADOR), when it has one;
//  - no exit date (dhSaiEnt), which the NFC-e does not carry;
//  - per item the ICMS group of its CST (00, 10, 20, 30, 40, 41, 50, 51, 60, 70, 90) or,
//    under the Simples Nacional and its MEI (REGIME_TRIB 1 and 4), of its CSOSN (101, 102, 103, 201, 202, 203,
//    300, 400, 500, 900); a CST 60 item outside the Simples Nacional carries the ST retained
//    earlier, from the product's latest purchase (TLeitorCompraItemFiscal) times the quantity
//    sold;
//  - with the tax reform, per item the IBS/CBS group (the whole base and the values stored on
//    the item, each with the reduction of its rate that gives it in gRed: its CAD_CST_IBS_CBS
//    row's while that still does) and the IS group, their totals and vNFTot (the note plus IBS, CBS and IS);
//  - the note value by the layout's rule (fiscal::computeTotals): the items' r2(QUANTIDADE x
//    VLR_UNIT) - r2(VLR_DESCONTO) + r2(VLR_OUTROS), plus the ICMS-ST the items charge;
//  - payments: cash (VALORDINHEIRO plus the change handed back), static PIX (VLR_PIX), store
//    credit and cheque (the sums of the sale's CREDITOLOJA and CHEQUE instalments), one card
//    entry per kind, acquirer, authorisation and brand of the sale's open FIN_CARTAO rows,
//    the change in vTroco.
#include "platform/db/Connection.h"
#include "platform/fiscal/NFeDocument.h"

#include <QDateTime>
#include <QString>

class TNFCeVenda {
public:
    TNFCeVenda(zorv::db::Connection& aConexao, int aCodigoVenda);

    // The first reason the sale cannot become an NFC-e, or "" when it can.
    QString Verificar();

    // The numeric code of the document numbered aNumero: the one stored for that number, or
    // a new one, stored at once (committed with the caller's transaction, or by itself when
    // none is open).
    QString CodigoNumerico(int aNumero);

    // The document, with NUMERO_NOTAFISCAL of the sale set to aNumero. Contingency writes
    // tpEmis 9, dhCont and xJust "ERRO ACESSO WEBSERVICE". Throws std::runtime_error with
    // Verificar()'s message when the sale cannot become an NFC-e. tpAmb: 1 production,
    // 2 homologation.
    zorv::fiscal::NFe GerarNFCe(int aNumero, bool aContingencia, const QDateTime& aAgora, int aAmbiente = 2);

private:
    struct Item;
    struct Venda;
    void carregar();
    QString verificarItem(const Item& item) const;
    // The item carries the fuel group: its CFOP is a fuel operation, or the sale's is 5656 or 6656.
    bool combustivel(const Item& item) const;

    zorv::db::Connection& m_conexao;
    int m_venda;
    std::shared_ptr<Venda> m_dados;
};
