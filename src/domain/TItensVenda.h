#pragma once
// The rows of a sale and their stock: the items with their fiscal snapshot and discount, the
// posting of an item with its stock exit, the cancellations with their stock returned, the
// statuses of sales and orders (the sale routines of TUtilitarios, which windows reach
// through it).
//
// Every routine works on the connection and in the context it is given (company, terminal,
// operator) and shows nothing. A routine of several statements is one posting: on its own it
// commits or rolls back as a whole; inside a posting the caller started it joins it behind a
// savepoint, so its failure undoes its own statements only and the caller's commit or
// rollback decides the rest. Failures raise: the refusals as TErroDominio
// (domain/TErrosDominio.h) with the text and title a window shows, the database's as they come.
#include "domain/TContextoOperacao.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>

#include <functional>

// One item entering a sale.
struct TItemVendaNovo {
    int Venda = 0; // VENDAS.CODIGO
    int Item = 0; // its number in the sale
    zorv::Money Quantidade; // a negative one is refused; 0 is an item of nothing
    const zorv::db::Dataset* Produto = nullptr; // its current row: a CAD_PRODUTOS row
    zorv::Money ValorUnitario; // above 0: the unit price, else the product's PRC_VENDA
    zorv::Money AliqDesconto; // above 0: replaces the promotion's percentage
    QString OrigemTela = QStringLiteral("PDV"); // the window that sells, in the stock movement
    // Sees the row's columns just before the insert and may add its own (the item's taxes,
    // computed from them): the row then goes in whole, in one statement.
    std::function<void(zorv::db::Params&)> Colunas;
    // What goes with the row in RegistrarItemVenda's posting (the sale's totals); a throw
    // undoes the item and its stock.
    std::function<void()> Depois;
};

// What an item's discount is computed on: its gross (quantity x its own unit price) and its
// product's promotion. The discount the posting stores for a percentage is Desconto of it.
struct TBaseDescontoItem {
    zorv::Money Bruto; // the item's QUANTIDADE x VLR_UNIT
    bool Promocao = false; // the product's PROMOCAO is "SIM"
    zorv::Money PromocaoDesconto; // its PROMOCAODESCONTO
    // The discount stored for percentage aPercentual given at the counter
    // (TItensVenda::DescontoItemAcumulado: the promotion's and the percentage's added up).
    zorv::Money Desconto(zorv::Money aPercentual) const;
    // The promotion's part of it (0 without a promotion).
    zorv::Money DescontoPromocao() const { return Desconto(zorv::Money()); }
};

class TItensVenda {
public:
    // What one item of a sale may hold: beyond these the cashier gets TErroValorInvalido
    // before anything is written (a mistyped quantity never reaches the engine's overflow).
    static inline const zorv::Money QuantidadeMaxima = zorv::Money(999999);
    static inline const zorv::Money TotalMaximoItem = zorv::Money(99999999);
    static void VerificarLimitesItem(zorv::Money aQuantidade, zorv::Money aUnitario);
    // An item is sold at a price: a unit price aUnitario not above 0 (the price in effect: the
    // one typed, else the product's PRC_VENDA) refuses product aProduto (a CAD_PRODUTOS row)
    // with TErroValorInvalido, naming it, titled "Produto sem preço".
    static void VerificarPrecoItem(const zorv::db::Dataset& aProduto, zorv::Money aUnitario);

    TItensVenda(zorv::db::Connection& aConexao, TContextoOperacao aContexto);

    // The discount of an item: the promotion's percentage of the gross when the product is
    // on promotion, replaced by aAliqDesconto when that is above 0; rounded to 2 decimals and
    // cut to the gross rounded the same way.
    static zorv::Money DescontoItem(zorv::Money aBruto, bool aPromocao, zorv::Money aPromocaoDesconto, zorv::Money aAliqDesconto);
    // The discount the counter gives an item already sold (SQLUpdateDescontoItem): the
    // promotion's percentage of the gross plus aAliqDesconto percent of it, each rounded to 2
    // decimals, cut to the gross rounded the same way (5 % given on a 10 % promotion: 15 %).
    static zorv::Money DescontoItemAcumulado(zorv::Money aBruto, bool aPromocao, zorv::Money aPromocaoDesconto,
                                             zorv::Money aAliqDesconto);

    // Deletes the sale (its items go with it); nothing for 0.
    void SQLExcluirVenda(int aID);
    // Deletes one item of the sale by its key (sale, item number). Raises TErroNaoEncontrado
    // "Item <n> não encontrado na venda <v>".
    void SQLCancelarItemVenda(int aID, int aItemSeq);
    // Renumbers the sale's items 1, 2, 3... in their order, all or nothing; nothing for a sale
    // not above 0.
    void SQLUpdateNumItem(int aIDVenda);
    // The sale's customer (NULL when not above 0) and document (NULL when empty), in one posting
    // with its receivables (ParcelasDoCliente): refused, with nothing written, when they cannot
    // follow the new customer. Nothing for 0.
    static void SQLUpdateVendaIDCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente, const QString& aCPF);
    // A sale's receivables are owed by the sale's customer: every writer of VENDAS.ID_CLIENTE
    // calls this in its posting before it writes the new customer aIDCliente (0: none); the
    // sale's own customer again changes nothing. A sale without receivables (FIN_CTARECEBER rows
    // of its IDVENDA) takes any customer (its card rows follow). Otherwise
    // they move to the new one, all of them, with the sale's card receivables (whose CLIENTE
    // names who bought), unless TErroValorInvalido refuses (titled "Contas a Receber", nothing
    // changed): the new customer may not owe them (TClienteRecord::Credito: none, no such
    // customer, any company's default consumer, an inactive register, blocked credit), or one
    // of them was received, in part or whole (their locks are taken first: a settlement running
    // at another terminal is waited for, then seen). The sale's row is locked too, so two
    // changes of its customer come one after the other. Nothing for a sale not above 0.
    static void ParcelasDoCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente);
    // The item's discount given at the counter: gross = the item's quantity x its own unit
    // price, the discount the percentage added to the product's promotion
    // (DescontoItemAcumulado); DESCONTO keeps the percentage given. False without a product of
    // that reference in the company; TErroNaoEncontrado "Item não encontrado na venda" when the
    // sale has no such item.
    bool SQLUpdateDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, zorv::Money aPercDesc);
    // The base SQLUpdateDescontoItem computes on, read the same way: false without a product
    // of that reference in the company; TErroNaoEncontrado "Item não encontrado na venda" when
    // the sale has no such item.
    bool BaseDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, TBaseDescontoItem& aBase);
    // Inserts one sale item from the product row with its fiscal snapshot and the IBPT rates.
    // Gross and discount rounded to 2 decimals (ABNT NBR 5891) and VLR_TOTAL = VLR_BRUTO -
    // VLR_DESCONTO, so the fiscal documents' totals add up. With the tax reform on, a product
    // without its IBS/CBS setting raises TErroConfiguracaoObrigatoria ("Produto "<descrição>"
    // sem configuração de IBS/CBS..."), before anything is written; a negative quantity
    // raises ArgumentError.
    void SQLInserirItemVenda(const TItemVendaNovo& aItem);
    // The stock exit of a sold item through TEstoqueController with the company's rules;
    // TErroEstoque "Erro ao movimentar estoque: <message>" when refused or failed.
    void MovimentarEstoqueVenda(int aProdutoID, zorv::Money aQuantidade, zorv::Money aValorUnitario, const QString& aNumeroVenda,
                                const QString& aOrigemTela);
    // The stock return of one cancelled item (validated; negatives as the company allows);
    // TErroEstoque "Erro ao estornar estoque: <message>".
    void EstornarEstoque(int aProdutoID, zorv::Money aQuantidade, zorv::Money aValorUnitario, const QString& aNumeroVenda,
                         int aItemVenda);
    // What the counter checks before a product becomes an item, each raising with nothing
    // written. The product's NCM must be one of CAD_NCM: else TErroConfiguracaoObrigatoria
    // "Produto: "<descrição>"\rCorrija no cadastro do produto." titled "Código NCM do produto
    // Inválido!".
    void VerificarNCMProduto(const zorv::db::Dataset& aProduto);
    // A company that refuses negative stock (TDadosEmpresa::PermiteEstoqueNegativo) sells no
    // more than the product's available stock: else TErroEstoque "Estoque insuficiente para o
    // produto "<referência>".\rDisponível: <n>, Solicitado: <n>" titled "ESTOQUE INSUFICIENTE".
    void VerificarEstoqueItem(const zorv::db::Dataset& aProduto, zorv::Money aQuantidade);
    // A sold item as one posting: its stock exit (MovimentarEstoqueVenda with the sale's code)
    // and its row (SQLInserirItemVenda), then aItem.Depois. Raises with nothing written when
    // any of them fails, and before anything when the item has no price (VerificarPrecoItem)
    // or passes the limits (VerificarLimitesItem).
    void RegistrarItemVenda(const TItemVendaNovo& aItem);
    // A cancelled item as one posting: its stock returned (EstornarEstoque) and its row
    // deleted. Raises with neither done when either fails.
    void CancelarItemVenda(int aIDVenda, int aItemSeq);
    // Returns the stock of every item of a cancelled sale, once per sale: the sale row is
    // locked, and a sale whose stock was already returned gets nothing more (true). Each
    // product's balance is read locked, as every movement's. False for a sale without items;
    // any failure undoes every row of the call and raises TErroEstoque "Erro ao cancelar
    // estoque: <message>" (titled "Erro"). Products no longer registered and items of no
    // quantity are skipped. With aSoMovimentado, what the sale's own stock movements took out
    // comes back instead of its items' quantities: per product its exits ("VENDA-...") less what
    // removed items gave back, so an item that moved no stock (an NF-e's before it is
    // authorised) gets nothing; false when nothing was taken out.
    bool CancelarEstoqueVenda(int aIDVenda, const QString& aOrigemCancelamento, const QString& aMotivoCancelamento,
                              bool aSoMovimentado = false);
    // The sale's STATUS, and for "CANCELADO" its OPERACAO too, in one statement; nothing for 0.
    void SQLUpdateVendaStatus(int aIDVenda, const QString& aStatus);
    // The sales order's STATUS; nothing for 0.
    static void SQLUpdatePedidoStatus(zorv::db::Connection& aConexao, int aIDPedido, const QString& aStatus);
    // The customer's last sale from the company's orders ("PEDIDO") or invoices ("NFE", case
    // included); any other origin raises ArgumentError "Origem de venda inválida: <origin>".
    void prcRegistrarUltimaVenda(int lnCliente, const QString& lsOrigem);
    // Opens aQuery on the sale's instalments (VIEW_FATURAS) by issue date, due date, document.
    static void GetFaturaNFe(zorv::db::Dataset& aQuery, int aIDEmpresa, int aIDVenda);

private:
    // The code an item row keeps as its barcode (CODIGOBARRA): the product's CODIGO_BARRA, else
    // its first barcode of CAD_PRODUTOS_CODBARRAS ("SEM GTIN" left out); NULL when it has none.
    zorv::db::Value CodigoBarrasItem(const zorv::db::Dataset& aProduto);

    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
};
