/*
 * Reads an imported purchase and its items, links items to catalogue products and keeps each
 * item's fraction, margin and sale price in step. The item changes share one path: open a
 * transaction, lock the purchase row, refuse if its state forbids changes, read the item under
 * that lock, write, read the item back and commit. Refusals travel as ECompraRecusada exceptions,
 * so a step after a check can rely on the check having passed. The price rule is pure arithmetic
 * on TPrecosItem and touches no database; the writing methods convert a stored item with PrecosDe,
 * compute, and hand the result to gravarPrecos. The search and list methods only build SQL with
 * its parameters and leave running it to the caller.
 */
#include "TItensCompra.h"

#include "domain/TMovimentosFinanceiros.h"
#include "registers/TProdutoDados.h"

#include "platform/core/ExactDecimal.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextSearch.h"

#include <algorithm>
#include <map>

using zorv::ExactDecimal;
using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;
using Motivo = ECompraRecusada::Motivo;

namespace {

// The noreturn mark is what lets callers write a one-line check and then go on to use the row or
// value: control does not come back from here.
[[noreturn]] void recusar(Motivo m, const QString& texto)
{
    throw ECompraRecusada(m, texto);
}

// Shared by LerItens and LerItem, each of which appends its own WHERE. In this table CODIGO is the
// purchase and ID the item. The subselect brings the linked product's current register price
// beside the item's own PRC_VENDA; ItensSemPreco needs both to tell what price will remain.
const QString kItens = QStringLiteral(
    "SELECT ID, CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, CODPRODFOR, DESCRICAO, UND, CEAN, QUANTIDADE, QTDE_FRACIONADO, "
    "VLR_FRACIONADO, VL_UNITARIO, DESCONTO_VLR, ICMS_BASECALCULO, ICMS, ICMS_VALOR, IPI_BASECALCULO, IPI, IPI_VALOR, "
    "VL_TOTAL, MG_LUCRO, PRC_VENDA, IDNCM, IDCEST, IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, IDCSTIPI, IDCSTPIS, IDCSTCOFINS, "
    "CFOP, CFOP_ENTRADA, CFOP_NOTA, MOVIMENTA_ESTOQUE, "
    "(SELECT P.PRC_VENDA FROM CAD_PRODUTOS P WHERE P.CODIGO = COMPRAS_ITENS.IDPRODUTO) AS PRC_VENDA_PRODUTO FROM COMPRAS_ITENS");

// Keeps a NULL column apart from a stored zero, which matters where 0 is itself a usable code.
int inteiroOu(const Value& v, int padrao)
{
    return v.isNull() ? padrao : v.toInt();
}

// Columns are fetched by name, so their order in kItens is free, but each name used here must be
// selected there. A new item field therefore needs a change in both places.
TItemCompra itemDe(const Query& q)
{
    const auto v = [&](const char* c) -> const Value& { return q.value(QString::fromLatin1(c)); };
    const auto t = [&](const char* c) { return v(c).toString().trimmed(); };
    TItemCompra i;
    i.ID = v("ID").toInt();
    i.Compra = v("CODIGO").toInt();
    i.IDProduto = v("IDPRODUTO").toInt();
    // Only the exact "yes" mark counts as linked; a filled IDPRODUTO alone does not make the item
    // linked.
    i.Vinculado = t("ASSOCIAR_AUTO") == compra::Sim;
    i.Produto = t("PRODUTO");
    i.CodProdFor = t("CODPRODFOR");
    i.Descricao = t("DESCRICAO");
    i.Und = t("UND");
    i.CEAN = t("CEAN");
    i.Quantidade = v("QUANTIDADE").toMoney();
    i.QtdeFracionado = v("QTDE_FRACIONADO").toMoney();
    i.VlrFracionado = v("VLR_FRACIONADO").toMoney();
    i.VlUnitario = v("VL_UNITARIO").toMoney();
    i.DescontoVlr = v("DESCONTO_VLR").toMoney();
    i.IcmsBase = v("ICMS_BASECALCULO").toMoney();
    i.Icms = v("ICMS").toMoney();
    i.IcmsValor = v("ICMS_VALOR").toMoney();
    i.IpiBase = v("IPI_BASECALCULO").toMoney();
    i.Ipi = v("IPI").toMoney();
    i.IpiValor = v("IPI_VALOR").toMoney();
    i.VlTotal = v("VL_TOTAL").toMoney();
    i.MgLucro = v("MG_LUCRO").toMoney();
    i.PrcVenda = v("PRC_VENDA").toMoney();
    i.PrecoProduto = v("PRC_VENDA_PRODUTO").toMoney();
    i.IDNCM = t("IDNCM");
    i.IDCEST = t("IDCEST");
    // -1 stands for "not informed", because ProdutoDaNota passes codes from 0 upwards on to the
    // register. The CSOSN can use 0 for the same purpose, since there only values above 0 are
    // passed on.
    i.IDCSTOrigem = inteiroOu(v("IDCSTORIGEM"), -1);
    i.IDCSTICMS = inteiroOu(v("IDCSTICMS"), -1);
    i.IDCSOSNICMS = inteiroOu(v("IDCSOSNICMS"), 0);
    i.IDCSTIPI = inteiroOu(v("IDCSTIPI"), -1);
    i.IDCSTPIS = inteiroOu(v("IDCSTPIS"), 0);
    i.IDCSTCOFINS = inteiroOu(v("IDCSTCOFINS"), -1);
    i.CFOP = v("CFOP").toInt();
    i.CFOPEntrada = v("CFOP_ENTRADA").toInt();
    i.CFOPNota = v("CFOP_NOTA").toInt();
    // A purchase imported before the note's operation was kept moves stock, as it always did.
    i.MovimentaEstoque = t("MOVIMENTA_ESTOQUE") != compra::Nao;
    return i;
}

// The purchase's row locked and open to changes: refused when it is posted to stock or was
// entered by hand.
void bloquearCompra(Connection& c, int empresa, int compraCodigo)
{
    // The state is tested on the row just locked, so it cannot change before the caller's
    // transaction ends. A purchase that is both posted and manual is reported as posted, as that
    // test comes first.
    const TItensCompra::TCompraBloqueada b = TItensCompra::BloquearCompra(c, empresa, compraCodigo);
    if (b.Baixada)
        recusar(Motivo::CompraBaixada, QStringLiteral("Nota Fiscal de Nº: %1 já foi importada e baixada.").arg(b.Nota));
    if (b.Manual)
        recusar(Motivo::CompraManual, QStringLiteral("A compra %1 foi lançada manualmente: os itens não são vinculados por "
                                                     "esta tela.")
                                          .arg(compraCodigo));
}

// The purchase of an item; ItemInexistente when there is none.
int compraDoItem(Connection& c, int item)
{
    // Runs before any lock, merely to learn which purchase row must be locked; nothing else read
    // at this point is relied on.
    const Value v = c.scalar(QStringLiteral("SELECT CODIGO FROM COMPRAS_ITENS WHERE ID = :ID"), {{QStringLiteral("ID"), item}});
    if (v.isNull()) recusar(Motivo::ItemInexistente, QStringLiteral("Item %1 da compra não encontrado.").arg(item));
    return v.toInt();
}

// The item's purchase locked and open to changes; the item as it is then.
TItemCompra prepararItem(Connection& c, const TContextoCompra& contexto, int item)
{
    // The lock comes before the item is read. Read the other way round, the item could be changed
    // by another terminal between the read and the lock, and the caller would decide and calculate
    // on old values. An item deleted meanwhile is refused by LerItem.
    bloquearCompra(c, contexto.Empresa, compraDoItem(c, item));
    return TItensCompra::LerItem(c, item);
}

// Writes the four values the price rule ties together in a single statement, so a row does not
// hold a new price beside an old margin. Unit price, quantity and discount are inputs of the rule
// and stay untouched. The caller must already hold the purchase's lock.
void gravarPrecos(Connection& c, int item, const TPrecosItem& p)
{
    c.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET QTDE_FRACIONADO = :FRACAO, VLR_FRACIONADO = :VLR_FRACAO, "
                             "MG_LUCRO = :MARGEM, PRC_VENDA = :PRECO WHERE ID = :ID"),
              {{QStringLiteral("FRACAO"), p.QtdeFracionado},
               {QStringLiteral("VLR_FRACAO"), p.VlrFracionado},
               {QStringLiteral("MARGEM"), p.MgLucro},
               {QStringLiteral("PRECO"), p.PrcVenda},
               {QStringLiteral("ID"), item}});
}

// The origin (Tabela A) of a good in the hands of a shop that bought it in the country: a good
// its supplier imported itself (1, 6: direct import) is, for the shop, an imported good bought
// in the domestic market (2, 7, with or without a national equivalent alike); a national or
// domestic origin stays as it is.
int origemNaRevenda(int origem)
{
    switch (origem) {
    case 1: return 2;
    case 6: return 7;
    default: return origem;
    }
}

// The sale price of a cost and a margin, to the centavo.
Money precoDaMargem(Money custo, Money margem)
{
    // The product is kept exact and rounded once, at the end. Cost 0.7292 with margin 30 gives
    // 0.7292 x 130 = 94.796, then 0.94796 as a percentage, stored as 0.95.
    return (ExactDecimal(custo) * ExactDecimal(Money(100) + margem)).percent().rounded(2);
}

} // namespace

TItensCompra::TCompraBloqueada TItensCompra::BloquearCompra(Connection& AConexao, int AEmpresa, int ACompra)
{
    // WITH LOCK holds the row until the transaction ends, so the caller needs one open for the
    // lock to outlast this call. A NULL EMPRESA counts as company 1. The results are read by
    // position below, so the order of the columns here must match.
    Query q(AConexao, QStringLiteral("SELECT NOTAFISCAL, ATUALIZADO, ORIGEM, NFE_CANCELADA, NFE_CANCELAMENTO FROM COMPRAS "
                                     "WHERE CODIGO = :COMPRA AND COALESCE(EMPRESA, 1) = :EMPRESA WITH LOCK"));
    q.bind(QStringLiteral("COMPRA"), ACompra).bind(QStringLiteral("EMPRESA"), AEmpresa);
    zorv::db::retryOnUpdateConflict([&] { q.exec(); });
    // A purchase of another company gives no row either, and so gets the same answer as one that
    // does not exist.
    if (!q.hasRow()) recusar(Motivo::CompraInexistente, QStringLiteral("Compra %1 não encontrada.").arg(ACompra));
    TCompraBloqueada r;
    r.Nota = q.value(0).toString().trimmed();
    r.Baixada = q.value(1).toString().trimmed() == compra::Sim;
    // Upper-cased before comparing, so the case in which ORIGEM was stored does not matter here;
    // the yes/no flags are compared as stored.
    r.Manual = q.value(2).toString().trimmed().toUpper() == compra::OrigemManual;
    r.Cancelada = q.value(3).toString().trimmed() == compra::Sim;
    r.Cancelamento = q.value(4).toString().trimmed();
    return r;
}

// ---------------------------------------------------------------------------------------------
// The price rule

Money TItensCompra::CustoUnitario(const TPrecosItem& AItem)
{
    // The discount covers the whole line, so it is spread over the quantity: unit 10.00, discount
    // 5.00 and quantity 4 give 10.00 - 1.25 = 8.75. Without a positive quantity there is nothing
    // to divide by and the plain unit price stands. A discount larger than the line makes the
    // result negative, which Recalcular handles by deriving nothing from it.
    if (AItem.DescontoVlr.isZero() || AItem.Quantidade <= Money()) return AItem.VlUnitario;
    return AItem.VlUnitario - ExactDecimal::quotient(AItem.DescontoVlr, AItem.Quantidade, 4);
}

Money TItensCompra::CustoFracao(const TPrecosItem& AItem)
{
    // Guards the division and gives 0 as the sign of "no fraction", which Custo relies on. With a
    // unit cost of 8.75 and 12 sale units per purchased unit, the result is 0.7292.
    if (AItem.QtdeFracionado <= Money()) return Money();
    return ExactDecimal::quotient(CustoUnitario(AItem), AItem.QtdeFracionado, 4);
}

Money TItensCompra::Custo(const TPrecosItem& AItem)
{
    // Works the fraction's cost out again rather than reading VlrFracionado, so a stale stored
    // value cannot reach a price.
    const Money fracao = CustoFracao(AItem);
    return fracao > Money() ? fracao : CustoUnitario(AItem);
}

TPrecosItem TItensCompra::Recalcular(TPrecosItem AItem, TCampoPrecoItem ACampo, Money AValor)
{
    // Refused before any field is touched. Zero is accepted: as a fraction it removes the
    // fraction, and the cost goes back to that of the purchased unit.
    if (AValor.isNegative()) recusar(Motivo::ValorInvalido, QStringLiteral("Informe um valor que não seja negativo."));
    switch (ACampo) {
    case TCampoPrecoItem::Fracao: AItem.QtdeFracionado = AValor; break;
    case TCampoPrecoItem::Margem: AItem.MgLucro = AValor; break;
    // Rounded before the margin is derived from it, so that the margin describes the price really
    // stored and not the digits typed.
    case TCampoPrecoItem::Preco: AItem.PrcVenda = AValor.rounded(2); break;
    }
    // Must follow the switch, since a typed fraction changes the cost, and precede the exit below,
    // so that the fraction's cost is up to date even when no price can be derived.
    AItem.VlrFracionado = CustoFracao(AItem);
    const Money custo = Custo(AItem);
    // Covers zero and negative costs alike. The typed value is kept, while its counterpart, margin
    // or price, stays as it was.
    if (custo <= Money()) return AItem;
    // The field typed is the one preserved; the other is derived. Cost 0.7292 and a typed price of
    // 1.00 give 27.08 / 0.7292 = 37.1366. A price below the cost yields a negative margin,
    // although a negative margin cannot be typed.
    if (ACampo == TCampoPrecoItem::Preco)
        AItem.MgLucro = ExactDecimal::quotient((AItem.PrcVenda - custo) * 100, custo, 4);
    else
        AItem.PrcVenda = precoDaMargem(custo, AItem.MgLucro);
    return AItem;
}

// Takes two passes, because a later item can change the final price of a product seen earlier. The
// order of AItens therefore matters; LerItens supplies them by ID.
std::vector<int> TItensCompra::ItensSemPreco(const std::vector<TItemCompra>& AItens)
{
    // Per product, the price the posting leaves: that of its last item that enters stock with
    // a quantity and a cost (the one that prices it) when that item has one, else its own.
    std::map<int, Money> precoFinal;
    for (const TItemCompra& i : AItens) {
        if (!i.Vinculado || i.IDProduto <= 0) continue;
        // try_emplace sets the product's register price only on its first appearance; for later
        // items it returns the entry already there, with whatever earlier items left in it.
        Money& preco = precoFinal.try_emplace(i.IDProduto, i.PrecoProduto).first->second;
        // Each item that prices the product overwrites the previous result, and one without a
        // price goes back to the register's price, not to the earlier item's. With a register
        // price of 0, a first item at 5.00 and a second at 0, the product ends at 0.
        if (i.MovimentaEstoque && i.Quantidade > Money() && Custo(PrecosDe(i)) > Money())
            preco = i.PrcVenda > Money() ? i.PrcVenda : i.PrecoProduto;
    }
    std::vector<int> sem;
    // Judged by product, so if one product ends without a price, all its linked items are listed,
    // even one that carries a price. The same filter as in the first pass guarantees that the map
    // entry exists.
    for (const TItemCompra& i : AItens)
        if (i.Vinculado && i.IDProduto > 0 && precoFinal[i.IDProduto] <= Money()) sem.push_back(i.ID);
    return sem;
}

QString TItensCompra::AvisoSemPreco(const std::vector<TItemCompra>& AItens)
{
    const std::vector<int> sem = ItensSemPreco(AItens);
    if (sem.empty()) return {};
    QStringList linhas;
    // The number shown is the item's position in the list, counted from 1, and not its ID, so
    // AItens should be in the order the user sees. Description and code go into one arg call, so a
    // "%1" inside a description is not taken for a placeholder.
    for (std::size_t k = 0; k < AItens.size(); ++k)
        if (std::find(sem.begin(), sem.end(), AItens[k].ID) != sem.end())
            linhas << QStringLiteral("Item %1 - %2 (%3)").arg(k + 1).arg(AItens[k].Descricao, AItens[k].Produto);
    return QStringLiteral("Sem preço de venda: o PDV não vende estes produtos enquanto não tiverem um preço. Informe o "
                          "\"Lucro %\" ou o \"Pre. Venda\" do item, ou o preço no cadastro do produto.\n")
           + linhas.join(u'\n');
}

TPrecosItem TItensCompra::PrecosDe(const TItemCompra& AItem)
{
    TPrecosItem p;
    p.VlUnitario = AItem.VlUnitario;
    p.Quantidade = AItem.Quantidade;
    p.DescontoVlr = AItem.DescontoVlr;
    p.QtdeFracionado = AItem.QtdeFracionado;
    p.VlrFracionado = AItem.VlrFracionado;
    p.MgLucro = AItem.MgLucro;
    p.PrcVenda = AItem.PrcVenda;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Reading

TCompra TItensCompra::LerCompra(Connection& AConexao, int AEmpresa, int ACompra)
{
    // The LEFT JOINs keep the purchase readable when its supplier, carrier or account is blank or
    // gone. The CFOP description is a subselect limited to one row, as a join could repeat the
    // purchase if the code were registered twice. The joined names get aliases because all three
    // columns are called NOME.
    Query q(AConexao,
            QStringLiteral(
                "SELECT C.*, F.NOME AS FORNECEDOR_NOME, T.NOME AS TRANSPORTADORA_NOME, P.NOME AS PLANO_NOME, "
                "(SELECT FIRST 1 X.DESCRICAO FROM CAD_CFOP X WHERE X.CODIGO = C.CFOP AND X.OPERACAO = 'E') AS CFOP_DESCRICAO "
                "FROM COMPRAS C LEFT JOIN CAD_FORNECEDOR F ON F.CODIGO = C.FORNECEDOR "
                "LEFT JOIN CAD_TRANSPORTADORA T ON T.CODIGO = C.TRANSPORTADORA "
                "LEFT JOIN PLANO_CONTAS_DETALHES P ON P.CODIGO = C.ID_PLANO_CONTAS "
                "WHERE C.CODIGO = :COMPRA AND COALESCE(C.EMPRESA, 1) = :EMPRESA"));
    q.bind(QStringLiteral("COMPRA"), ACompra).bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    if (!q.next()) recusar(Motivo::CompraInexistente, QStringLiteral("Compra %1 não encontrada.").arg(ACompra));
    const auto v = [&](const char* c) -> const Value& { return q.value(QString::fromLatin1(c)); };
    const auto t = [&](const char* c) { return v(c).toString().trimmed(); };
    TCompra c;
    c.Codigo = v("CODIGO").toInt();
    // The same default as the COALESCE in the filter, so a purchase without a company reads as
    // belonging to company 1.
    c.Empresa = inteiroOu(v("EMPRESA"), 1);
    c.Fornecedor = v("FORNECEDOR").toInt();
    c.FornecedorNome = t("FORNECEDOR_NOME");
    c.NotaFiscal = t("NOTAFISCAL");
    c.Modelo = t("MODELO");
    c.Serie = t("SERIE");
    c.Chave = t("CHAVE_NFE");
    c.Data = v("DATA").toDateTime();
    c.DataEntrada = v("DATAENTRADA").toDate();
    c.CFOP = v("CFOP").toInt();
    c.CFOPDescricao = t("CFOP_DESCRICAO");
    c.Transportadora = v("TRANSPORTADORA").toInt();
    c.TransportadoraNome = t("TRANSPORTADORA_NOME");
    c.PlanoContas = v("ID_PLANO_CONTAS").toInt();
    c.PlanoContasNome = t("PLANO_NOME");
    c.FreteValor = v("FRETE_VALOR").toMoney();
    c.QtdeProdutos = v("QTDE_PRODUTOS").toMoney();
    c.ValorProdutos = v("VALOR_PRODUTOS").toMoney();
    c.VlrDesconto = v("VLR_DESCONTO").toMoney();
    c.TotalNF = v("TOTAL_NF").toMoney();
    c.Origem = t("ORIGEM");
    c.Atualizado = t("ATUALIZADO") == compra::Sim;
    c.Assinada = t("NFE_ASSINADA") == compra::Sim;
    c.CadeiaVerificada = t("NFE_CADEIA_ICP") == compra::Sim;
    c.Cancelada = t("NFE_CANCELADA") == compra::Sim;
    c.Cancelamento = t("NFE_CANCELAMENTO");
    c.Assinatura = t("NFE_ASSINATURA");
    // The test is reversed on purpose compared with the flags above: only an explicit "no" makes
    // the note unauthorised, so a row with nothing recorded counts as authorised.
    c.Autorizada = t("NFE_AUTORIZADA") != compra::Nao;
    c.Protocolo = t("NFE_PROTOCOLO");
    c.Autorizacao = t("NFE_AUTORIZACAO");
    c.Confianca = t("NFE_CONFIANCA");
    return c;
}

std::vector<TItemCompra> TItensCompra::LerItens(Connection& AConexao, int ACompra)
{
    // The order by ID is more than presentation: ItensSemPreco takes the last item of a product as
    // the one that prices it, and AvisoSemPreco numbers the items by position.
    Query q(AConexao, kItens + QStringLiteral(" WHERE CODIGO = :COMPRA ORDER BY ID"));
    q.bind(QStringLiteral("COMPRA"), ACompra).open();
    std::vector<TItemCompra> itens;
    while (q.next()) itens.push_back(itemDe(q));
    return itens;
}

TItemCompra TItensCompra::LerItem(Connection& AConexao, int AItem)
{
    Query q(AConexao, kItens + QStringLiteral(" WHERE ID = :ID"));
    q.bind(QStringLiteral("ID"), AItem).open();
    if (!q.next()) recusar(Motivo::ItemInexistente, QStringLiteral("Item %1 da compra não encontrado.").arg(AItem));
    return itemDe(q);
}

std::vector<TContaPagarCompra> TItensCompra::LerContasPagar(Connection& AConexao, int ACompra, const QString& AOrigem)
{
    // The note's own instalments (or freight), as the note has them; the balances its partial
    // payments left are in Contas a Pagar.
    Query q(AConexao, QStringLiteral("SELECT CODIGO, DOCUMENTO, VENCIMENTO, VALOR FROM FIN_CTAPAGAR WHERE IDCOMPRA = :COMPRA "
                                     "AND ORIGEM = :ORIGEM AND %1 ORDER BY VENCIMENTO, CODIGO")
                          .arg(TMovimentosFinanceiros::SqlParcelaPropria()));
    q.bind(QStringLiteral("COMPRA"), ACompra).bind(QStringLiteral("ORIGEM"), AOrigem).open();
    std::vector<TContaPagarCompra> contas;
    while (q.next())
        contas.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toDate(), q.value(3).toMoney()});
    return contas;
}

TItensCompra::TConsulta TItensCompra::ConsultaLista(int AEmpresa, const QDate& AInicio, const QDate& AFim)
{
    // BETWEEN includes both the first and the last day given.
    return {QStringLiteral("SELECT * FROM VIEW_COMPRAS WHERE EMPRESA = :EMPRESA AND DATA_ENTRADA BETWEEN :DATAINICIO AND "
                           ":DATAFIM ORDER BY CODIGO"),
            {{QStringLiteral("EMPRESA"), AEmpresa}, {QStringLiteral("DATAINICIO"), AInicio}, {QStringLiteral("DATAFIM"), AFim}}};
}

TItensCompra::TConsulta TItensCompra::PesquisaProdutos(int AEmpresa, int AIdx, const QString& ATexto)
{
    // The text travels as a bound parameter and is not joined into the SQL, so quotes or wildcards
    // in it have no effect on the statement.
    const QString texto = ATexto.trimmed().toUpper();
    QString filtro;
    if (!texto.isEmpty()) {
        switch (AIdx) {
        case 0: filtro = QStringLiteral(" AND P.REFERENCIA = :TEXTO"); break;
        case 1:
            // EXISTS is used rather than a join, so a product with several matching extra barcodes
            // still appears once. The parameter occurs twice under one name and is supplied once.
            filtro = QStringLiteral(
                " AND (P.CODIGO_BARRA STARTING WITH :TEXTO OR EXISTS (SELECT 1 FROM "
                "CAD_PRODUTOS_CODBARRAS CB WHERE CB.ID_PRODUTO = P.CODIGO AND CB.COD_BARRAS STARTING WITH :TEXTO))");
            break;
        // Any index other than 0 or 1 means the description, both here and in the ordering below.
        default:
            filtro = QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("P.DESCRICAO"))
                     + QStringLiteral(" CONTAINING :TEXTO");
            break;
        }
    }
    const QString ordem = AIdx == 0   ? QStringLiteral(" ORDER BY P.REFERENCIA")
                          : AIdx == 1 ? QStringLiteral(" ORDER BY P.CODIGO_BARRA")
                                      : QStringLiteral(" ORDER BY P.DESCRICAO");
    TConsulta c;
    c.Sql = QStringLiteral("SELECT FIRST 1000 P.CODIGO, P.REFERENCIA, P.CODIGO_BARRA, P.DESCRICAO, P.GRUPO, P.MG_LUCRO, "
                           "P.PRC_VENDA, P.QTD_FRACAO FROM CAD_PRODUTOS P WHERE COALESCE(P.EMPRESA, 1) = :EMPRESA "
                           "AND P.ATIVO = 'SIM'")
            + filtro + ordem;
    c.Parametros.emplace_back(QStringLiteral("EMPRESA"), AEmpresa);
    // Added only when a filter was built; with an empty search the SQL has no :TEXTO to receive
    // it.
    if (!filtro.isEmpty()) c.Parametros.emplace_back(QStringLiteral("TEXTO"), texto);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Links

TItemCompra TItensCompra::Vincular(Connection& AConexao, const TContextoCompra& AContexto, int AItem, int AProduto)
{
    TransactionGuard lancamento(AConexao);
    const TItemCompra atual = prepararItem(AConexao, AContexto, AItem);
    // Checked on the item read under the lock, so of two terminals linking the same item at once,
    // the second finds it linked and is refused.
    if (atual.Vinculado) recusar(Motivo::ItemJaVinculado, QStringLiteral("Produto já vinculado!"));
    Query p(AConexao, QStringLiteral("SELECT REFERENCIA, MG_LUCRO, PRC_VENDA, QTD_FRACAO FROM CAD_PRODUTOS "
                                     "WHERE CODIGO = :PRODUTO AND COALESCE(EMPRESA, 1) = :EMPRESA"));
    p.bind(QStringLiteral("PRODUTO"), AProduto).bind(QStringLiteral("EMPRESA"), AContexto.Empresa).open();
    if (!p.next()) recusar(Motivo::ProdutoInexistente, QStringLiteral("Produto %1 não encontrado na empresa.").arg(AProduto));
    TPrecosItem precos = PrecosDe(atual);
    // Margin and price are taken from the register as they stand; the price rule is not run, so
    // the price need not equal this purchase's cost plus the margin until someone edits one of the
    // values.
    precos.MgLucro = p.value(1).toMoney();
    precos.PrcVenda = p.value(2).toMoney();
    // A product without a fraction does not erase the item's: with 6 on the item, a product
    // fraction of 12 gives 12, and one of 0 leaves 6.
    if (p.value(3).toMoney() > Money()) precos.QtdeFracionado = p.value(3).toMoney();
    // Computed after the fraction is settled, since it divides by it.
    precos.VlrFracionado = CustoFracao(precos);
    AConexao.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET IDPRODUTO = :PRODUTO, ASSOCIAR_AUTO = 'SIM', PRODUTO = :REFERENCIA "
                                    "WHERE ID = :ID"),
                     {{QStringLiteral("PRODUTO"), AProduto},
                      {QStringLiteral("REFERENCIA"), p.value(0).toString().trimmed()},
                      {QStringLiteral("ID"), AItem}});
    // Closed only now because the UPDATE above still reads the reference from this row; the prices
    // were copied out earlier.
    p.close();
    gravarPrecos(AConexao, AItem, precos);
    // Read back before the commit, still under the lock, so the caller gets the row as the
    // database holds it and not a later change by someone else.
    const TItemCompra r = LerItem(AConexao, AItem);
    lancamento.commit();
    return r;
}

int TItensCompra::ProdutoDoFornecedor(Connection& AConexao, int AEmpresa, int AFornecedor, const QString& ACodigo)
{
    // Without a supplier or a code there is nothing to identify a product by, and an empty code
    // could match products that merely have a blank one.
    if (AFornecedor <= 0 || ACodigo.trimmed().isEmpty()) return 0;
    // When several products carry the same code, the one with the lowest CODIGO is chosen, so the
    // answer is repeatable. The code compared is the full one that ProdutoDaNota puts in
    // CODIGO_FABRICANTE, not the shortened REFERENCIA.
    const Value v =
        AConexao.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM CAD_PRODUTOS WHERE CODIGO_FABRICANTE = :CODIGO "
                                       "AND FORNECEDOR = :FORNECEDOR AND COALESCE(EMPRESA, 1) = :EMPRESA ORDER BY CODIGO"),
                        {{QStringLiteral("CODIGO"), ACodigo.trimmed()},
                         {QStringLiteral("FORNECEDOR"), AFornecedor},
                         {QStringLiteral("EMPRESA"), AEmpresa}});
    return v.isNull() ? 0 : v.toInt();
}

TItemCompra TItensCompra::VincularCadastrado(Connection& AConexao, const TContextoCompra& AContexto, int AItem,
                                             const TProdutoInfo& AProduto)
{
    // A registration that was cancelled or failed is turned away before a transaction is opened or
    // a row locked.
    if (!AProduto.Sucesso || AProduto.Id <= 0)
        recusar(Motivo::ProdutoInexistente, QStringLiteral("O produto não foi cadastrado."));
    TransactionGuard lancamento(AConexao);
    const TItemCompra atual = prepararItem(AConexao, AContexto, AItem);
    if (atual.Vinculado) recusar(Motivo::ItemJaVinculado, QStringLiteral("Este produto já está cadastrado e vinculado."));
    // The ID comes from the caller's data, so its existence in this company is confirmed in the
    // database before the item points to it.
    const Value existe =
        AConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CODIGO = :PRODUTO "
                                       "AND COALESCE(EMPRESA, 1) = :EMPRESA"),
                        {{QStringLiteral("PRODUTO"), AProduto.Id}, {QStringLiteral("EMPRESA"), AContexto.Empresa}});
    if (existe.toInt() == 0)
        recusar(Motivo::ProdutoInexistente, QStringLiteral("Produto %1 não encontrado na empresa.").arg(AProduto.Id));
    // Unlike Vincular, this leaves the item's fraction and its cost alone and takes only price and
    // margin from the register.
    AConexao.execute(
        QStringLiteral("UPDATE COMPRAS_ITENS SET IDPRODUTO = :PRODUTO, ASSOCIAR_AUTO = 'SIM', PRODUTO = :REFERENCIA, "
                       "PRC_VENDA = :PRECO, MG_LUCRO = :MARGEM WHERE ID = :ID"),
        {{QStringLiteral("PRODUTO"), AProduto.Id},
         {QStringLiteral("REFERENCIA"), AProduto.Codigo.trimmed()},
         {QStringLiteral("PRECO"), AProduto.PrecoVenda},
         {QStringLiteral("MARGEM"), AProduto.MargemLucro},
         {QStringLiteral("ID"), AItem}});
    const TItemCompra r = LerItem(AConexao, AItem);
    lancamento.commit();
    return r;
}

TItemCompra TItensCompra::Desvincular(Connection& AConexao, const TContextoCompra& AContexto, int AItem)
{
    TransactionGuard lancamento(AConexao);
    // Called for its lock and its refusals; the item it returns is not needed. There is no check
    // that the item is linked, so unlinking twice gives the same result. Prices, margin and
    // fraction stay as the link left them.
    prepararItem(AConexao, AContexto, AItem);
    AConexao.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET IDPRODUTO = NULL, ASSOCIAR_AUTO = 'NAO' WHERE ID = :ID"),
                     {{QStringLiteral("ID"), AItem}});
    const TItemCompra r = LerItem(AConexao, AItem);
    lancamento.commit();
    return r;
}

int TItensCompra::DesvincularTodos(Connection& AConexao, const TContextoCompra& AContexto, int ACompra)
{
    TransactionGuard lancamento(AConexao);
    bloquearCompra(AConexao, AContexto.Empresa, ACompra);
    // The condition picks rows with either sign of a link, so a half-marked row is cleared too,
    // and the number of rows changed counts only items that had something to undo.
    const qint64 n =
        AConexao.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET IDPRODUTO = NULL, ASSOCIAR_AUTO = 'NAO' "
                                        "WHERE CODIGO = :COMPRA AND (IDPRODUTO IS NOT NULL OR ASSOCIAR_AUTO = 'SIM')"),
                         {{QStringLiteral("COMPRA"), ACompra}});
    lancamento.commit();
    return int(n);
}

std::vector<std::pair<QString, Value>> TItensCompra::ProdutoDaNota(const TItemCompra& AItem, const TCompra& ACompra, int AEmpresa,
                                                                   int ARegime)
{
    // The supplier's code; the item's PRODUTO holds it while the item is not linked.
    const QString codigo = !AItem.CodProdFor.isEmpty() ? AItem.CodProdFor : AItem.Produto;
    // Used for both the purchase price and the cost price below. It is the cost per sale unit when
    // the item has a fraction, matching the unit in which PRC_VENDA is expressed.
    const Money custo = Custo(PrecosDe(AItem));
    // Turns the -1 that itemDe uses for a missing code back into NULL, while a code of 0 goes
    // through as a value.
    const auto cst = [](int v) { return v >= 0 ? Value(v) : Value(); };
    // The PIS and COFINS of the shop's resale, by its regime and what the supplier's sale left
    // it (none for a regime not known).
    const auto revenda = [ARegime](int aCstFornecedor) {
        const std::optional<int> c = TProdutoDados::CstPisCofinsRevenda(ARegime, aCstFornecedor);
        return c ? Value(*c) : Value();
    };
    const Value cstPis = revenda(AItem.IDCSTPIS), cstCofins = revenda(AItem.IDCSTCOFINS);
    // Missing texts and codes become NULL instead of "" or 0, with one exception: an unknown
    // origin is sent as 0. CFOP_FORA_ESTADO follows from the item's CFOP: 5405 gives 6403, and
    // anything else gives 6102.
    std::vector<std::pair<QString, Value>> r = {
        {QStringLiteral("EMPRESA"), AEmpresa},
        // The register's reference holds 20 characters: a longer supplier's code is cut, and the
        // user may change it before confirming.
        {QStringLiteral("REFERENCIA"), codigo.left(20)},
        {QStringLiteral("DESCRICAO"), AItem.Descricao},
        {QStringLiteral("UNIDADE"), AItem.Und},
        {QStringLiteral("BALANCA"), compra::Nao},
        {QStringLiteral("ATIVO"), compra::Sim},
        {QStringLiteral("CODIGO_FABRICANTE"), codigo},
        // The NCM as text: chapters 01 to 09 keep their leading zero.
        {QStringLiteral("ID_NCM"), AItem.IDNCM.isEmpty() ? Value() : Value(AItem.IDNCM)},
        {QStringLiteral("ID_CEST"), AItem.IDCEST.isEmpty() ? Value() : Value(AItem.IDCEST)},
        {QStringLiteral("ID_CST_ORIGEM"), AItem.IDCSTOrigem >= 0 ? origemNaRevenda(AItem.IDCSTOrigem) : 0},
        {QStringLiteral("ID_CST_ICMS"), cst(AItem.IDCSTICMS)},
        {QStringLiteral("ID_CSOSN_ICMS"), AItem.IDCSOSNICMS > 0 ? Value(AItem.IDCSOSNICMS) : Value()},
        {QStringLiteral("FORNECEDOR"), ACompra.Fornecedor > 0 ? Value(ACompra.Fornecedor) : Value()},
        {QStringLiteral("ID_CST_IPI"), cst(AItem.IDCSTIPI)},
        {QStringLiteral("ID_CST_PIS"), cstPis},
        {QStringLiteral("ID_CST_COFINS"), cstCofins},
        {QStringLiteral("PRC_COMPRAS"), custo},
        {QStringLiteral("CFOP_DENTRO_ESTADO"), AItem.CFOP},
        {QStringLiteral("MG_CUSTO"), Money()},
        {QStringLiteral("PRC_CUSTO"), custo},
        {QStringLiteral("MG_LUCRO"), AItem.MgLucro},
        {QStringLiteral("PRC_VENDA"), AItem.PrcVenda},
        {QStringLiteral("CODIGO_BARRA"), AItem.CEAN.isEmpty() ? Value() : Value(AItem.CEAN)},
        {QStringLiteral("CFOP_FORA_ESTADO"), AItem.CFOP == 5405 ? 6403 : 6102},
    };
    // The column is left out altogether when there is no fraction, so the register's query is not
    // given a zero for it.
    if (AItem.QtdeFracionado > Money()) r.emplace_back(QStringLiteral("QTD_FRACAO"), AItem.QtdeFracionado);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Prices

TItemCompra TItensCompra::AlterarPreco(Connection& AConexao, const TContextoCompra& AContexto, int AItem, TCampoPrecoItem ACampo,
                                       Money AValor)
{
    TransactionGuard lancamento(AConexao);
    const TItemCompra atual = prepararItem(AConexao, AContexto, AItem);
    // Recalcular runs before gravarPrecos is entered, so a refused negative value stops the change
    // before any UPDATE. It starts from the values read under the lock, so two terminals editing
    // the same item build on each other's result.
    gravarPrecos(AConexao, AItem, Recalcular(PrecosDe(atual), ACampo, AValor));
    const TItemCompra r = LerItem(AConexao, AItem);
    lancamento.commit();
    return r;
}
