#pragma once
// The items of a purchase after its import, without widgets: reading the purchase, its items
// and payables, linking an item to a product of the company (chosen in the product search, a
// product that already carries the supplier's code, or one registered from the item), undoing
// links, and the item's sale price, margin and fraction.
//
// Each change is one posting (joining a transaction the caller started) that first locks the
// purchase's row, so it queues behind the posting to stock and any other change of the same
// purchase; a purchase posted to stock, one entered by hand, or one the company does not have
// is refused (ECompraRecusada) and nothing changes.
//
// Prices follow one rule, whichever value is typed and however the cell is left:
//   unit cost   = VL_UNITARIO - DESCONTO_VLR / QUANTIDADE      (the item's discount per unit)
//   fraction    = QTDE_FRACIONADO sale units in one purchased unit
//   cost        = VLR_FRACIONADO = unit cost / fraction, when there is a fraction; else unit cost
//   PRC_VENDA   = cost x (1 + MG_LUCRO / 100), to the centavo (ABNT NBR 5891)
//   MG_LUCRO    = (PRC_VENDA - cost) / cost x 100, to four decimals
// Typing the fraction or the margin sets the price; typing the price sets the margin. A cost
// of zero leaves margin and price as they are (nothing is divided by it).
#include "TCompraNFe.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

// The values of an item the price rule reads and writes.
struct TPrecosItem {
    zorv::Money VlUnitario;
    zorv::Money Quantidade;
    zorv::Money DescontoVlr;
    zorv::Money QtdeFracionado;
    zorv::Money VlrFracionado;
    zorv::Money MgLucro;
    zorv::Money PrcVenda;
    bool operator==(const TPrecosItem&) const = default;
};

// The value the user typed.
enum class TCampoPrecoItem { Fracao, Margem, Preco };

class TItensCompra {
public:
    TItensCompra() = delete;

    // ---- the price rule ------------------------------------------------------------------

    // VL_UNITARIO less the item's discount per purchased unit.
    static zorv::Money CustoUnitario(const TPrecosItem& AItem);
    // VLR_FRACIONADO: the unit cost over the fraction, 0 without a fraction.
    static zorv::Money CustoFracao(const TPrecosItem& AItem);
    // The cost the margin applies to: the fraction's when there is one, else the unit's.
    static zorv::Money Custo(const TPrecosItem& AItem);
    // The item after the user typed AValor into ACampo. A negative value is refused
    // (ValorInvalido).
    static TPrecosItem Recalcular(TPrecosItem AItem, TCampoPrecoItem ACampo, zorv::Money AValor);
    static TPrecosItem PrecosDe(const TItemCompra& AItem);

    // ---- the sale price the posting leaves -----------------------------------------------

    // The linked items (their IDs) whose product is left without a sale price once the
    // purchase is posted: the posting gives a product the "Pre. Venda" of its last item that
    // enters stock with a quantity and a cost, when that item has one, and otherwise keeps the
    // product's own; a product whose price stays 0 is one the counter refuses to sell.
    static std::vector<int> ItensSemPreco(const std::vector<TItemCompra>& AItens);
    // What the purchase's window says of them: "" when none.
    static QString AvisoSemPreco(const std::vector<TItemCompra>& AItens);

    // ---- reading -------------------------------------------------------------------------

    // The purchase's row locked in the caller's transaction (terminals changing or posting it
    // queue there; a lock wait that ends in the other's commit is taken again, reading what it
    // wrote). CompraInexistente when the company does not have it.
    struct TCompraBloqueada {
        QString Nota;
        bool Baixada = false; // posted to stock
        bool Manual = false; // entered by hand
        bool Cancelada = false; // its note was cancelled by the issuer (TCancelamentoCompra)
        QString Cancelamento; // why
    };
    static TCompraBloqueada BloquearCompra(zorv::db::Connection& AConexao, int AEmpresa, int ACompra);

    // The purchase with the names of its supplier, CFOP, account and carrier. CompraInexistente
    // when the company does not have it.
    static TCompra LerCompra(zorv::db::Connection& AConexao, int AEmpresa, int ACompra);
    static std::vector<TItemCompra> LerItens(zorv::db::Connection& AConexao, int ACompra);
    static TItemCompra LerItem(zorv::db::Connection& AConexao, int AItem);
    // The payables of the purchase: the instalments (ORIGEM "COMPRA") or the freight ("FRETE").
    static std::vector<TContaPagarCompra> LerContasPagar(zorv::db::Connection& AConexao, int ACompra, const QString& AOrigem);

    struct TConsulta {
        QString Sql;
        zorv::db::Params Parametros;
    };
    // The purchase list: VIEW_COMPRAS of the company entered in the period.
    static TConsulta ConsultaLista(int AEmpresa, const QDate& AInicio, const QDate& AFim);
    // The product search: active products of the company, by reference (AIdx 0, the exact
    // reference), barcode (1, the start of the main barcode or of an extra one) or description
    // (2, the text anywhere in it); every product when the text is empty; at most 1000 rows.
    static TConsulta PesquisaProdutos(int AEmpresa, int AIdx, const QString& ATexto);

    // ---- links ---------------------------------------------------------------------------

    // Links the item to the company's product AProduto: IDPRODUTO, ASSOCIAR_AUTO "SIM", PRODUTO
    // = its REFERENCIA, and its margin, sale price and (when it has one) fraction. Refuses an
    // item linked already (ItemJaVinculado, "Produto já vinculado!").
    static TItemCompra Vincular(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int AItem, int AProduto);
    // The company's product that carries the supplier's code of the purchase's supplier (0:
    // none), for "Cadastrar" to offer it before registering a new one.
    static int ProdutoDoFornecedor(zorv::db::Connection& AConexao, int AEmpresa, int AFornecedor, const QString& ACodigo);
    // Links the item to the product the register saved from it, with the register's price and
    // margin.
    static TItemCompra VincularCadastrado(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int AItem,
                                          const TProdutoInfo& AProduto);
    // Unlinks the item (IDPRODUTO cleared, ASSOCIAR_AUTO "NAO"; PRODUTO kept).
    static TItemCompra Desvincular(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int AItem);
    // Unlinks every item of the purchase; returns how many were linked.
    static int DesvincularTodos(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int ACompra);

    // The new product's row the register is opened with, from the item and its purchase:
    // column name and value, for the register's query in import mode. The product is the
    // shop's, sold under its regime ARegime (REGIME_TRIB): the origin of a good the supplier
    // imported itself becomes that of an imported good bought in the country (1 becomes 2, 6
    // becomes 7), and the PIS and COFINS CSTs are the shop's own exit codes for its regime
    // (TProdutoDados::CstPisCofinsRevenda: 49 in the Simples Nacional, over its sub-limit and
    // in its MEI; in the normal regime what the supplier's sale left the reseller, a monophasic,
    // zero-rate, exempt... code kept (04 to 09), a manufacturer's monophasic sale (02, 03) as 04,
    // anything else 01 with the rates typed in the register); a regime not known leaves them to
    // the register. The ICMS takes the CSOSN of the item's operation and the supplier's CST,
    // which the documents read by the regime.
    static std::vector<std::pair<QString, zorv::db::Value>> ProdutoDaNota(const TItemCompra& AItem, const TCompra& ACompra,
                                                                          int AEmpresa, int ARegime);

    // ---- prices --------------------------------------------------------------------------

    // Stores what the user typed into the item's fraction, margin or price, with the values
    // the rule derives from it; returns the item as stored.
    static TItemCompra AlterarPreco(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int AItem,
                                    TCampoPrecoItem ACampo, zorv::Money AValor);
};
