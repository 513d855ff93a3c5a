#pragma once
// A purchase posted to stock, reversed and deleted, without widgets:
//
//   TItensCompra ...                                   // links and prices (before posting)
//   TBaixaCompra::Gravar(conexao, contexto, compra);    // links checked, QTD_SALDO computed
//   TBaixaCompra::ConfirmarCompra(conexao, contexto, compra, progresso);
//   TBaixaCompra::Estornar(conexao, contexto, compra, progresso);
//   TBaixaCompra::Excluir(conexao, contexto, compra);
//
// Each action is one posting (joining a transaction the caller started): it first locks the
// purchase's row, so two terminals acting on the same purchase queue there and the second one
// reads what the first committed. Posting enters into stock, through TEstoqueController, each
// item whose operation brings goods into the shop (TTabelaCFOP: a "simples faturamento", a
// remittance for repair or demonstration, a return of the shop's own goods enter nothing; the
// result says which items were not entered and why), one entry "E"/"COMPRA" per item,
// document "ENTRADA-FECHA-<code>", at the cost of one sale unit (the purchase price over the
// fraction; the movement's total is the note item's value). It then writes to each product
// entered its cost (the item's cost per sale unit, as purchase price and cost, no cost
// mark-up), sale price and margin, keeping the product's values before with the item, and
// marks the purchase posted (SPCOMPRA_ESTOQUE "BAIXAR", which also makes its purchase order
// effective), all in that same transaction: a failure or a killed program leaves neither
// movements, nor prices, nor the mark, and a purchase marked posted is refused, so its stock is
// never entered twice. Posting never skips an item it should enter: an item not linked, a
// negative quantity or one the stock cannot hold refuses the whole posting, naming the item.
// Reversing takes each entered item out again once ("S"/"DEVOLUCAO",
// "ENTRADA-ESTORNO-<code>"), gives each product back the cost, price and margin it had before
// the posting unless the product was changed since (its current values then stay, and the
// result names it), and marks the purchase not posted ("ESTORNAR"), likewise.
//
// A posted purchase is neither posted again nor deleted; a purchase whose payables were paid
// in part or whole is not deleted (its payments would go with it). Refusals are
// ECompraRecusada with the text the user is shown; any other failure is ECompraRecusada Falha
// with nothing written.
#include "TCompraNFe.h"

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

class TBaixaCompra {
public:
    TBaixaCompra() = delete;

    // Items done so far and their count, after each stock movement.
    using TProgresso = std::function<void(int AFeitos, int ATotal)>;

    // The kind of an item posting and its document text: "FECHAMENTO" gives
    // "ENTRADA-FECHA-<code>", "ESTORNO" "ENTRADA-ESTORNO-<code>", any other
    // "ENTRADA-<kind>-<code>".
    static QString Documento(const QString& ATipo, int ACompra);

    // True when the company has a purchase of that supplier, note number and series posted to
    // stock. A database error is raised (never taken as "not posted").
    static bool NotaJaBaixada(zorv::db::Connection& AConexao, int AEmpresa, int AFornecedor, const QString& ANota,
                              const QString& ASerie);

    // "Gravar": refuses a posted purchase (CompraBaixada) and the first item not linked among
    // those that enter stock (ItemNaoVinculado, "Este Produto não esta Vinculado ao seu
    // cadastro!\rCodigo: ...") and a quantity that is negative or too large (ValorInvalido);
    // a purchase entered by hand gets TOTAL_NF = the sum of its items' VL_TOTAL; every item's
    // QTD_SALDO = QUANTIDADE x QTDE_FRACIONADO (QUANTIDADE without a fraction).
    static void Gravar(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int ACompra);

    struct TResultadoBaixa {
        int Itens = 0; // stock movements written
        QString Documento; // their DOCUMENTO
        int PrecosAlterados = 0; // products whose cost, price or margin the posting changed
        QStringList NaoMovimentados; // "Item n - Produto: ...: why", the items no stock moved for
        QStringList PrecosMantidos; // reversal: products changed since the posting, values kept
    };

    // "Confirmar Comprar". Refuses: CompraInexistente, CompraBaixada ("Nota Fiscal de Nº: %1
    // já foi importada e baixada."), ItemNaoVinculado, SemItens ("Nenhum item encontrado na
    // entrada!"); Falha "Erro ao atualizar estoque de entrada: ..." for a movement refused
    // (the stock controller's message) or any other failure.
    static TResultadoBaixa ConfirmarCompra(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int ACompra,
                                           const TProgresso& AProgresso = {});
    // "Estornar". Refuses CompraNaoBaixada ("Nota Fiscal %1 não foi baixada.\r\nNão é possivel
    // fazer estorno."), SemItens, Falha (a balance the company does not allow to go negative).
    static TResultadoBaixa Estornar(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int ACompra,
                                    const TProgresso& AProgresso = {});
    // "Excluir": the purchase, its items and its payables (instalments and freight, and the
    // balances partial payments left of them), together.
    // Refuses CompraBaixada ("...já foi importada e baixada.\rNão e possível Excluir este
    // Registro.") and ContaPaga (a payable of the purchase paid in part or whole).
    static void Excluir(zorv::db::Connection& AConexao, const TContextoCompra& AContexto, int ACompra);
};
