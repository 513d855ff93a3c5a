#include "TBaixaCompra.h"

#include "TItensCompra.h"
#include "domain/TConversaoCFOP.h"

#include "domain/TEstoqueController.h"
#include "platform/core/ExactDecimal.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <algorithm>
#include <map>
#include <vector>

using zorv::ExactDecimal;
using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using Motivo = ECompraRecusada::Motivo;

namespace {

[[noreturn]] void recusar(Motivo m, const QString& texto)
{
    throw ECompraRecusada(m, texto);
}

using CompraBloqueada = TItensCompra::TCompraBloqueada;

QString jaBaixada(const QString& nota)
{
    return QStringLiteral("Nota Fiscal de Nº: ") + nota + QStringLiteral(" já foi importada e baixada.");
}

// The goods of a note its issuer cancelled do not enter stock.
void recusarCancelada(const TItensCompra::TCompraBloqueada& c)
{
    if (!c.Cancelada) return;
    recusar(Motivo::NotaCancelada, QStringLiteral("A NF-e de Nº: %1 foi cancelada pelo emitente: %2.\rNão é possível lançar esta "
                                                  "compra no estoque.")
                                       .arg(c.Nota, c.Cancelamento));
}

// The first item not linked to a product refuses the action; an item whose goods enter no
// stock needs no product.
void exigirVinculos(Connection& c, int compraCodigo)
{
    Query q(c, QStringLiteral("SELECT FIRST 1 PRODUTO, DESCRICAO FROM COMPRAS_ITENS WHERE CODIGO = :COMPRA "
                              "AND (ASSOCIAR_AUTO IS DISTINCT FROM 'SIM' OR IDPRODUTO IS NULL) "
                              "AND MOVIMENTA_ESTOQUE IS DISTINCT FROM 'NAO' ORDER BY ID"));
    q.bind(QStringLiteral("COMPRA"), compraCodigo).exec();
    if (q.hasRow())
        recusar(Motivo::ItemNaoVinculado, QStringLiteral("Este Produto não esta Vinculado ao seu cadastro!\rCodigo: ")
                                              + q.value(0).toString().trimmed() + QStringLiteral("\rProduto: ")
                                              + q.value(1).toString().trimmed());
}

QString nomeItem(int n, const QString& descricao)
{
    return QStringLiteral("Item %1 - Produto: %2").arg(n).arg(descricao);
}

// A quantity or fraction below zero, or a quantity in sale units the stock cannot hold,
// refuses the action naming the item (nothing is posted).
void conferirQuantidades(Connection& c, int compraCodigo)
{
    Query q(c,
            QStringLiteral("SELECT ID, DESCRICAO, QUANTIDADE, QTDE_FRACIONADO FROM COMPRAS_ITENS WHERE CODIGO = :COMPRA "
                           "AND (COALESCE(QUANTIDADE, 0) < 0 OR COALESCE(QTDE_FRACIONADO, 0) < 0 OR "
                           "(COALESCE(QTDE_FRACIONADO, 0) > 1 AND COALESCE(QUANTIDADE, 0) > 922337203685477 / QTDE_FRACIONADO)) "
                           "ORDER BY ID"));
    q.bind(QStringLiteral("COMPRA"), compraCodigo).open();
    if (!q.next()) return;
    const int id = q.value(0).toInt();
    const int n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE CODIGO = :COMPRA AND ID <= :ID"),
                           {{QStringLiteral("COMPRA"), compraCodigo}, {QStringLiteral("ID"), id}})
                      .toInt();
    const Money quantidade = q.value(2).toMoney();
    const Money fracao = q.value(3).toMoney();
    const QString motivo = quantidade.isNegative() ? QStringLiteral("Quantidade negativa (%1).").arg(quantidade.format(4, false))
                           : fracao.isNegative()
                               ? QStringLiteral("Fração negativa (%1).").arg(fracao.format(4, false))
                               : QStringLiteral("Quantidade em unidades de venda (%1 x %2) acima do que o estoque guarda.")
                                     .arg(quantidade.format(4, false), fracao.format(4, false));
    recusar(Motivo::ValorInvalido, nomeItem(n, q.value(1).toString().trimmed()) + QStringLiteral("\r\n") + motivo
                                       + QStringLiteral("\r\nNenhum item da compra foi lançado no estoque."));
}

// QTD_SALDO of every item: the purchased quantity in sale units.
void calcularSaldoItens(Connection& c, int compraCodigo)
{
    conferirQuantidades(c, compraCodigo);
    c.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET QTD_SALDO = IIF(COALESCE(QTDE_FRACIONADO, 0) > 0, "
                             "CAST(COALESCE(QUANTIDADE, 0) * QTDE_FRACIONADO AS NUMERIC(18, 4)), COALESCE(QUANTIDADE, 0)) "
                             "WHERE CODIGO = :COMPRA"),
              {{QStringLiteral("COMPRA"), compraCodigo}});
}

// The prices a product carries: PRC_COMPRAS, MG_CUSTO, PRC_CUSTO, MG_LUCRO, PRC_VENDA.
struct PrecosProduto {
    Money Compras, MgCusto, Custo, MgLucro, Venda;
    bool operator==(const PrecosProduto&) const = default;
};

struct ItemEstoque {
    int ID = 0;
    int Ordem = 0; // the item's position in the note
    int Produto = 0;
    QString Descricao;
    QString Referencia;
    bool Movimenta = true;
    int CFOPNota = 0;
    Money Quantidade; // QTD_SALDO: in sale units
    TPrecosItem Precos; // the item's values the price rule reads
    Money VlTotal;
    QString Lote;
    QDate Validade;
    bool PrecoBaixado = false;
    PrecosProduto Anteriores; // kept by the posting
    PrecosProduto Atuais; // the product's now
};

// The product's prices a posted item wrote: its cost per sale unit as the purchase price and
// the cost (no cost mark-up), its sale price (an item without a price keeps the product's),
// and the margin of that price over that cost, so that the three always agree.
PrecosProduto precosDaCompra(const ItemEstoque& i, const PrecosProduto& anteriores)
{
    PrecosProduto p;
    const Money custo = TItensCompra::Custo(i.Precos);
    p.Compras = custo;
    p.MgCusto = Money();
    p.Custo = custo;
    p.Venda = i.Precos.PrcVenda > Money() ? i.Precos.PrcVenda : anteriores.Venda;
    p.MgLucro = p.Venda > Money() ? ExactDecimal::quotient((p.Venda - custo) * 100, custo, 4) : anteriores.MgLucro;
    return p;
}

std::vector<ItemEstoque> lerItens(Connection& c, int compraCodigo)
{
    Query q(c, QStringLiteral("SELECT CI.ID, CI.IDPRODUTO, CI.DESCRICAO, P.REFERENCIA, CI.MOVIMENTA_ESTOQUE, CI.CFOP_NOTA, "
                              "CI.QTD_SALDO, CI.QUANTIDADE, CI.VL_UNITARIO, CI.DESCONTO_VLR, CI.QTDE_FRACIONADO, CI.MG_LUCRO, "
                              "CI.PRC_VENDA, CI.VL_TOTAL, CI.LOTE, CI.VALIDADE, CI.PRECO_BAIXADO, CI.PRC_COMPRAS_ANTERIOR, "
                              "CI.MG_CUSTO_ANTERIOR, CI.PRC_CUSTO_ANTERIOR, CI.MG_LUCRO_ANTERIOR, CI.PRC_VENDA_ANTERIOR, "
                              "P.PRC_COMPRAS, P.MG_CUSTO, P.PRC_CUSTO, P.MG_LUCRO, P.PRC_VENDA, P.DESCRICAO "
                              "FROM COMPRAS_ITENS CI LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = CI.IDPRODUTO "
                              "WHERE CI.CODIGO = :ID_ENTRADA ORDER BY CI.ID"));
    q.bind(QStringLiteral("ID_ENTRADA"), compraCodigo).open();
    std::vector<ItemEstoque> r;
    while (q.next()) {
        const auto m = [&](int k) { return q.value(k).toMoney(); };
        ItemEstoque i;
        i.ID = q.value(0).toInt();
        i.Ordem = int(r.size()) + 1;
        i.Produto = q.value(1).toInt();
        i.Descricao = !q.value(27).isNull() ? q.value(27).toString().trimmed() : q.value(2).toString().trimmed();
        i.Referencia = q.value(3).toString().trimmed();
        i.Movimenta = q.value(4).toString().trimmed() != compra::Nao;
        i.CFOPNota = q.value(5).toInt();
        i.Quantidade = m(6);
        i.Precos.Quantidade = m(7);
        i.Precos.VlUnitario = m(8);
        i.Precos.DescontoVlr = m(9);
        i.Precos.QtdeFracionado = m(10);
        i.Precos.MgLucro = m(11);
        i.Precos.PrcVenda = m(12);
        i.VlTotal = m(13);
        i.Lote = q.value(14).toString().trimmed();
        if (!q.value(15).isNull()) i.Validade = q.value(15).toDate();
        i.PrecoBaixado = q.value(16).toString().trimmed() == compra::Sim;
        i.Anteriores = {m(17), m(18), m(19), m(20), m(21)};
        i.Atuais = {m(22), m(23), m(24), m(25), m(26)};
        r.push_back(i);
    }
    return r;
}

// The cost of one sale unit the stock movement carries: the purchase price over the fraction.
Money valorUnitario(const ItemEstoque& i)
{
    const Money fracao = i.Precos.QtdeFracionado;
    if (fracao <= Money()) return i.Precos.VlUnitario;
    return ExactDecimal::quotient(i.Precos.VlUnitario, fracao, 4);
}

// The stock movements of the purchase's items that bring goods in, in the caller's
// transaction; every other item is told in ANaoMovidos with the reason.
int movimentar(Connection& c, const TContextoCompra& ctx, int compraCodigo, const std::vector<ItemEstoque>& itens,
               const QString& tipo, const QString& motivo, const TBaixaCompra::TProgresso& progresso, QStringList& naoMovidos)
{
    const QString tipoMaiusculo = tipo.toUpper();
    const bool estorno = tipoMaiusculo == u"ESTORNO";
    const QString documento = TBaixaCompra::Documento(tipo, compraCodigo);
    std::vector<const ItemEstoque*> aMover;
    for (const ItemEstoque& i : itens) {
        if (!i.Movimenta) {
            // Not by its operation: the item of a complementary note (a value or a tax).
            const TConversaoCFOP conversao = TTabelaCFOP::Converter(i.CFOPNota);
            naoMovidos << nomeItem(i.Ordem, i.Descricao) + QStringLiteral(": ")
                              + (conversao.MovimentaEstoque ? QStringLiteral("Nota complementar: não movimenta o estoque")
                                                            : conversao.Natureza)
                              + (i.CFOPNota > 0 ? QStringLiteral(" (CFOP %1)").arg(i.CFOPNota) : QString());
            continue;
        }
        if (i.Quantidade.isNegative())
            recusar(Motivo::ValorInvalido,
                    nomeItem(i.Ordem, i.Descricao)
                        + QStringLiteral("\r\nQuantidade negativa (%1).").arg(i.Quantidade.format(4, false))
                        + QStringLiteral("\r\nNenhum item da compra foi lançado no estoque."));
        if (i.Quantidade.isZero()) {
            naoMovidos << nomeItem(i.Ordem, i.Descricao) + QStringLiteral(": quantidade zero, nada a lançar no estoque");
            continue;
        }
        if (i.Referencia.isEmpty() && i.Produto > 0) {
            // Linked to a product the register no longer has.
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), i.Produto}})
                    .toInt()
                == 0)
                recusar(Motivo::ProdutoInexistente,
                        nomeItem(i.Ordem, i.Descricao) + QStringLiteral("\r\nProduto %1 não encontrado.").arg(i.Produto));
        }
        aMover.push_back(&i);
    }
    // In the order of the products' descriptions.
    std::stable_sort(aMover.begin(), aMover.end(),
                     [](const ItemEstoque* a, const ItemEstoque* b) { return a->Descricao < b->Descricao; });
    TEstoqueController estoque(c, ctx.Empresa);
    const int total = int(aMover.size());
    int feitos = 0;
    for (const ItemEstoque* i : aMover) {
        TMovimentacaoEstoque m;
        m.ProdutoID = i->Produto;
        m.Quantidade = i->Quantidade;
        m.TipoMovimento = estorno ? TTipoMovimento::tmSaida : TTipoMovimento::tmEntrada;
        m.SubtipoMovimento = estorno ? TSubtipoMovimento::stDevolucao : TSubtipoMovimento::stCompra;
        m.ValorUnitario = valorUnitario(*i);
        // The movement is worth what the note's item is: the unit value is its rounded share.
        m.ValorTotal = i->VlTotal > Money() ? i->VlTotal : i->Quantidade * m.ValorUnitario;
        m.Documento = documento;
        m.NumeroDocumento = QString::number(compraCodigo);
        if (tipoMaiusculo == u"FECHAMENTO")
            m.Observacao = QStringLiteral("Entrada NFe - %1 - Produto: %2 (%3) - Qtd: %4 - Valor: %5 - Usuario: %6")
                               .arg(motivo, i->Descricao, i->Referencia, i->Quantidade.format(4, false),
                                    i->Precos.VlUnitario.format(4, false), ctx.Usuario);
        else if (estorno)
            m.Observacao = QStringLiteral("Estorno Entrada NFe - %1 - Produto: %2 (%3) - Qtd: %4 - Usuario: %5")
                               .arg(motivo, i->Descricao, i->Referencia, i->Quantidade.format(4, false), ctx.Usuario);
        m.UsuarioID = ctx.UsuarioID;
        m.Lote = i->Lote;
        m.DataValidade = i->Validade;
        m.OrigemMovimento = TOrigemMovimento::omCompra;
        m.ReferenciaID = compraCodigo;
        estoque.MovimentarEstoque(m);
        ++feitos;
        if (progresso) progresso(feitos, total);
    }
    return feitos;
}

// The products' cost, price and margin from the posted items (the last item of a product
// that enters stock gives them), each product's previous values kept with that item.
int gravarPrecos(Connection& c, const std::vector<ItemEstoque>& itens)
{
    std::map<int, const ItemEstoque*> porProduto;
    for (const ItemEstoque& i : itens)
        if (i.Movimenta && i.Produto > 0 && i.Quantidade > Money() && TItensCompra::Custo(i.Precos) > Money())
            porProduto[i.Produto] = &i;
    if (porProduto.empty()) return 0;
    // The values before, copied from the products into the items that price them, before any
    // product changes (item keys are the database's integers; a few statements for the lot).
    QStringList ids;
    for (const auto& par : porProduto) ids << QString::number(par.second->ID);
    for (qsizetype k = 0; k < ids.size(); k += 500)
        c.execute(
            QStringLiteral("UPDATE COMPRAS_ITENS CI SET PRECO_BAIXADO = 'SIM', "
                           "PRC_COMPRAS_ANTERIOR = (SELECT P.PRC_COMPRAS FROM CAD_PRODUTOS P WHERE P.CODIGO = CI.IDPRODUTO), "
                           "MG_CUSTO_ANTERIOR = (SELECT P.MG_CUSTO FROM CAD_PRODUTOS P WHERE P.CODIGO = CI.IDPRODUTO), "
                           "PRC_CUSTO_ANTERIOR = (SELECT P.PRC_CUSTO FROM CAD_PRODUTOS P WHERE P.CODIGO = CI.IDPRODUTO), "
                           "MG_LUCRO_ANTERIOR = (SELECT P.MG_LUCRO FROM CAD_PRODUTOS P WHERE P.CODIGO = CI.IDPRODUTO), "
                           "PRC_VENDA_ANTERIOR = (SELECT P.PRC_VENDA FROM CAD_PRODUTOS P WHERE P.CODIGO = CI.IDPRODUTO) "
                           "WHERE CI.ID IN (%1)")
                .arg(ids.mid(k, 500).join(u',')));
    Query produto(c, QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_COMPRAS = :COMPRAS, MG_CUSTO = :MG_CUSTO, PRC_CUSTO = :CUSTO, "
                                    "MG_LUCRO = :MG_LUCRO, PRC_VENDA = :VENDA WHERE CODIGO = :PRODUTO"));
    int alterados = 0;
    for (const auto& [codigo, i] : porProduto) {
        const PrecosProduto novos = precosDaCompra(*i, i->Atuais);
        if (novos == i->Atuais) continue;
        produto.bind(QStringLiteral("COMPRAS"), novos.Compras)
            .bind(QStringLiteral("MG_CUSTO"), novos.MgCusto)
            .bind(QStringLiteral("CUSTO"), novos.Custo)
            .bind(QStringLiteral("MG_LUCRO"), novos.MgLucro)
            .bind(QStringLiteral("VENDA"), novos.Venda)
            .bind(QStringLiteral("PRODUTO"), codigo)
            .exec();
        ++alterados;
    }
    return alterados;
}

// The reversal: each product gets back the values the posting found, unless it was changed
// since (then its current values stay and the product is named in AMantidos).
void restaurarPrecos(Connection& c, const std::vector<ItemEstoque>& itens, QStringList& mantidos)
{
    Query produto(c, QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_COMPRAS = :COMPRAS, MG_CUSTO = :MG_CUSTO, PRC_CUSTO = :CUSTO, "
                                    "MG_LUCRO = :MG_LUCRO, PRC_VENDA = :VENDA WHERE CODIGO = :PRODUTO"));
    Query item(c, QStringLiteral("UPDATE COMPRAS_ITENS SET PRECO_BAIXADO = 'NAO' WHERE ID = :ID"));
    for (auto it = itens.rbegin(); it != itens.rend(); ++it) {
        const ItemEstoque& i = *it;
        if (!i.PrecoBaixado) continue;
        if (i.Produto > 0 && !i.Referencia.isEmpty()) {
            if (i.Atuais == precosDaCompra(i, i.Anteriores)) {
                const PrecosProduto& p = i.Anteriores;
                produto.bind(QStringLiteral("COMPRAS"), p.Compras)
                    .bind(QStringLiteral("MG_CUSTO"), p.MgCusto)
                    .bind(QStringLiteral("CUSTO"), p.Custo)
                    .bind(QStringLiteral("MG_LUCRO"), p.MgLucro)
                    .bind(QStringLiteral("VENDA"), p.Venda)
                    .bind(QStringLiteral("PRODUTO"), i.Produto)
                    .exec();
            } else {
                mantidos << QStringLiteral("%1 - %2").arg(i.Referencia, i.Descricao);
            }
        }
        item.bind(QStringLiteral("ID"), i.ID).exec();
    }
}

void marcar(Connection& c, int compraCodigo, const QString& acao)
{
    Query sp(c, QStringLiteral("EXECUTE PROCEDURE SPCOMPRA_ESTOQUE(:NCOMPRA, :ACAO)"));
    sp.bind(QStringLiteral("NCOMPRA"), compraCodigo).bind(QStringLiteral("ACAO"), acao).exec();
}

// A refusal passes as it is; anything else is the stock posting's failure, nothing written.
template <typename F>
auto comoLancamento(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const ECompraRecusada&) {
        throw;
    } catch (const std::exception& e) {
        recusar(Motivo::Falha, QStringLiteral("Erro ao atualizar estoque de entrada: ") + zorv::messageOf(e));
    }
}

} // namespace

QString TBaixaCompra::Documento(const QString& ATipo, int ACompra)
{
    const QString tipo = ATipo.toUpper();
    if (tipo == u"FECHAMENTO") return QStringLiteral("ENTRADA-FECHA-%1").arg(ACompra);
    if (tipo == u"ESTORNO") return QStringLiteral("ENTRADA-ESTORNO-%1").arg(ACompra);
    return QStringLiteral("ENTRADA-%1-%2").arg(ATipo).arg(ACompra);
}

bool TBaixaCompra::NotaJaBaixada(Connection& AConexao, int AEmpresa, int AFornecedor, const QString& ANota, const QString& ASerie)
{
    return AConexao
               .scalar(QStringLiteral("SELECT COUNT(NOTAFISCAL) AS QTDE FROM COMPRAS WHERE FORNECEDOR = :FORNEC AND "
                                      "ATUALIZADO = 'SIM' AND NOTAFISCAL = :NOTA AND SERIE = :SERIE AND "
                                      "COALESCE(EMPRESA, 1) = :EMPRESA"),
                       {{QStringLiteral("FORNEC"), AFornecedor},
                        {QStringLiteral("NOTA"), ANota},
                        {QStringLiteral("SERIE"), ASerie},
                        {QStringLiteral("EMPRESA"), AEmpresa}})
               .toInt()
           > 0;
}

void TBaixaCompra::Gravar(Connection& AConexao, const TContextoCompra& AContexto, int ACompra)
{
    TransactionGuard lancamento(AConexao);
    const CompraBloqueada c = TItensCompra::BloquearCompra(AConexao, AContexto.Empresa, ACompra);
    if (c.Baixada) recusar(Motivo::CompraBaixada, jaBaixada(c.Nota));
    recusarCancelada(c);
    exigirVinculos(AConexao, ACompra);
    if (c.Manual)
        AConexao.execute(QStringLiteral("UPDATE COMPRAS SET TOTAL_NF = (SELECT COALESCE(SUM(VL_TOTAL), 0) FROM COMPRAS_ITENS "
                                        "WHERE CODIGO = :COMPRA) WHERE CODIGO = :COMPRA"),
                         {{QStringLiteral("COMPRA"), ACompra}});
    calcularSaldoItens(AConexao, ACompra);
    lancamento.commit();
}

TBaixaCompra::TResultadoBaixa TBaixaCompra::ConfirmarCompra(Connection& AConexao, const TContextoCompra& AContexto, int ACompra,
                                                            const TProgresso& AProgresso)
{
    return comoLancamento([&] {
        TransactionGuard lancamento(AConexao);
        const CompraBloqueada c = TItensCompra::BloquearCompra(AConexao, AContexto.Empresa, ACompra);
        if (c.Baixada) recusar(Motivo::CompraBaixada, jaBaixada(c.Nota));
        recusarCancelada(c);
        exigirVinculos(AConexao, ACompra);
        // The quantities as the items are now, whatever "Gravar" computed before.
        calcularSaldoItens(AConexao, ACompra);
        const std::vector<ItemEstoque> itens = lerItens(AConexao, ACompra);
        bool algumEntra = false, algumSemEstoque = false;
        for (const ItemEstoque& i : itens) {
            algumEntra = algumEntra || (i.Movimenta && i.Quantidade > Money());
            algumSemEstoque = algumSemEstoque || !i.Movimenta;
        }
        // Nothing to stock and no item whose operation explains it.
        if (!algumEntra && !algumSemEstoque) recusar(Motivo::SemItens, QStringLiteral("Nenhum item encontrado na entrada!"));
        TResultadoBaixa r;
        r.Documento = Documento(QStringLiteral("FECHAMENTO"), ACompra);
        r.Itens = movimentar(AConexao, AContexto, ACompra, itens, QStringLiteral("FECHAMENTO"),
                             QStringLiteral("Entrada de mercadoria"), AProgresso, r.NaoMovimentados);
        r.PrecosAlterados = gravarPrecos(AConexao, itens);
        marcar(AConexao, ACompra, QStringLiteral("BAIXAR"));
        lancamento.commit();
        return r;
    });
}

TBaixaCompra::TResultadoBaixa TBaixaCompra::Estornar(Connection& AConexao, const TContextoCompra& AContexto, int ACompra,
                                                     const TProgresso& AProgresso)
{
    return comoLancamento([&] {
        TransactionGuard lancamento(AConexao);
        const CompraBloqueada c = TItensCompra::BloquearCompra(AConexao, AContexto.Empresa, ACompra);
        if (!c.Baixada)
            recusar(Motivo::CompraNaoBaixada, QStringLiteral("Nota Fiscal ") + c.Nota + QStringLiteral(" não foi baixada.")
                                                  + QStringLiteral("\r\n") + QStringLiteral("Não é possivel fazer estorno."));
        const std::vector<ItemEstoque> itens = lerItens(AConexao, ACompra);
        if (itens.empty()) recusar(Motivo::SemItens, QStringLiteral("Nenhum item encontrado na entrada!"));
        TResultadoBaixa r;
        r.Documento = Documento(QStringLiteral("ESTORNO"), ACompra);
        r.Itens = movimentar(AConexao, AContexto, ACompra, itens, QStringLiteral("ESTORNO"),
                             QStringLiteral("Estorno entrada de mercadoria"), AProgresso, r.NaoMovimentados);
        restaurarPrecos(AConexao, itens, r.PrecosMantidos);
        marcar(AConexao, ACompra, QStringLiteral("ESTORNAR"));
        lancamento.commit();
        return r;
    });
}

void TBaixaCompra::Excluir(Connection& AConexao, const TContextoCompra& AContexto, int ACompra)
{
    TransactionGuard lancamento(AConexao);
    const CompraBloqueada c = TItensCompra::BloquearCompra(AConexao, AContexto.Empresa, ACompra);
    if (c.Baixada)
        recusar(Motivo::CompraBaixada,
                jaBaixada(c.Nota) + QStringLiteral("\r") + QStringLiteral("Não e possível Excluir este Registro."));
    const zorv::db::Params p{{QStringLiteral("ID"), ACompra}, {QStringLiteral("EMPRESA"), AContexto.Empresa}};
    // The payables are taken with a lock in this posting before they are looked at: a payment
    // running at another terminal is waited for and then seen paid (a settlement holds the
    // purchase first, so it waits for this deletion in turn and then finds no title).
    int pagas = 0;
    zorv::db::retryOnUpdateConflict([&] {
        pagas = 0;
        Query q(AConexao, QStringLiteral("SELECT COALESCE(VALOR_PAGO, 0), COALESCE(QUITADO, 'NAO'), DATA_PAGTO FROM "
                                         "FIN_CTAPAGAR WHERE IDCOMPRA = :ID WITH LOCK"));
        q.bind(QStringLiteral("ID"), ACompra).open();
        // A payable cancelled with its note (nothing paid on it) goes with the purchase.
        while (q.next())
            if (q.value(0).toMoney() > Money()
                || (q.value(1).toString().trimmed() != u"NAO" && q.value(1).toString().trimmed() != u"CENCELADO")
                || !q.value(2).isNull())
                ++pagas;
    });
    if (pagas > 0)
        recusar(Motivo::ContaPaga, QStringLiteral("A Nota Fiscal de Nº: %1 tem contas a pagar já pagas.\rNão e possível Excluir "
                                                  "este Registro.")
                                       .arg(c.Nota));
    // The purchase's payables belong to its company; its items go with it (ON DELETE CASCADE).
    AConexao.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE IDCOMPRA = :ID AND COALESCE(EMPRESA, 1) = :EMPRESA"), p);
    AConexao.execute(QStringLiteral("DELETE FROM COMPRAS WHERE CODIGO = :ID AND COALESCE(EMPRESA, 1) = :EMPRESA"), p);
    lancamento.commit();
}
