#include "TBaixaCompra.h"

#include "TItensCompra.h"

#include "domain/TEstoqueController.h"
#include "platform/db/Query.h"

#include <vector>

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

// The first item not linked to a product refuses the action.
void exigirVinculos(Connection& c, int compraCodigo)
{
    Query q(c, QStringLiteral("SELECT FIRST 1 PRODUTO, DESCRICAO FROM COMPRAS_ITENS WHERE CODIGO = :COMPRA "
                              "AND (ASSOCIAR_AUTO IS DISTINCT FROM 'SIM' OR IDPRODUTO IS NULL) ORDER BY ID"));
    q.bind(QStringLiteral("COMPRA"), compraCodigo).exec();
    if (q.hasRow())
        recusar(Motivo::ItemNaoVinculado, QStringLiteral("Este Produto não esta Vinculado ao seu cadastro!\rCodigo: ")
                                              + q.value(0).toString().trimmed() + QStringLiteral("\rProduto: ")
                                              + q.value(1).toString().trimmed());
}

// QTD_SALDO of every item: the purchased quantity in sale units.
void calcularSaldoItens(Connection& c, int compraCodigo)
{
    c.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET QTD_SALDO = IIF(COALESCE(QTDE_FRACIONADO, 0) > 0, "
                             "CAST(COALESCE(QUANTIDADE, 0) * QTDE_FRACIONADO AS NUMERIC(18, 4)), COALESCE(QUANTIDADE, 0)) "
                             "WHERE CODIGO = :COMPRA"),
              {{QStringLiteral("COMPRA"), compraCodigo}});
}

struct ItemEstoque {
    int Produto = 0;
    QString Descricao;
    QString Referencia;
    Money Quantidade;
    Money ValorUnitario;
    QString Lote;
    QDate Validade;
};

std::vector<ItemEstoque> itensDoEstoque(Connection& c, int compraCodigo)
{
    Query q(c, QStringLiteral("SELECT CI.IDPRODUTO, P.DESCRICAO, P.REFERENCIA, CI.QTD_SALDO, CI.VL_UNITARIO, CI.LOTE, "
                              "CI.VALIDADE FROM COMPRAS_ITENS CI INNER JOIN CAD_PRODUTOS P ON P.CODIGO = CI.IDPRODUTO "
                              "WHERE CI.CODIGO = :ID_ENTRADA AND CI.QTD_SALDO > 0 ORDER BY P.DESCRICAO, CI.ID"));
    q.bind(QStringLiteral("ID_ENTRADA"), compraCodigo).open();
    std::vector<ItemEstoque> r;
    while (q.next()) {
        ItemEstoque i;
        i.Produto = q.value(0).toInt();
        i.Descricao = q.value(1).toString().trimmed();
        i.Referencia = q.value(2).toString().trimmed();
        i.Quantidade = q.value(3).toMoney();
        i.ValorUnitario = q.value(4).toMoney();
        i.Lote = q.value(5).toString().trimmed();
        if (!q.value(6).isNull()) i.Validade = q.value(6).toDate();
        r.push_back(i);
    }
    if (r.empty()) recusar(Motivo::SemItens, QStringLiteral("Nenhum item encontrado na entrada!"));
    return r;
}

// The stock movements of the purchase's items, in the caller's transaction.
int movimentar(Connection& c, const TContextoCompra& ctx, int compraCodigo, const QString& tipo, const QString& motivo,
               const TBaixaCompra::TProgresso& progresso)
{
    const std::vector<ItemEstoque> itens = itensDoEstoque(c, compraCodigo);
    const QString tipoMaiusculo = tipo.toUpper();
    const bool estorno = tipoMaiusculo == u"ESTORNO";
    const QString documento = TBaixaCompra::Documento(tipo, compraCodigo);
    TEstoqueController estoque(c, ctx.Empresa);
    const int total = int(itens.size());
    int feitos = 0;
    for (const ItemEstoque& i : itens) {
        TMovimentacaoEstoque m;
        m.ProdutoID = i.Produto;
        m.Quantidade = i.Quantidade;
        m.TipoMovimento = estorno ? TTipoMovimento::tmSaida : TTipoMovimento::tmEntrada;
        m.SubtipoMovimento = estorno ? TSubtipoMovimento::stDevolucao : TSubtipoMovimento::stCompra;
        m.ValorUnitario = i.ValorUnitario;
        m.Documento = documento;
        m.NumeroDocumento = QString::number(compraCodigo);
        if (tipoMaiusculo == u"FECHAMENTO")
            m.Observacao = QStringLiteral("Entrada NFe - %1 - Produto: %2 (%3) - Qtd: %4 - Valor: %5 - Usuario: %6")
                               .arg(motivo, i.Descricao, i.Referencia, i.Quantidade.format(4, false),
                                    i.ValorUnitario.format(4, false), ctx.Usuario);
        else if (estorno)
            m.Observacao = QStringLiteral("Estorno Entrada NFe - %1 - Produto: %2 (%3) - Qtd: %4 - Usuario: %5")
                               .arg(motivo, i.Descricao, i.Referencia, i.Quantidade.format(4, false), ctx.Usuario);
        m.UsuarioID = ctx.UsuarioID;
        m.Lote = i.Lote;
        m.DataValidade = i.Validade;
        m.OrigemMovimento = TOrigemMovimento::omCompra;
        m.ReferenciaID = compraCodigo;
        estoque.MovimentarEstoque(m);
        ++feitos;
        if (progresso) progresso(feitos, total);
    }
    return feitos;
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
        exigirVinculos(AConexao, ACompra);
        // The quantities as the items are now, whatever "Gravar" computed before.
        calcularSaldoItens(AConexao, ACompra);
        TResultadoBaixa r;
        r.Documento = Documento(QStringLiteral("FECHAMENTO"), ACompra);
        r.Itens = movimentar(AConexao, AContexto, ACompra, QStringLiteral("FECHAMENTO"), QStringLiteral("Entrada de mercadoria"),
                             AProgresso);
        r.PrecosAlterados = TItensCompra::GravarPrecosNosProdutos(AConexao, ACompra);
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
        TResultadoBaixa r;
        r.Documento = Documento(QStringLiteral("ESTORNO"), ACompra);
        r.Itens = movimentar(AConexao, AContexto, ACompra, QStringLiteral("ESTORNO"),
                             QStringLiteral("Estorno entrada de mercadoria"), AProgresso);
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
    const int pagas = AConexao
                          .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :ID AND "
                                                 "(COALESCE(VALOR_PAGO, 0) > 0 OR COALESCE(QUITADO, 'NAO') <> 'NAO' OR "
                                                 "DATA_PAGTO IS NOT NULL)"),
                                  {{QStringLiteral("ID"), ACompra}})
                          .toInt();
    if (pagas > 0)
        recusar(Motivo::ContaPaga, QStringLiteral("A Nota Fiscal de Nº: %1 tem contas a pagar já pagas.\rNão e possível Excluir "
                                                  "este Registro.")
                                       .arg(c.Nota));
    // The purchase's payables belong to its company; its items go with it (ON DELETE CASCADE).
    AConexao.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE IDCOMPRA = :ID AND COALESCE(EMPRESA, 1) = :EMPRESA"), p);
    AConexao.execute(QStringLiteral("DELETE FROM COMPRAS WHERE CODIGO = :ID AND COALESCE(EMPRESA, 1) = :EMPRESA"), p);
    lancamento.commit();
}
