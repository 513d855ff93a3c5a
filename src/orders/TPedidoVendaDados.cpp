/*
 * Reads, prices, changes, finalises, cancels, lists and reports sales orders held in PEDIDOS and
 * PEDIDOS_ITENS. Line changes follow one path: open a transaction guard, lock the order's row with
 * Bloquear, check that it may change, write the line, mark the order as being entered, run the
 * totals procedure, read the stored results back and commit. The order of these steps matters,
 * since checks made before the lock could be overtaken by another user. Refusals are thrown as
 * EPedidoRecusado with a Motivo, while the list filter and the cancellation report theirs in the
 * result. State lives in the database and passes between methods through the connection argument.
 */
#include "TPedidoVendaDados.h"

#include "domain/TDadosEmpresa.h"

#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextSearch.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;
using Motivo = EPedidoRecusado::Motivo;

namespace {

// Ends inside its WHERE clause so that a caller can append more: lerItem adds a condition on ITEM,
// LerItens an ORDER BY. Both must bind PEDIDO. A column added here also needs a line in itemDe.
const QString kItens =
    QStringLiteral("SELECT ITEM, ID_PRODUTO, REFERENCIA, DESCRICAO, NCM, CFOP, QTDE, VLR_UNIT, DESCONTO, VLR_DESCONTO, VLR_TOTAL "
                   "FROM PEDIDOS_ITENS WHERE CODIGO = :PEDIDO");

// Copies the current row of a kItens query, so the caller must have had a true q.next() first.
// Columns are fetched by name, which leaves their order in kItens free to change.
TItemPedido itemDe(const Query& q)
{
    TItemPedido i;
    i.Item = q.value(QStringLiteral("ITEM")).toInt();
    i.IDProduto = q.value(QStringLiteral("ID_PRODUTO")).toInt();
    i.Referencia = q.value(QStringLiteral("REFERENCIA")).toString().trimmed();
    i.Descricao = q.value(QStringLiteral("DESCRICAO")).toString().trimmed();
    i.NCM = q.value(QStringLiteral("NCM")).toString().trimmed();
    i.CFOP = q.value(QStringLiteral("CFOP")).toInt();
    i.Qtde = q.value(QStringLiteral("QTDE")).toMoney();
    i.VlrUnit = q.value(QStringLiteral("VLR_UNIT")).toMoney();
    // DESCONTO is the percentage that exigirDesconto keeps between 0 and 100; VLR_DESCONTO is the
    // amount of money taken off the line, which the report adds back to get the gross.
    i.Desconto = q.value(QStringLiteral("DESCONTO")).toMoney();
    i.VlrDesconto = q.value(QStringLiteral("VLR_DESCONTO")).toMoney();
    i.VlrTotal = q.value(QStringLiteral("VLR_TOTAL")).toMoney();
    return i;
}

// The line (order, item), or Item 0 when there is none.
TItemPedido lerItem(Connection& c, int pedido, int item)
{
    Query q(c, kItens + QStringLiteral(" AND ITEM = :ITEM"));
    q.bind(QStringLiteral("PEDIDO"), pedido).bind(QStringLiteral("ITEM"), item).open();
    // Item 0 serves as "not found" because stored lines are numbered from 1 by AdicionarProduto.
    // Callers must test it before they use the other fields.
    return q.next() ? itemDe(q) : TItemPedido{};
}

// The user's change is refused when the line is gone or no longer holds what was read.
void exigirComoLido(const TItemPedido& atual, const TItemPedido& lido)
{
    // Tested before the comparison below: a missing line comes back with default values and would
    // otherwise be reported as altered instead of deleted.
    if (atual.Item == 0)
        throw EPedidoRecusado(Motivo::ItemExcluido,
                              QStringLiteral("O item %1 (%2) foi excluído por outro usuário.\r\nSua alteração não foi "
                                             "gravada; os itens foram lidos de novo.")
                                  .arg(lido.Item)
                                  .arg(lido.Referencia));
    // Compares what the user's decision rests on: product, quantity, unit price and discount. A
    // changed description or recalculated total does not refuse the edit. For example, a line read
    // with quantity 2 and now stored with 3 is refused, even if the user also typed 3. The
    // comparison holds until the write only when the order is already locked.
    if (atual.IDProduto != lido.IDProduto || atual.Qtde != lido.Qtde || atual.VlrUnit != lido.VlrUnit
        || atual.Desconto != lido.Desconto)
        throw EPedidoRecusado(Motivo::ItemAlterado,
                              QStringLiteral("O item %1 (%2) foi alterado por outro usuário enquanto você o editava.\r\n"
                                             "Sua alteração não foi gravada; os itens foram lidos de novo.")
                                  .arg(lido.Item)
                                  .arg(lido.Referencia));
}

// The order must take changes: open, and not carried by a sale.
void exigirAlteravel(const TPedidoVendaDados::TSituacao& s, int pedido)
{
    // Status is tested before the sale, so an invoiced order gets the invoiced message even when a
    // sale carries it. The two closed states have their own texts; the test against Aberto catches
    // whatever other status is stored.
    if (s.Status == pedido::Faturado)
        throw EPedidoRecusado(Motivo::NaoAberto, QStringLiteral("Não é possível alterar Pedido Faturado!"));
    if (s.Status == pedido::Cancelado)
        throw EPedidoRecusado(Motivo::NaoAberto, QStringLiteral("Não é possível alterar Pedido Cancelado!"));
    if (s.Status != pedido::Aberto)
        throw EPedidoRecusado(Motivo::NaoAberto,
                              QStringLiteral("O pedido %1 está \"%2\": não pode ser alterado.").arg(pedido).arg(s.Status));
    // An order can still be open while a sale that is not cancelled refers to it. Changing it then
    // would leave the sale and the order with different contents.
    if (s.VendaImportada > 0)
        throw EPedidoRecusado(Motivo::Importado,
                              QStringLiteral("O pedido %1 foi importado na venda %2: não pode mais ser alterado.")
                                  .arg(pedido)
                                  .arg(s.VendaImportada));
}

// A changed order is entered again: importable only once finalised.
void marcarEmDigitacao(Connection& c, int pedido)
{
    // Run inside the caller's transaction, after the line is written. Without it a finalised order
    // would stay importable with lines changed since its finalisation. STATUS is left alone: the
    // order remains open.
    c.execute(QStringLiteral("UPDATE PEDIDOS SET FINALIZADO = 'NAO', DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :P"),
              {{QStringLiteral("P"), pedido}});
}

// What pricing a line reads of the company's product.
struct Produto {
    // Stays 0 when no product was found; callers test this before they read the rest.
    int codigo = 0;
    QString referencia;
    QString descricao;
    QString ncm;
    // True only when the product has an NCM code and that code exists in CAD_NCM; exigirNCM
    // refuses the product otherwise.
    bool ncmValido = false;
    Money preco;
    int cfopDentro = 0;
    int cfopFora = 0;
};

// Shared lookup behind produtoPorCodigo and produtoPorReferencia. The condition goes last in the
// statement, so it may carry its own ORDER BY to decide which row FIRST 1 picks. It is joined as
// SQL text, so values belong in p and not in the condition. A product without a company counts as
// belonging to company 1.
Produto lerProduto(Connection& c, int empresa, const QString& condicao, const Params& p)
{
    Query q(c, QStringLiteral("SELECT FIRST 1 P.CODIGO, P.REFERENCIA, P.DESCRICAO, P.ID_NCM, P.PRC_VENDA, P.CFOP_DENTRO_ESTADO, "
                              "P.CFOP_FORA_ESTADO, (SELECT COUNT(*) FROM CAD_NCM N WHERE N.CODIGO = P.ID_NCM) AS NCM_EXISTE "
                              "FROM CAD_PRODUTOS P WHERE COALESCE(P.EMPRESA, 1) = :EMPRESA AND ")
                   + condicao);
    q.bind(p).bind(QStringLiteral("EMPRESA"), empresa).open();
    Produto r;
    if (!q.next()) return r;
    r.codigo = q.value(QStringLiteral("CODIGO")).toInt();
    r.referencia = q.value(QStringLiteral("REFERENCIA")).toString().trimmed();
    r.descricao = q.value(QStringLiteral("DESCRICAO")).toString().trimmed();
    r.ncm = q.value(QStringLiteral("ID_NCM")).toString().trimmed();
    // The subquery counts matches instead of joining CAD_NCM, so a product with an unknown NCM is
    // still found and can be refused with its own message rather than as a missing product.
    r.ncmValido = !r.ncm.isEmpty() && q.value(QStringLiteral("NCM_EXISTE")).toInt() > 0;
    r.preco = q.value(QStringLiteral("PRC_VENDA")).toMoney();
    r.cfopDentro = q.value(QStringLiteral("CFOP_DENTRO_ESTADO")).toInt();
    r.cfopFora = q.value(QStringLiteral("CFOP_FORA_ESTADO")).toInt();
    return r;
}

Produto produtoPorCodigo(Connection& c, int empresa, int produto)
{
    return lerProduto(c, empresa, QStringLiteral("P.CODIGO = :PRODUTO"), {{QStringLiteral("PRODUTO"), produto}});
}

// Compares the trimmed, upper-case form on both sides, so " ab-10 " finds "AB-10". If several
// products share a reference, the one with the lowest code is taken, which keeps the choice the
// same on each call.
Produto produtoPorReferencia(Connection& c, int empresa, const QString& referencia)
{
    return lerProduto(c, empresa, QStringLiteral("UPPER(TRIM(P.REFERENCIA)) = :REFERENCIA ORDER BY P.CODIGO"),
                      {{QStringLiteral("REFERENCIA"), referencia.trimmed().toUpper()}});
}

const QString kProdutoSemEstoque = QStringLiteral("Produto não tem no estoque.");

// The price of a line: the price table's when it lists the product with a price, else the
// product's own.
Money precoDaLinha(Connection& c, int tabela, const Produto& p)
{
    // Table 0 means the order has no price table, so the query is skipped and the product's own
    // price is used.
    if (tabela > 0) {
        Query q(c, QStringLiteral("SELECT PRC_VENDA FROM TPRECO_REFERENCIAS WHERE CODIGO = :TABELA "
                                  "AND UPPER(TRIM(REFERENCIA)) = :REFERENCIA"));
        q.bind(QStringLiteral("TABELA"), tabela).bind(QStringLiteral("REFERENCIA"), p.referencia.toUpper()).open();
        if (q.next()) {
            const Money preco = q.value(0).toMoney();
            // A listed price of zero does not count as a price: with 0.00 in the table and 12.50
            // on the product, the line gets 12.50. With 11.00 in the table it gets 11.00.
            if (preco > Money()) return preco;
        }
    }
    return p.preco;
}

// The product's CFOP for the customer: within the state when the customer's state is the
// company's, outside otherwise; 0 for a customer not found.
int cfopDaLinha(Connection& c, int empresa, int cliente, const Produto& p)
{
    // The company's state comes from a subquery, so the number of rows depends on the customer
    // alone and no row means the customer was not found.
    Query q(c, QStringLiteral("SELECT C.END_UF, (SELECT FIRST 1 E.END_UF FROM CONFIG_EMPRESAS E WHERE E.EMPRESA = :EMPRESA) "
                              "FROM CAD_CLIENTES C WHERE C.CODIGO = :CLIENTE"));
    q.bind(QStringLiteral("CLIENTE"), cliente).bind(QStringLiteral("EMPRESA"), empresa).open();
    if (!q.next()) return 0;
    const QString ufCliente = q.value(0).toString().trimmed().toUpper();
    const QString ufEmpresa = q.value(1).toString().trimmed().toUpper();
    // Both states were trimmed and put in upper case first, so "sp " and "SP" count as the same
    // state and select the inside code.
    return ufCliente == ufEmpresa ? p.cfopDentro : p.cfopFora;
}

// Called while a product is being added, before anything is written. The third argument gives this
// refusal a heading separate from the message, which names the product to correct.
void exigirNCM(const Produto& p)
{
    if (!p.ncmValido)
        throw EPedidoRecusado(Motivo::NCMInvalido,
                              QStringLiteral("Produto: \"%1\"\rCorrija no cadastro do produto.").arg(p.descricao),
                              QStringLiteral("Código NCM do produto Inválido!"));
}

// The procedure works on stored rows, so changes to lines must be written before the call, and
// lines or totals read after it. It runs on the caller's connection and therefore sees that
// transaction's own uncommitted changes.
void calcular(Connection& c, int empresa, int pedido)
{
    Query sp(c, QStringLiteral("EXECUTE PROCEDURE SPPEDIDOS_CALCULA(:NEMPRESA, :NCODIGO)"));
    sp.bind(QStringLiteral("NEMPRESA"), empresa).bind(QStringLiteral("NCODIGO"), pedido).exec();
}

// Fractions are accepted: 0.5 passes, while 0 and negative quantities are refused. AlterarItem may
// still raise a fraction to 1 when it has to price the line.
void exigirQuantidade(Money qtde)
{
    if (qtde <= Money()) throw EPedidoRecusado(Motivo::ValorInvalido, QStringLiteral("A quantidade deve ser maior que zero."));
}

// Both ends are allowed: 0 is no discount and 100 gives the line away.
void exigirDesconto(Money desconto)
{
    if (desconto < Money() || desconto > Money(100))
        throw EPedidoRecusado(Motivo::ValorInvalido, QStringLiteral("O desconto deve estar entre 0 e 100%."));
}

// Day, month and year as typed; invalid when the text is no date of the calendar.
QDate dataDigitada(const QString& texto)
{
    // Reads day before month, so 05/03/2024 is 5 March. A day that does not exist, such as
    // 31/02/2024, gives an invalid date and is not moved into March.
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// A date box left blank: only its mask's characters.
bool dataVazia(const QString& texto)
{
    // One digit or letter is enough to make the box not blank, so a half-typed date such as
    // "12/__/____" goes on to dataDigitada and is reported as a wrong date. A text without
    // characters counts as blank.
    for (QChar ch : texto)
        if (ch != u' ' && ch != u'/' && ch != u'_') return false;
    return true;
}

// Codes of 0 or below mean "not chosen" in the program and become NULL in the database, so that a
// column never stores a reference to record 0.
Value valorOuNulo(int v)
{
    return v > 0 ? Value(v) : Value();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Locking and reading

namespace {

// Common body of Bloquear and LerSituacao. With travar the row is locked until the transaction
// ends, so the caller must already hold one that also covers its later writes. Without it the
// answer may be out of date as soon as it is returned.
TPedidoVendaDados::TSituacao lerSituacao(Connection& c, int empresa, int pedido, bool travar)
{
    Query q(c, QStringLiteral("SELECT STATUS, FINALIZADO, CLIENTE, TABELA FROM PEDIDOS "
                              "WHERE CODIGO = :PEDIDO AND COALESCE(EMPRESA, 1) = :EMPRESA")
                   + (travar ? QStringLiteral(" WITH LOCK") : QString()));
    q.bind(QStringLiteral("PEDIDO"), pedido).bind(QStringLiteral("EMPRESA"), empresa);
    // The lock waited for a transaction that then committed a change of the row: read committed
    // sees it on the next try (open() closes the previous cursor first).
    zorv::db::retryOnUpdateConflict([&] {
        q.open();
        q.next();
    });
    // An order of another company is filtered out by the query and gets the same message as one
    // that does not exist.
    if (!q.hasRow()) throw EPedidoRecusado(Motivo::NaoEncontrado, QStringLiteral("Pedido %1 não encontrado.").arg(pedido));
    TPedidoVendaDados::TSituacao s;
    s.Status = q.value(QStringLiteral("STATUS")).toString().trimmed().toUpper();
    // An order with no flag counts as finalised, the same rule that Finalizado, LerPedido and the
    // list apply with COALESCE.
    s.Finalizado =
        q.value(QStringLiteral("FINALIZADO")).isNull() || q.value(QStringLiteral("FINALIZADO")).toString().trimmed() == u"SIM";
    s.Cliente = q.value(QStringLiteral("CLIENTE")).toInt();
    s.Tabela = q.value(QStringLiteral("TABELA")).toInt();
    q.close();
    // Looked up after the row is locked, so that the state returned is as recent as the lock. The
    // cursor is closed first because its values are no longer needed.
    s.VendaImportada = TPedidoVendaDados::VendaDoPedido(c, pedido);
    return s;
}

} // namespace

// Call it inside an open transaction and before checking or writing. Two users changing one order
// then take turns, and the second one checks what the first one left.
TPedidoVendaDados::TSituacao TPedidoVendaDados::Bloquear(Connection& AConexao, int AEmpresa, int APedido)
{
    return lerSituacao(AConexao, AEmpresa, APedido, true);
}

// For showing the state only. A method that goes on to write must use Bloquear, because nothing
// stops the order from changing after this read.
TPedidoVendaDados::TSituacao TPedidoVendaDados::LerSituacao(Connection& AConexao, int AEmpresa, int APedido)
{
    return lerSituacao(AConexao, AEmpresa, APedido, false);
}

// Returns the lowest code among the order's sales that are not cancelled; callers treat a value
// above 0 as "imported". AExceto leaves one sale out of the search, so that a sale can ask whether
// a different one holds the order.
int TPedidoVendaDados::VendaDoPedido(Connection& AConexao, int APedido, int AExceto)
{
    // COALESCE matters here: in SQL a null status compared with <> is unknown, and a sale without
    // status would be skipped as if it were cancelled.
    return AConexao
        .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM VENDAS WHERE ID_PEDIDO = :PEDIDO AND CODIGO <> :EXCETO "
                               "AND COALESCE(STATUS, '') <> 'CANCELADO' ORDER BY CODIGO"),
                {{QStringLiteral("PEDIDO"), APedido}, {QStringLiteral("EXCETO"), AExceto}})
        .toInt();
}

// Reads the totals stored on the order and adds nothing up, so after a change it is right only
// once calcular has run. An order that is not found gives default totals instead of an exception.
TTotaisPedido TPedidoVendaDados::LerTotais(Connection& AConexao, int APedido)
{
    Query q(AConexao, QStringLiteral("SELECT VLR_PRODUTOS, VLR_DESCONTO, VLR_TOTAL, QTDE_TOTAL FROM PEDIDOS WHERE CODIGO = :P"));
    q.bind(QStringLiteral("P"), APedido).open();
    TTotaisPedido t;
    if (!q.next()) return t;
    t.Bruto = q.value(0).toMoney();
    t.Desconto = q.value(1).toMoney();
    t.Liquido = q.value(2).toMoney();
    t.Quantidade = q.value(3).toMoney();
    return t;
}

// Returns the lines in item order, read completely into memory, so that callers can update the
// same table while they walk through the result.
std::vector<TItemPedido> TPedidoVendaDados::LerItens(Connection& AConexao, int APedido)
{
    std::vector<TItemPedido> itens;
    Query q(AConexao, kItens + QStringLiteral(" ORDER BY ITEM"));
    q.bind(QStringLiteral("PEDIDO"), APedido).open();
    while (q.next()) itens.push_back(itemDe(q));
    return itens;
}

bool TPedidoVendaDados::Finalizado(Connection& AConexao, int APedido)
{
    const Value v = AConexao.scalar(QStringLiteral("SELECT COALESCE(FINALIZADO, 'SIM') FROM PEDIDOS WHERE CODIGO = :P"),
                                    {{QStringLiteral("P"), APedido}});
    return v.toString().trimmed() == u"SIM";
}

// ---------------------------------------------------------------------------------------------
// The order entry

TPedidoVendaDados::TPedidoLido TPedidoVendaDados::LerPedido(Connection& AConexao, int AEmpresa, int APedido)
{
    Query q(AConexao,
            QStringLiteral("SELECT CODIGO, CLIENTE, VENDEDOR, FORMAPAGTO, TABELA, DOCUMENTO, DATA, DATA_ENTREGA, STATUS, "
                           "COALESCE(FINALIZADO, 'SIM') AS FINALIZADO FROM PEDIDOS "
                           "WHERE CODIGO = :PEDIDO AND COALESCE(EMPRESA, 1) = :EMPRESA"));
    q.bind(QStringLiteral("PEDIDO"), APedido).bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    if (!q.next()) throw EPedidoRecusado(Motivo::NaoEncontrado, QStringLiteral("Pedido %1 não encontrado.").arg(APedido));
    TPedidoLido r;
    r.Cabecalho.Codigo = APedido;
    r.Cabecalho.Cliente = q.value(QStringLiteral("CLIENTE")).toInt();
    r.Cabecalho.Vendedor = q.value(QStringLiteral("VENDEDOR")).toInt();
    r.Cabecalho.FormaPagto = q.value(QStringLiteral("FORMAPAGTO")).toInt();
    r.Cabecalho.Tabela = q.value(QStringLiteral("TABELA")).toInt();
    r.Cabecalho.Documento = q.value(QStringLiteral("DOCUMENTO")).toString().trimmed();
    r.Cabecalho.Data = q.value(QStringLiteral("DATA")).toDate();
    r.Cabecalho.DataEntrega = q.value(QStringLiteral("DATA_ENTREGA")).toDate();
    r.Status = q.value(QStringLiteral("STATUS")).toString().trimmed().toUpper();
    r.Finalizado = q.value(QStringLiteral("FINALIZADO")).toString().trimmed() == u"SIM";
    return r;
}

// Reports the first failure only, in the order customer, payment, items: a header with no customer
// and no lines gives SemCliente. It uses just its arguments, so it can also check a header that
// has not been saved.
TPedidoVendaDados::TFalhaValidacao TPedidoVendaDados::ValidarPedido(const TCabecalho& ACabecalho, int AQuantidadeItens)
{
    if (ACabecalho.Cliente <= 0) return TFalhaValidacao::SemCliente;
    if (ACabecalho.FormaPagto <= 0) return TFalhaValidacao::SemFormaPagto;
    if (AQuantidadeItens <= 0) return TFalhaValidacao::SemItens;
    return TFalhaValidacao::Nenhuma;
}

// Inserts the header when Codigo is 0 or below, else updates that order, and returns the code in
// both cases. Either way the order ends up not finalised. Totals are not recalculated and lines
// are not repriced, even when the price table changes; RecalcularPorTabela does that.
int TPedidoVendaDados::GravarCabecalho(Connection& AConexao, const TContextoPedido& AContexto, const TCabecalho& ACabecalho)
{
    // Values shared by the insert and the update; each branch copies them and adds its own. A
    // missing price table is stored as 0, while a missing customer, seller or payment is stored as
    // NULL. An invalid order date becomes today's.
    const Params campos{{QStringLiteral("CLIENTE"), valorOuNulo(ACabecalho.Cliente)},
                        {QStringLiteral("VENDEDOR"), valorOuNulo(ACabecalho.Vendedor)},
                        {QStringLiteral("FORMAPAGTO"), valorOuNulo(ACabecalho.FormaPagto)},
                        {QStringLiteral("TABELA"), ACabecalho.Tabela > 0 ? Value(ACabecalho.Tabela) : Value(0)},
                        {QStringLiteral("DOCUMENTO"), ACabecalho.Documento.trimmed()},
                        {QStringLiteral("DATA"), ACabecalho.Data.isValid() ? ACabecalho.Data : QDate::currentDate()},
                        {QStringLiteral("DATA_ENTREGA"), ACabecalho.DataEntrega}};
    TransactionGuard posting(AConexao);
    int codigo = ACabecalho.Codigo;
    if (codigo <= 0) {
        // AGORA is bound once and used for both date columns, so a new order has equal creation
        // and update times. RETURNING gives back the code that the database assigned.
        Params p = campos;
        p.emplace_back(QStringLiteral("EMPRESA"), AContexto.Empresa);
        p.emplace_back(QStringLiteral("USUARIO"), AContexto.Usuario);
        p.emplace_back(QStringLiteral("AGORA"), QDateTime::currentDateTime());
        codigo =
            AConexao
                .scalar(QStringLiteral(
                            "INSERT INTO PEDIDOS (EMPRESA, CLIENTE, VENDEDOR, FORMAPAGTO, TABELA, DOCUMENTO, DATA, DATA_ENTREGA, "
                            "TIPO, STATUS, APROVADO, SITUACAO, FINALIZADO, DATA_CRIACAO, DATA_ATUALIZACAO, USUARIO_CRIACAO) "
                            "VALUES (:EMPRESA, :CLIENTE, :VENDEDOR, :FORMAPAGTO, :TABELA, :DOCUMENTO, :DATA, :DATA_ENTREGA, "
                            "'VENDA', 'ABERTO', 'NAO', 'NORMAL', 'NAO', :AGORA, :AGORA, :USUARIO) RETURNING CODIGO"),
                        p)
                .toInt();
    } else {
        // The inner call locks the row before its state is checked. A new order needs neither
        // step, as no other user can know it yet.
        exigirAlteravel(Bloquear(AConexao, AContexto.Empresa, codigo), codigo);
        Params p = campos;
        p.emplace_back(QStringLiteral("PEDIDO"), codigo);
        AConexao.execute(QStringLiteral("UPDATE PEDIDOS SET CLIENTE = :CLIENTE, VENDEDOR = :VENDEDOR, FORMAPAGTO = :FORMAPAGTO, "
                                        "TABELA = :TABELA, DOCUMENTO = :DOCUMENTO, DATA = :DATA, DATA_ENTREGA = :DATA_ENTREGA, "
                                        "FINALIZADO = 'NAO', DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :PEDIDO"),
                         p);
    }
    posting.commit();
    return codigo;
}

// Adds one unit of a product: an order that already has its reference gets a higher quantity on
// that line, otherwise a new line is inserted. The returned item and totals are read back after
// the recalculation, so the form can show them without reading the order again.
TPedidoVendaDados::TResultadoItem TPedidoVendaDados::AdicionarProduto(Connection& AConexao, const TContextoPedido& AContexto,
                                                                      int APedido, int AProduto)
{
    TransactionGuard posting(AConexao);
    const TSituacao s = Bloquear(AConexao, AContexto.Empresa, APedido);
    exigirAlteravel(s, APedido);
    const Produto p = produtoPorCodigo(AConexao, AContexto.Empresa, AProduto);
    if (p.codigo == 0) throw EPedidoRecusado(Motivo::ProdutoInexistente, kProdutoSemEstoque);
    exigirNCM(p);
    // Uses the price table stored on the order and read under the lock. A table changed in the
    // form but not yet saved has no effect here.
    const Money preco = precoDaLinha(AConexao, s.Tabela, p);
    const QDateTime agora = QDateTime::currentDateTime();

    TResultadoItem r;
    // Matches by reference, not by product code, and takes the lowest numbered line if there are
    // several. On an existing line the discount, NCM and CFOP are kept. Quantity 2.5 becomes 3.5,
    // an empty one becomes 1, and -3 also becomes 1 because -2 is below the minimum.
    const int existente = AConexao
                              .scalar(QStringLiteral("SELECT FIRST 1 ITEM FROM PEDIDOS_ITENS WHERE CODIGO = :PEDIDO "
                                                     "AND REFERENCIA = :REFERENCIA ORDER BY ITEM"),
                                      {{QStringLiteral("PEDIDO"), APedido}, {QStringLiteral("REFERENCIA"), p.referencia}})
                              .toInt();
    int item = existente;
    if (existente > 0) {
        // One more of it, priced again; a quantity below 1 becomes 1.
        AConexao.execute(
            QStringLiteral("UPDATE PEDIDOS_ITENS SET QTDE = IIF(COALESCE(QTDE, 0) + 1 < 1, 1, COALESCE(QTDE, 0) + 1), "
                           "DESCRICAO = :DESCRICAO, VLR_UNIT = :PRECO, DATA_ATUALIZACAO = :AGORA "
                           "WHERE CODIGO = :PEDIDO AND ITEM = :ITEM"),
            {{QStringLiteral("DESCRICAO"), p.descricao},
             {QStringLiteral("PRECO"), preco},
             {QStringLiteral("AGORA"), agora},
             {QStringLiteral("PEDIDO"), APedido},
             {QStringLiteral("ITEM"), existente}});
    } else {
        // Numbered under the order's lock: the next number after the highest stored.
        item = AConexao
                   .scalar(QStringLiteral("SELECT COALESCE(MAX(ITEM), 0) + 1 FROM PEDIDOS_ITENS WHERE CODIGO = :PEDIDO"),
                           {{QStringLiteral("PEDIDO"), APedido}})
                   .toInt();
        // A new line starts with quantity 1 and no discount. Gaps left by deleted lines are not
        // filled: with items 1, 2 and 5 the new one is 6. A CFOP of 0 is stored as NULL.
        AConexao.execute(
            QStringLiteral("INSERT INTO PEDIDOS_ITENS (EMPRESA, CODIGO, ITEM, ID_PRODUTO, REFERENCIA, DESCRICAO, NCM, "
                           "CFOP, QTDE, VLR_UNIT, DESCONTO, DATA_CRIACAO, DATA_ATUALIZACAO, USUARIO_CRIACAO) "
                           "VALUES (:EMPRESA, :PEDIDO, :ITEM, :PRODUTO, :REFERENCIA, :DESCRICAO, :NCM, :CFOP, 1, "
                           ":PRECO, 0, :AGORA, :AGORA, :USUARIO)"),
            {{QStringLiteral("EMPRESA"), AContexto.Empresa},
             {QStringLiteral("PEDIDO"), APedido},
             {QStringLiteral("ITEM"), item},
             {QStringLiteral("PRODUTO"), p.codigo},
             {QStringLiteral("REFERENCIA"), p.referencia},
             {QStringLiteral("DESCRICAO"), p.descricao},
             {QStringLiteral("NCM"), p.ncm},
             {QStringLiteral("CFOP"), valorOuNulo(cfopDaLinha(AConexao, AContexto.Empresa, s.Cliente, p))},
             {QStringLiteral("PRECO"), preco},
             {QStringLiteral("AGORA"), agora},
             {QStringLiteral("USUARIO"), AContexto.Usuario}});
        // Tells the caller whether to append a row to its grid or refresh the one it already
        // shows.
        r.Novo = true;
    }
    marcarEmDigitacao(AConexao, APedido);
    calcular(AConexao, AContexto.Empresa, APedido);
    r.Item = lerItem(AConexao, APedido, item);
    r.Totais = LerTotais(AConexao, APedido);
    posting.commit();
    return r;
}

// Writes a new quantity and discount for a line. ALido is the line as the form read it and serves
// as proof that nobody changed it since; the new values come separately in AQtde and ADesconto.
TPedidoVendaDados::TResultadoItem TPedidoVendaDados::AlterarItem(Connection& AConexao, const TContextoPedido& AContexto,
                                                                 int APedido, const TItemPedido& ALido, Money AQtde,
                                                                 Money ADesconto)
{
    // The typed values are checked before the transaction starts, so a simple typing error never
    // waits for another user's lock.
    exigirQuantidade(AQtde);
    exigirDesconto(ADesconto);
    TransactionGuard posting(AConexao);
    const TSituacao s = Bloquear(AConexao, AContexto.Empresa, APedido);
    exigirAlteravel(s, APedido);
    const TItemPedido atual = lerItem(AConexao, APedido, ALido.Item);
    // Must come after Bloquear: without the lock another user could change the line between this
    // comparison and the update.
    exigirComoLido(atual, ALido);

    Money qtde = AQtde;
    // A line that has a price keeps it, even if the product or table price changed since. Editing
    // a quantity therefore does not reprice the line.
    Money preco = atual.VlrUnit;
    QString descricao = atual.Descricao;
    if (preco <= Money()) {
        // A line without price is priced as a new one.
        const Produto p = produtoPorReferencia(AConexao, AContexto.Empresa, atual.Referencia);
        if (p.codigo == 0) throw EPedidoRecusado(Motivo::ProdutoInexistente, kProdutoSemEstoque);
        // Applies only to lines being priced here: a typed 0.5 becomes 1 on a line without price,
        // but stays 0.5 on a line that already has one.
        if (qtde < Money(1)) qtde = Money(1);
        preco = precoDaLinha(AConexao, s.Tabela, p);
        descricao = p.descricao;
    }
    AConexao.execute(QStringLiteral("UPDATE PEDIDOS_ITENS SET QTDE = :QTDE, DESCONTO = :DESCONTO, VLR_UNIT = :PRECO, "
                                    "DESCRICAO = :DESCRICAO, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                    "WHERE CODIGO = :PEDIDO AND ITEM = :ITEM"),
                     {{QStringLiteral("QTDE"), qtde},
                      {QStringLiteral("DESCONTO"), ADesconto},
                      {QStringLiteral("PRECO"), preco},
                      {QStringLiteral("DESCRICAO"), descricao},
                      {QStringLiteral("PEDIDO"), APedido},
                      {QStringLiteral("ITEM"), ALido.Item}});
    marcarEmDigitacao(AConexao, APedido);
    calcular(AConexao, AContexto.Empresa, APedido);
    TResultadoItem r;
    r.Item = lerItem(AConexao, APedido, ALido.Item);
    r.Totais = LerTotais(AConexao, APedido);
    posting.commit();
    return r;
}

// Deletes the line only if it is still as the user saw it. The remaining lines keep their numbers,
// so items 1, 2, 3 become 1, 3 and lines already read by the form can still be found.
TTotaisPedido TPedidoVendaDados::ExcluirItem(Connection& AConexao, const TContextoPedido& AContexto, int APedido,
                                             const TItemPedido& ALido)
{
    TransactionGuard posting(AConexao);
    exigirAlteravel(Bloquear(AConexao, AContexto.Empresa, APedido), APedido);
    exigirComoLido(lerItem(AConexao, APedido, ALido.Item), ALido);
    AConexao.execute(QStringLiteral("DELETE FROM PEDIDOS_ITENS WHERE CODIGO = :PEDIDO AND ITEM = :ITEM"),
                     {{QStringLiteral("PEDIDO"), APedido}, {QStringLiteral("ITEM"), ALido.Item}});
    marcarEmDigitacao(AConexao, APedido);
    calcular(AConexao, AContexto.Empresa, APedido);
    const TTotaisPedido t = LerTotais(AConexao, APedido);
    posting.commit();
    return t;
}

// Prices all lines again from the order's stored table. Discounts are kept. A product the table
// does not list gets its own price through precoDaLinha, so the result can mix both sources.
TTotaisPedido TPedidoVendaDados::RecalcularPorTabela(Connection& AConexao, const TContextoPedido& AContexto, int APedido)
{
    TransactionGuard posting(AConexao);
    const TSituacao s = Bloquear(AConexao, AContexto.Empresa, APedido);
    exigirAlteravel(s, APedido);
    // Without a table each line would silently fall back to its product's own price, so the
    // request is refused instead.
    if (s.Tabela <= 0) throw EPedidoRecusado(Motivo::ValorInvalido, QStringLiteral("Não há tabela de preço informada."));
    for (const TItemPedido& i : LerItens(AConexao, APedido)) {
        const Produto p = produtoPorReferencia(AConexao, AContexto.Empresa, i.Referencia);
        // One line whose product is gone stops the whole operation: the exception leaves before
        // the commit, so the order does not end up partly repriced.
        if (p.codigo == 0) throw EPedidoRecusado(Motivo::ProdutoInexistente, kProdutoSemEstoque);
        // Quantities below 1 are raised to 1 as when adding a product: 0.5 becomes 1, while 2.5
        // stays.
        AConexao.execute(QStringLiteral("UPDATE PEDIDOS_ITENS SET VLR_UNIT = :PRECO, DESCRICAO = :DESCRICAO, "
                                        "QTDE = IIF(COALESCE(QTDE, 0) < 1, 1, QTDE), DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                        "WHERE CODIGO = :PEDIDO AND ITEM = :ITEM"),
                         {{QStringLiteral("PRECO"), precoDaLinha(AConexao, s.Tabela, p)},
                          {QStringLiteral("DESCRICAO"), p.descricao},
                          {QStringLiteral("PEDIDO"), APedido},
                          {QStringLiteral("ITEM"), i.Item}});
    }
    marcarEmDigitacao(AConexao, APedido);
    calcular(AConexao, AContexto.Empresa, APedido);
    const TTotaisPedido t = LerTotais(AConexao, APedido);
    posting.commit();
    return t;
}

// Saves the header, checks that the order is complete, calculates it and marks it as finalised,
// which makes it importable. A refusal is thrown before the outer commit.
TTotaisPedido TPedidoVendaDados::Finalizar(Connection& AConexao, const TContextoPedido& AContexto, const TCabecalho& ACabecalho)
{
    TransactionGuard posting(AConexao);
    // Comes first because it locks and checks an existing order and supplies the code of a new
    // one. It also sets FINALIZADO to 'NAO', so the update to 'SIM' must stay after it.
    const int pedido = GravarCabecalho(AConexao, AContexto, ACabecalho);
    // Lines are counted in the database under the lock rather than taken from the form, as another
    // user may have deleted some. A header saved here for the first time has no lines yet and is
    // refused for that.
    const int itens = AConexao
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS_ITENS WHERE CODIGO = :PEDIDO"),
                                  {{QStringLiteral("PEDIDO"), pedido}})
                          .toInt();
    switch (ValidarPedido(ACabecalho, itens)) {
    case TFalhaValidacao::SemCliente: throw EPedidoRecusado(Motivo::ValorInvalido, QStringLiteral("Campo Cliente é obrigatório"));
    case TFalhaValidacao::SemFormaPagto:
        throw EPedidoRecusado(Motivo::ValorInvalido, QStringLiteral("Campo Forma de Pagamento é obrigatório"));
    case TFalhaValidacao::SemItens:
        throw EPedidoRecusado(Motivo::SemItens, QStringLiteral("É necessário adicionar pelo menos um produto ao pedido"));
    case TFalhaValidacao::Nenhuma: break;
    }
    calcular(AConexao, AContexto.Empresa, pedido);
    AConexao.execute(
        QStringLiteral("UPDATE PEDIDOS SET FINALIZADO = 'SIM', DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :P"),
        {{QStringLiteral("P"), pedido}});
    const TTotaisPedido t = LerTotais(AConexao, pedido);
    posting.commit();
    return t;
}

// Recalculates and returns the totals without marking the order as being entered. It makes no
// check of the order's state, so it works for any status.
TTotaisPedido TPedidoVendaDados::Calcular(Connection& AConexao, const TContextoPedido& AContexto, int APedido)
{
    TransactionGuard posting(AConexao);
    calcular(AConexao, AContexto.Empresa, APedido);
    const TTotaisPedido t = LerTotais(AConexao, APedido);
    posting.commit();
    return t;
}

// Keeps what follows the first asterisk, or the whole text when there is none: "3*ABC" gives "ABC"
// and "2*3*X" gives "3*X". The cut to 120 characters matches the VARCHAR(120) casts in
// PesquisaProdutos.
QString TPedidoVendaDados::TermoPesquisa(const QString& ATexto)
{
    const qsizetype estrela = ATexto.indexOf(u'*');
    return (estrela >= 0 ? ATexto.mid(estrela + 1) : ATexto).left(120).trimmed();
}

// Builds the product search and its parameters but does not run it. The kind of term decides where
// to look: digits search reference and barcodes, other text searches description and reference.
// Both match from the beginning of the field.
TPedidoVendaDados::TConsulta TPedidoVendaDados::PesquisaProdutos(const QString& ATexto, int AEmpresa, bool ASomenteComEstoque)
{
    const QString termo = TermoPesquisa(ATexto);
    // Only the characters 0 to 9 count as digits: "78910" searches barcodes, while "789-10" or
    // "789 10" is searched as text.
    bool digitos = true;
    for (QChar ch : termo)
        if (ch < u'0' || ch > u'9') digitos = false;
    // A product with several barcodes is listed once: the barcodes are searched, not joined.
    QString sql = QStringLiteral("SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.CFOP_DENTRO_ESTADO, PRO.CODIGO_BARRA, PRO.ID_NCM, "
                                 "PRO.REFERENCIA, PRO.PRC_VENDA, PRO.ESTOQUESALDO, PRO.UNIDADE, PRO.LOCAL_ESTOQUE "
                                 "FROM CAD_PRODUTOS PRO WHERE (PRO.EMPRESA = :EMP)");
    if (ASomenteComEstoque) sql += QStringLiteral(" AND (PRO.ESTOQUESALDO > 0)");
    sql += QStringLiteral(" AND (PRO.ATIVO = 'SIM')");
    if (digitos)
        sql += QStringLiteral(" AND ((PRO.REFERENCIA STARTING WITH :TERMO) OR EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB "
                              "WHERE CB.ID_PRODUTO = PRO.CODIGO AND CB.COD_BARRAS STARTING WITH :TERMO))");
    else
        sql += zorv::db::searchableComparisons(
            QStringLiteral(" AND ((UPPER(PRO.DESCRICAO) STARTING WITH UPPER(CAST(:TERMO AS VARCHAR(120)))) "
                           "OR (UPPER(PRO.REFERENCIA) STARTING WITH UPPER(CAST(:TERMO AS VARCHAR(120)))))"),
            QStringLiteral("TERMO"));
    sql += QStringLiteral(" ORDER BY PRO.DESCRICAO");
    // TERMO appears twice in either branch but is bound once by name. Both parameters are present
    // in each form of the statement, so the list is the same for all of them.
    return {sql, {{QStringLiteral("EMP"), AEmpresa}, {QStringLiteral("TERMO"), termo}}};
}

// Turns the company's setting around: when negative stock is permitted the search also shows
// products without stock. The result is meant for the last argument of PesquisaProdutos.
bool TPedidoVendaDados::SomenteComEstoque(Connection& AConexao, int AEmpresa)
{
    return !TDadosEmpresa::PermiteEstoqueNegativo(
        AConexao
            .scalar(QStringLiteral("SELECT FIRST 1 CONF_ESTOQUENEGATIVO FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                    {{QStringLiteral("E"), AEmpresa}})
            .toString());
}

// ---------------------------------------------------------------------------------------------
// The order list

TPedidoVendaDados::TConsultaLista TPedidoVendaDados::ConsultaLista(const TFiltroLista& AFiltro)
{
    TConsultaLista r;
    // Checked before the conversion so that a blank box asks for a period instead of complaining
    // about an invalid date. One blank date is enough.
    if (dataVazia(AFiltro.Inicio) || dataVazia(AFiltro.Fim)) {
        r.Falha = TFalhaFiltro::PeriodoVazio;
        r.Mensagem = QStringLiteral("Informe o período de consulta");
        return r;
    }
    const QDate inicio = dataDigitada(AFiltro.Inicio);
    const QDate fim = dataDigitada(AFiltro.Fim);
    if (!inicio.isValid() || !fim.isValid()) {
        r.Falha = TFalhaFiltro::DataPeriodo;
        // Shows the date that failed; when both are wrong, the first one is shown.
        r.Mensagem = QStringLiteral("Erro na conversão de data: '%1' não é uma data válida")
                         .arg((inicio.isValid() ? AFiltro.Fim : AFiltro.Inicio).trimmed());
        return r;
    }
    // Each piece starts with AND because the text is appended to the WHERE clause built at the
    // end. Both ends of the period are included.
    QString filtro = QStringLiteral(" AND PM.EMPRESA = :EMPRESA AND PM.DATA_PEDIDO >= :INICIO AND PM.DATA_PEDIDO <= :FIM");
    r.Parametros = {
        {QStringLiteral("EMPRESA"), AFiltro.Empresa}, {QStringLiteral("INICIO"), inicio}, {QStringLiteral("FIM"), fim}};

    const QString busca = AFiltro.Busca.trimmed();
    if (!busca.isEmpty()) {
        // Indice picks the column to search and, further down, the column to sort by. The search
        // narrows the period already set and does not replace it.
        switch (AFiltro.Indice) {
        case 0: {
            bool ok = false;
            const int numero = busca.toInt(&ok);
            // Text that is no number cannot match an order code, so a false condition gives an
            // empty list rather than an error. BUSCA is added only when the statement uses it.
            filtro += ok ? QStringLiteral(" AND PM.CODIGO = :BUSCA") : QStringLiteral(" AND 1 = 0");
            if (ok) r.Parametros.emplace_back(QStringLiteral("BUSCA"), numero);
            break;
        }
        case 1: {
            const QDate dia = dataDigitada(busca);
            if (!dia.isValid()) {
                // Unlike a wrong number, a wrong date is reported to the user. Parametros already
                // holds the period at this point, but there is no statement to use it with.
                r.Falha = TFalhaFiltro::DataBusca;
                r.Mensagem = QStringLiteral("Data inválida. Use o formato DD/MM/AAAA");
                return r;
            }
            filtro += QStringLiteral(" AND PM.DATA_PEDIDO = :BUSCA");
            r.Parametros.emplace_back(QStringLiteral("BUSCA"), dia);
            break;
        }
        case 2:
            filtro += QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("PM.CLIENTE_NOME"))
                      + QStringLiteral(" STARTING WITH :BUSCA");
            r.Parametros.emplace_back(QStringLiteral("BUSCA"), busca);
            break;
        case 3: {
            const std::optional<Money> minimo = Money::tryParse(busca);
            // The typed amount is a minimum, not an exact match: 100 lists orders of 100 and
            // above. Text that is no amount lists nothing.
            filtro += minimo ? QStringLiteral(" AND PM.VLR_TOTAL >= :BUSCA") : QStringLiteral(" AND 1 = 0");
            if (minimo) r.Parametros.emplace_back(QStringLiteral("BUSCA"), *minimo);
            break;
        }
        default: break;
        }
    }
    static const QString status[] = {pedido::Aberto, pedido::Faturado, pedido::Cancelado};
    filtro += QStringLiteral(" AND PM.STATUS = :STATUS");
    // Tabs 0, 1 and 2 stand for open, invoiced and cancelled. Other values are brought to the
    // nearest end, so -1 lists open orders and 7 cancelled ones, and the array is never read
    // outside its bounds.
    r.Parametros.emplace_back(QStringLiteral("STATUS"), status[std::clamp(AFiltro.Aba, 0, 2)]);
    static const char* const ordem[] = {"PM.CODIGO", "PM.DATA_PEDIDO", "PM.CLIENTE_NOME", "PM.VLR_TOTAL"};
    // Column names cannot be bound as parameters, so they come from the fixed array and not from
    // the user's text. An Indice of 9 sorts by total, although the search above ignores it. ORDER
    // BY must be the last piece added to filtro.
    filtro += QStringLiteral(" ORDER BY %1%2")
                  .arg(QLatin1String(ordem[std::clamp(AFiltro.Indice, 0, 3)]),
                       AFiltro.Descendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // FINALIZADO: "NAO" while the order is being entered (a row of before has none: finalised).
    r.Sql = QStringLiteral("SELECT PM.*, COALESCE((SELECT PF.FINALIZADO FROM PEDIDOS PF WHERE PF.CODIGO = PM.CODIGO), 'SIM') "
                           "AS FINALIZADO FROM VIEW_PEDIDOSVENDAS PM WHERE (PM.TIPO IN ('VENDA', 'PEDIDO'))")
            + filtro;
    return r;
}

// Cancels an order unless it is invoiced, already cancelled or carried by a sale. These outcomes
// are returned rather than thrown, so the caller can choose its message; Venda is filled only for
// the imported case.
TPedidoVendaDados::TResultadoCancelamento TPedidoVendaDados::Cancelar(Connection& AConexao, const TContextoPedido& AContexto,
                                                                      int APedido)
{
    TResultadoCancelamento r;
    TransactionGuard posting(AConexao);
    TSituacao s;
    try {
        s = Bloquear(AConexao, AContexto.Empresa, APedido);
    } catch (const EPedidoRecusado&) {
        // An order that is not found ends here without a commit, and the result goes back as it
        // was constructed.
        return r;
    }
    // Status comes before the sale, as in exigirAlteravel. Any status other than these two can be
    // cancelled, finalised or not, because only a sale blocks it.
    if (s.Status == pedido::Faturado)
        r.Resultado = TCancelamento::JaFaturado;
    else if (s.Status == pedido::Cancelado)
        r.Resultado = TCancelamento::JaCancelado;
    else if (s.VendaImportada > 0) {
        r.Resultado = TCancelamento::Importado;
        r.Venda = s.VendaImportada;
    } else {
        AConexao.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'CANCELADO', DATA_CANCELAMENTO = CURRENT_DATE, "
                                        "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), APedido}});
        r.Resultado = TCancelamento::Cancelado;
    }
    // Reached by the refused outcomes too, where nothing was written, so the transaction opened
    // for the lock ends the same way in each of them.
    posting.commit();
    return r;
}

// ---------------------------------------------------------------------------------------------
// The order report

TPedidoVendaDados::TRelatorio TPedidoVendaDados::CarregarRelatorio(Connection& AConexao, int AEmpresa, int APedido)
{
    TRelatorio r;
    {
        Query q(AConexao, QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO = :P AND EMPRESA = :E"));
        q.bind(QStringLiteral("P"), APedido).bind(QStringLiteral("E"), AEmpresa).open();
        if (!q.next()) throw EPedidoRecusado(Motivo::NaoEncontrado, QStringLiteral("Pedido %1 não encontrado.").arg(APedido));
        // Short form for text columns. It refers to q, so it must not be used outside this block.
        auto t = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
        r.Codigo = APedido;
        r.Documento = t("DOCUMENTO");
        r.DataPedido = q.value(QStringLiteral("DATA_PEDIDO")).toDate();
        r.DataEntrega = q.value(QStringLiteral("DATA_ENTREGA")).toDate();
        r.ClienteNome = t("CLIENTE_NOME");
        r.ClienteCNPJ = t("CLIENTE_CNPJ");
        r.ClienteIE = t("CLIENTE_IE");
        r.ClienteEndereco = t("CLIENTE_ENDERECO");
        r.ClienteNumero = t("CLIENTE_NUMERO");
        r.ClienteBairro = t("CLIENTE_BAIRRO");
        r.ClienteCEP = t("CLIENTE_CEP");
        r.ClienteCidade = t("CLIENTE_CIDADE");
        r.ClienteUF = t("CLIENTE_UF");
        r.ClienteFone = t("CLIENTE_FONE");
        r.ClienteCelular = t("CLIENTE_CELULAR");
        r.ClienteContato = t("CLIENTE_CONTATO");
        r.ClienteEmail = t("CLIENTE_EMAIL");
        r.TransportadoraNome = t("TRANSPORTADORA_NOME");
        r.VendedorNome = t("VENDEDOR_NOME");
        r.FormaPagtoNome = t("FORMA_PAGTO_NOME");
        r.Observacao = t("OBSERVACAO");
    }
    {
        Query q(AConexao, QStringLiteral("SELECT FIRST 1 RAZAO_SOCIAL, TELEFONE, SITE FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"));
        q.bind(QStringLiteral("E"), AEmpresa).open();
        // A company without settings leaves its name, phone and site blank and does not stop the
        // report, whereas a missing order does.
        if (q.next()) {
            r.EmpresaNome = q.value(0).toString().trimmed();
            r.EmpresaFone = q.value(1).toString().trimmed();
            r.EmpresaSite = q.value(2).toString().trimmed();
        }
    }
    r.Itens = LerItens(AConexao, APedido);
    // The gross of a line as the totals procedure stored it: its total plus its discount.
    for (const TItemPedido& i : r.Itens) {
        // A line with total 90 and discount 10 adds 100 to the gross, 10 to the discount and 90 to
        // the total. Summing the lines, instead of reading the order's stored totals, makes the
        // footer agree with the lines printed above it.
        r.Bruto += i.VlrTotal + i.VlrDesconto;
        r.Desconto += i.VlrDesconto;
        r.Quantidade += i.Qtde;
        r.Total += i.VlrTotal;
    }
    return r;
}
