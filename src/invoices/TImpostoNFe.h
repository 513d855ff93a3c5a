#pragma once
// The taxes and totals of an invoice (NF-e) item, as the invoice entry posts each item: the
// item filled from the product register, its discount and total, its ICMS, ICMS-ST, PIS,
// COFINS, IPI and, with the tax reform, IBS, CBS and IS (the engine the point of sale shares,
// tax/TImpostoItem.h), then the invoice's totals in its VENDAS row.
//
// TCalculoNFe holds the rules as functions over an item; TNotaNFe runs them on the rows of
// one invoice, each change one posting, the products read once per invoice.
#include "domain/TCompraItemFiscal.h"
#include "platform/fiscal/NFeDocument.h"
#include "tax/TImpostoItem.h"

#include "platform/core/Money.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

// The product columns an invoice item takes from the register (CAD_PRODUTOS), with the
// CST and class of its IBS/CBS classification (the active CAD_CST_IBS_CBS row).
struct TProdutoNFe {
    int CODIGO = 0;
    QString REFERENCIA, DESCRICAO, ID_NCM, ID_CEST, UNIDADE;
    zorv::Money PRC_VENDA, PRC_CUSTO, ALIQ_ICMS, ALIQ_ICMS1 /* % MVA */, REDBC_ICMS, ALIQ_IPI, ALIQ_PIS, ALIQ_COFINS;
    std::optional<int> ID_CST_ORIGEM, ID_CST_ICMS, ID_CSOSN_ICMS, ID_CST_IPI, ID_CST_PIS, ID_CST_COFINS;
    int CFOP_DENTRO_ESTADO = 0, CFOP_FORA_ESTADO = 0;
    int CUSTOM_ID_CST_IBS_CBS = 0;
    zorv::Money CUSTOM_ALIQ_IBS_UF, CUSTOM_ALIQ_IBS_MUN, CUSTOM_ALIQ_CBS, CUSTOM_ALIQ_IS;
    QString CST_CODIGO, CCLASSTRIB;
};

// One VENDAS_ITENS row of an invoice: the tax engine's columns (imposto) and the item's own.
struct TItemNFe {
    int ITEM = 0;
    int ID_PRODUTO = 0;
    QString REFERENCIA_PRODUTO, DESCRICAO, NCM, CEST, UND;
    int CFOP = 0;
    zorv::Money DESCONTO; // percent
    zorv::Money VLR_TOTAL, VLR_CUSTO_PRODUTO;
    std::optional<int> IDCSTORIGEM, IDCSTCSOSN, IDCSTIPI;
    zorv::Money VLR_ACRESCIMO; // the item's share of the payment form's surcharge (part of VLR_OUTROS)
    QString CST_IBS_CBS, CCLASS_TRIB, CST_IS, CCLASS_TRIB_IS;
    TImpostoItem imposto; // QUANTIDADE, VLR_UNIT, VLR_DESCONTO, VLR_OUTROS, the rates,
        // the CST ids of PIS and COFINS and every computed value;
        // CST_ICMS, CSOSN and REDBC_ICMS are the product's
    // What the document takes from the product and the fiscal tables besides.
    QString CODIGO_BARRA, INDESCALA;
    QString ID_ANP, DESCRICAO_ANP; // a fuel's ANP code and its description in CAD_ANP
    QString CNPJ_FABRICANTE; // the maker's, for indEscala "N" (set by the document's builder)
    zorv::Money PRED_IBS, PRED_CBS; // reductions of the item's IBS/CBS classification
    std::optional<TCompraItemFiscal::StRetido> Retido; // per unit sold (CST 60, CSOSN 500)
};

// What the company and the invoice decide.
struct TRegrasNFe {
    TRegrasImposto imposto; // regime, tax reform, a final consumer's IPI in the ICMS base
    std::optional<bool> interestadual; // the customer's state differs from the company's;
        // none when the customer is unknown
    // An interstate operation with a contributor (indIEDest 1 or 2): the states the goods
    // leave and reach. The items then take the Senate's interstate rate as their ICMS rate,
    // and the ST its margin adjusted to it; the product's ALIQ_ICMS stays the internal rate
    // (the ST's rate).
    std::optional<TOperacaoInterestadual> interestadualContribuinte;
    // The payment form's ACRESCIMO and DESCONTO (percent): the note is priced under its form.
    zorv::Money acrescimoForma, descontoForma;
    int cfopPadrao = 0; // a new item's CFOP when its product gives none: the note's, else
        // the company's default in or out of the state
    // An entry note the shop issues itself (tpNF 0: goods bought from a producer or a person
    // who issues no note...): its items are what the shop pays, so a new one starts at the
    // product's cost (PRC_CUSTO), not its sale price, and its price may be typed.
    bool entrada = false;
};

// The invoice totals of the VENDAS row, from its items (the figures the document carries).
struct TTotaisNFe {
    zorv::Money QTDE_PRODUTOS, VALOR_PRODUTOS, VLR_DESCONTO, ICMS_BASECALCULO, ICMS_VALOR, ICMS_BASECALCULO_SUBSTITUICAO_V,
        IPI_VALOR, VLR_PIS, VLR_COFINS, VLR_DESPESAS_ASSESSORIAS, VLR_CUSTO_PRODUTO, VLR_FRETE, VLR_SEGURO, TOTAL_NF;
    // with the tax reform: the sums of the items' stored columns
    zorv::Money VLR_BASE_IBS_CBS, VLR_IBS_UF, VLR_IBS_MUN, VLR_CBS, VLR_IS;
};

class TCalculoNFe {
public:
    TCalculoNFe() = delete;

    // The item's defaults from the product. A new item takes description, NCM, CEST, the
    // ICMS, IPI, PIS and COFINS rates, the CFOP (out of state or in state; the rules'
    // cfopPadrao when the product has none or the customer is unknown), the unit price (unless
    // aPrecoDado: the sale price, the cost on an entry note), the unit and the cost; an edited item
    // takes again only description, NCM, CEST and the rates. Then: a quantity not above 0
    // becomes 1, an empty unit the product's (or "PC"), the CST codes and the ICMS data the
    // engine needs (CST or CSOSN, base reduction, the ST rate and margin: ICMS_ST is the
    // ICMS rate and MVA_ST the product's "% MVA" when the product's code charges ST, else
    // both 0) and, with the tax reform, the IBS/CBS classification and rates (CST_IS "000"
    // and CCLASS_TRIB_IS "000001" when it has an IS rate).
    static void AdicionarProduto(TItemNFe& aItem, const TProdutoNFe& aProduto, bool aNovo, bool aPrecoDado,
                                 const TRegrasNFe& aRegras);

    // The discount is a percentage (taken between 0 and 100) of the unit price P:
    // gross = r2(P x q), net unit = r4(P - r4(d percent of P)), VLR_TOTAL = r2(q x net unit),
    // VLR_DESCONTO = gross - VLR_TOTAL; q = r4(QUANTIDADE) (1 when not above 0). A price not
    // above 0 gives 0 and 0.
    // Then the payment form's terms, on that value w (gross less the item's discount): its
    // surcharge a = r2(w x acrescimoForma / 100) joins the item's other charges (VLR_ACRESCIMO,
    // and VLR_OUTROS = the item's own other charges + a), its discount r2((w + a) x
    // descontoForma / 100) joins VLR_DESCONTO (and leaves VLR_TOTAL): the instalments, the
    // payments and vNF then carry them alike.
    static void CalcularTotalItem(TItemNFe& aItem, const TRegrasNFe& aRegras = {});

    // vProd of the item: r2(VLR_UNIT x r4(QUANTIDADE)), rounded once on the exact product (the
    // engine's item value starts from the same figure).
    static zorv::Money ValorProdutos(const TItemNFe& aItem);

    // indIEDest of a customer's CONTRIBUINTE_ICMS and INSC_ESTADUAL, as the document states it:
    // 1 a contributor ("1" or empty) with a registration (also when it lacks one: the document
    // refuses that), 2 one exempt from registration ("2", or "1" with "ISENTO"), 9 anyone else.
    static int IndicadorIEDestinatario(const QString& aContribuinte, const QString& aInscricao);

    // The note's freight or insurance spread over the items by their value (gross less
    // discount), each share to the centavo, the last item taking what rounding leaves: the
    // shares the items' taxes and their document both take.
    static std::vector<zorv::Money> Rateio(const std::vector<TItemNFe>& aItens, zorv::Money aTotal);

    // Every tax of the item (the shared engine). Under the Simples Nacional a PIS or COFINS
    // CST of 1 to 5 becomes 49. Returns the engine's PIS/COFINS error ("" when none).
    static QString CalcularImpostos(TItemNFe& aItem, const TRegrasNFe& aRegras, TFonteTributaria& aFonte);

    // The items as the document states them (det, in ITEM order): prod with its values to the
    // centavo, the note's freight and insurance spread over the items by their value (the
    // last item taking what rounding leaves), and the tax groups from the stored values:
    // ICMS by the product's CST (or the item's CSOSN under the Simples Nacional and its MEI,
    // fiscal::crtTakesCsosn), IPI when the item has an IPI CST or value, PIS, COFINS and, with
    // aReforma, IS and IBS/CBS (the item's stored base and values, each with the reduction of
    // its rate that gives it, the classification's when it still does). Throws FiscalError for
    // a code the layout does not know or a stored IBS/CBS value no reduction gives.
    static std::vector<zorv::fiscal::Det> Dets(const std::vector<TItemNFe>& aItens, int aRegime, bool aReforma,
                                               zorv::Money aFrete, zorv::Money aSeguro);

    // The note's totals from its items and the freight and insurance of its header (spread
    // over the items by their value), as the document states them: the items' det summed by
    // fiscal::computeTotals, TOTAL_NF its vNF (with aReforma, the IS sum in it). The IBS/CBS/IS
    // columns are the sums of the items' stored columns.
    static TTotaisNFe Totais(const std::vector<TItemNFe>& aItens, zorv::Money aFrete, zorv::Money aSeguro, int aRegime,
                             bool aReforma = false);
};

// An item row of an invoice with its product (none when the product no longer exists).
struct TLinhaNFe {
    TItemNFe item;
    std::optional<TProdutoNFe> produto;
};

// An item to append to an invoice.
struct TNovoItemNFe {
    TNovoItemNFe(QString aReferencia, zorv::Money aQuantidade, zorv::Money aDesconto = {}, zorv::Money aPreco = {},
                 zorv::Money aOutros = {})
        : referencia(std::move(aReferencia))
        , quantidade(aQuantidade)
        , descontoPercentual(aDesconto)
        , preco(aPreco)
        , outros(aOutros)
    {}
    QString referencia; // the product's REFERENCIA in the invoice's company
    zorv::Money quantidade;
    zorv::Money descontoPercentual;
    zorv::Money preco; // above 0: the unit price (a sales order's), else the product's
    zorv::Money outros; // other expenses of the item
};

// The items and totals of one invoice in the database.
class TNotaNFe {
public:
    TNotaNFe(zorv::db::Connection& aConexao, int aVenda);

    // The invoice's items (cancelled ones left out) in ITEM order, with their products'
    // columns and their classification's reductions: one statement.
    static std::vector<TLinhaNFe> LerItens(zorv::db::Connection& aConexao, int aVenda, int aItem = 0);

    // Appends the items after the last one (each a new item: AdicionarProduto, its total and
    // taxes) and moves the totals by what they state (a note's first items set them), in one
    // posting. Returns their numbers. Throws
    // "Produto informado \"%s\" não existe" for an unknown reference, writing nothing.
    std::vector<int> InserirItens(const std::vector<TNovoItemNFe>& aItens);

    // Item aItem as typed in the grid: its CFOP (when above 0), quantity and discount percent,
    // the item computed again (as an edited item) and the totals, in one posting. Throws
    // "Item %d não encontrado" for an item the note does not have.
    void AlterarItem(int aItem, int aCfop, zorv::Money aQuantidade, zorv::Money aDesconto);
    // The unit price typed for item aItem of an entry note (what the shop pays): kept from then
    // on, the item's taxes and the note's totals computed again from it, in one posting. Throws
    // InvalidOperation, changing nothing, for a note that is not an entry note (its items go at
    // the product's price), a price not above 0 or an item the note does not have.
    void AlterarPreco(int aItem, zorv::Money aPreco);

    // Deletes item aItem and numbers the ones after it down by one (one statement); the totals
    // follow, in one posting.
    void ExcluirItem(int aItem);

    // Every item computed again from its product (as an edited item) and the totals, in one
    // posting.
    void Recalcular();

    // The totals written in the VENDAS row, from the stored items, in one posting.
    TTotaisNFe AtualizarTotaisNota();

    // Why a note cannot be changed ("" when it can): a note that is not open, or one sent to
    // the authority whose fate is not known yet (a key stored and no settled answer, the
    // situation still "1"): its items, values, customer and instalments stay as sent until the
    // authority is asked by the key. Authorised or denied closes it; "not found" (217) or a
    // rejection of its content (its code stored) opens it to be corrected and sent again.
    static QString SomenteLeitura(const QString& aStatus, const QString& aChave, const QString& aSituacao, int aNumero);
    // Locks the note's row for the caller's posting and throws InvalidOperation with
    // SomenteLeitura's reason when an open note cannot be changed (a sent one whose fate is
    // not known).
    static void TravarParaAlterar(zorv::db::Connection& aConexao, int aVenda);

    // Why the last computation left items without PIS/COFINS: one message naming every item
    // of a product that has no PIS or COFINS CST (under a regime that taxes them), then the
    // engine's other errors, each once; empty when none.
    const QString& Aviso() const { return m_aviso; }

private:
    struct Contexto;
    struct Calculo {
        TItemNFe* item;
        const TProdutoNFe* produto;
        bool novo;
        bool precoDado;
    };
    Contexto contexto();
    // The items computed: the product's defaults, the total, the taxes. With freight or
    // insurance on the note, aItens must be every item of it (their shares move together).
    void calcular(const std::vector<Calculo>& aItens, const Contexto& aContexto);
    // An item changed as an edited one (l.item as typed, aAntes as it was stored): computed and
    // written, and the totals moved.
    void alterar(TLinhaNFe& l, const TItemNFe& aAntes, const Contexto& aContexto);
    // Every item computed again and written, and the totals from the rows.
    void recalcularTudo(const Contexto& aContexto);
    void gravarItem(const TItemNFe& aItem, bool aInserir, const Contexto& aContexto);
    TTotaisNFe gravarTotais(const Contexto& aContexto);
    void escreverTotais(const Contexto& aContexto, const TTotaisNFe& aTotais);
    void moverTotais(const Contexto& aContexto, const std::vector<TItemNFe>& aMais, const std::vector<TItemNFe>& aMenos);

    zorv::db::Connection& m_conexao;
    int m_venda;
    QString m_aviso;
};
