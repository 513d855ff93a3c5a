/*
 * Takes a sales order into a sale: checks its state, reads it whole and links it to the sale's
 * row. Ler only checks and reads, while Importar repeats both inside a transaction and then writes
 * the link. A refusal is an EPedidoRecusado, with a Motivo for the code and a text for the user,
 * thrown before the first update. MarcarFaturado later closes the order, and the last two methods
 * serve the lists: one gives the same rule as SQL, the other names open orders left out as
 * unfinished.
 */
#include "TImportacaoPedido.h"

#include "TEntregaDados.h"
#include "TPedidoVendaDados.h"

#include "domain/TClienteRecord.h"
#include "platform/db/Query.h"

#include <QStringList>

using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using Motivo = EPedidoRecusado::Motivo;

namespace {

// Refuses an order the importers cannot take now.
void exigirImportavel(const TPedidoVendaDados::TSituacao& s, int pedido)
{
    // The order of the tests decides which reason the user reads: an invoiced order that is also
    // linked to a sale is reported as FATURADO, without the sale's number. The first two only give
    // clearer texts; the third refuses any other status but the open one.
    if (s.Status == pedido::Faturado)
        throw EPedidoRecusado(Motivo::NaoAberto, QStringLiteral("O pedido %1 já está FATURADO.").arg(pedido));
    if (s.Status == pedido::Cancelado)
        throw EPedidoRecusado(Motivo::NaoAberto, QStringLiteral("O pedido %1 está CANCELADO.").arg(pedido));
    if (s.Status != pedido::Aberto)
        throw EPedidoRecusado(Motivo::NaoAberto,
                              QStringLiteral("O pedido %1 está \"%2\": não pode ser importado.").arg(pedido).arg(s.Status));
    if (!s.Finalizado)
        throw EPedidoRecusado(Motivo::NaoFinalizado,
                              QStringLiteral("O pedido %1 ainda não foi finalizado no cadastro de pedidos.").arg(pedido));
    if (s.VendaImportada > 0)
        throw EPedidoRecusado(Motivo::Importado,
                              QStringLiteral("O pedido %1 já foi importado na venda %2.").arg(pedido).arg(s.VendaImportada));
}

TPedidoImportavel lerPedido(Connection& c, int empresa, int pedido)
{
    TPedidoImportavel p;
    // The left join keeps an order whose customer has no row in CAD_CLIENTES; BLOQUEADO is then
    // null and read as an empty text. An order of another company is reported as not found.
    Query q(c, QStringLiteral("SELECT V.CODIGO, V.EMPRESA, V.CODIGO_CLIENTE, V.CLIENTE_NOME, V.CLIENTE_CNPJ, V.CODIGO_VENDEDOR, "
                              "V.CODIGO_FORMA_PAGTO, V.CODIGO_TRANSPORTADORA, V.DOCUMENTO, V.DATA_PEDIDO, V.DATA_ENTREGA, "
                              "C.BLOQUEADO FROM VIEW_PEDIDOSVENDAS V LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.CODIGO_CLIENTE "
                              "WHERE V.CODIGO = :PEDIDO AND V.EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("PEDIDO"), pedido).bind(QStringLiteral("EMPRESA"), empresa).open();
    if (!q.next()) throw EPedidoRecusado(Motivo::NaoEncontrado, QStringLiteral("Pedido %1 não encontrado.").arg(pedido));
    p.Codigo = pedido;
    p.Empresa = q.value(QStringLiteral("EMPRESA")).toInt();
    p.Cliente = q.value(QStringLiteral("CODIGO_CLIENTE")).toInt();
    p.ClienteNome = q.value(QStringLiteral("CLIENTE_NOME")).toString().trimmed();
    p.ClienteCNPJ = q.value(QStringLiteral("CLIENTE_CNPJ")).toString().trimmed();
    p.ClienteBloqueado = TClienteRecord::CreditoBloqueado(q.value(QStringLiteral("BLOQUEADO")).toString());
    p.Vendedor = q.value(QStringLiteral("CODIGO_VENDEDOR")).toInt();
    p.FormaPagto = q.value(QStringLiteral("CODIGO_FORMA_PAGTO")).toInt();
    p.Transportadora = q.value(QStringLiteral("CODIGO_TRANSPORTADORA")).toInt();
    p.Documento = q.value(QStringLiteral("DOCUMENTO")).toString().trimmed();
    p.Data = q.value(QStringLiteral("DATA_PEDIDO")).toDate();
    p.DataEntrega = q.value(QStringLiteral("DATA_ENTREGA")).toDate();
    q.close();
    p.Totais = TPedidoVendaDados::LerTotais(c, pedido);
    p.Itens = TPedidoVendaDados::LerItens(c, pedido);
    if (p.Itens.empty()) throw EPedidoRecusado(Motivo::SemItens, QStringLiteral("Não há itens no pedido de venda."));
    return p;
}

} // namespace

TPedidoImportavel TImportacaoPedido::Ler(Connection& AConexao, int AEmpresa, int APedido)
{
    // No transaction is opened here, so the order may change before it is imported; Importar
    // checks it again for that reason.
    exigirImportavel(TPedidoVendaDados::LerSituacao(AConexao, AEmpresa, APedido), APedido);
    return lerPedido(AConexao, AEmpresa, APedido);
}

TPedidoImportavel TImportacaoPedido::Importar(Connection& AConexao, int AEmpresa, int APedido, int AVenda)
{
    // Opened before the order's state is read, so that state, the checks and all the writes belong
    // to one posting.
    TransactionGuard posting(AConexao);
    TPedidoVendaDados::TSituacao s = TPedidoVendaDados::Bloquear(AConexao, AEmpresa, APedido);

    Query venda(AConexao,
                QStringLiteral("SELECT ID_PEDIDO FROM VENDAS WHERE CODIGO = :VENDA AND COALESCE(EMPRESA, 1) = :EMPRESA"));
    venda.bind(QStringLiteral("VENDA"), AVenda).bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    if (!venda.next()) throw EPedidoRecusado(Motivo::VendaInvalida, QStringLiteral("Venda %1 não encontrada.").arg(AVenda));
    // A null ID_PEDIDO reads as 0, meaning the sale has no order yet. A sale holding order 7 is
    // refused for order 9 but accepted for 7.
    const int outro = venda.value(0).toInt();
    venda.close();
    if (outro > 0 && outro != APedido)
        throw EPedidoRecusado(Motivo::VendaInvalida,
                              QStringLiteral("A venda %1 já tem o pedido %2 importado.").arg(AVenda).arg(outro));
    // The sale that carries it already is this one: importing again is allowed.
    s.VendaImportada = TPedidoVendaDados::VendaDoPedido(AConexao, APedido, AVenda);
    // Has to follow the assignment above. If order 7 is on sale 50, importing it into 50 again
    // passes, while importing it into 51 is refused with 50 in the message.
    exigirImportavel(s, APedido);

    // Read ahead of the updates, so an order without items is refused before anything is written.
    TPedidoImportavel p = lerPedido(AConexao, AEmpresa, APedido);
    // This link is what takes the order out of CondicaoImportavel; its status stays ABERTO until
    // MarcarFaturado.
    AConexao.execute(QStringLiteral("UPDATE VENDAS SET ID_PEDIDO = :PEDIDO WHERE CODIGO = :VENDA"),
                     {{QStringLiteral("PEDIDO"), APedido}, {QStringLiteral("VENDA"), AVenda}});
    AConexao.execute(QStringLiteral("UPDATE PEDIDOS SET DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :PEDIDO"),
                     {{QStringLiteral("PEDIDO"), APedido}});
    TEntregaDados::AssociarVenda(AConexao, APedido, AVenda);
    posting.commit();
    return p;
}

bool TImportacaoPedido::MarcarFaturado(Connection& AConexao, int AEmpresa, int APedido)
{
    // A sale without an order gives 0 here, which is answered without touching the database.
    if (APedido <= 0) return false;
    // The status test sits in the UPDATE itself, so check and change are one step. A second call,
    // or a cancelled order, matches no row and returns false. Orders without a company count as
    // company 1.
    return AConexao.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'FATURADO', DATA_FATURAMENTO = CURRENT_DATE, "
                                           "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :PEDIDO "
                                           "AND COALESCE(EMPRESA, 1) = :EMPRESA AND STATUS = 'ABERTO'"),
                            {{QStringLiteral("PEDIDO"), APedido}, {QStringLiteral("EMPRESA"), AEmpresa}})
           > 0;
}

QString TImportacaoPedido::CondicaoImportavel(const QString& AAlias)
{
    // One arg call fills every %1, so alias V gives V.STATUS and V.CODIGO, the two columns the
    // aliased source must have. The alias enters the SQL as plain text and must be a fixed name. A
    // null FINALIZADO counts as finished, and a cancelled sale frees its order. The outer
    // parentheses let callers combine it with other conditions.
    return QStringLiteral("(%1.STATUS = 'ABERTO' AND EXISTS (SELECT 1 FROM PEDIDOS PF WHERE PF.CODIGO = %1.CODIGO "
                          "AND COALESCE(PF.FINALIZADO, 'SIM') = 'SIM') AND NOT EXISTS (SELECT 1 FROM VENDAS VF "
                          "WHERE VF.ID_PEDIDO = %1.CODIGO AND COALESCE(VF.STATUS, '') <> 'CANCELADO'))")
        .arg(AAlias);
}

QString TImportacaoPedido::AvisoNaoFinalizados(Connection& AConexao, int AEmpresa)
{
    // Reads one row more than the 20 shown, which tells whether there are more without a count.
    // Null FINALIZADO does not match, in step with CondicaoImportavel.
    Query q(AConexao, QStringLiteral("SELECT FIRST 21 CODIGO FROM PEDIDOS WHERE COALESCE(EMPRESA, 1) = :EMPRESA "
                                     "AND STATUS = 'ABERTO' AND FINALIZADO = 'NAO' ORDER BY CODIGO DESC"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    QStringList codigos;
    while (q.next()) codigos << q.value(0).toString();
    if (codigos.isEmpty()) return {};
    // With 25 such orders, 21 are read, the last is dropped and "..." follows the 20 highest
    // codes; with exactly 20, all are listed without dots.
    if (codigos.size() > 20) {
        codigos.removeLast();
        codigos << QStringLiteral("...");
    }
    return QStringLiteral("Pedidos em aberto que não são oferecidos para importação por ainda não terem sido finalizados "
                          "no cadastro de pedidos (F3 | Finalizar): %1.")
        .arg(codigos.join(QStringLiteral(", ")));
}
