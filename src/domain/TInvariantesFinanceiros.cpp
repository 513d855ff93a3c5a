// The invariants of titles and registers over the whole database.
#include "domain/TInvariantesFinanceiros.h"

#include "domain/TContasPagarNFe.h"
#include "domain/TSituacaoVenda.h"

#include "platform/core/Money.h"
#include "platform/db/ExactSum.h"
#include "platform/db/Query.h"

#include <QStringList>

using zorv::Money;
using zorv::MoneySum;
using zorv::db::Connection;
using zorv::db::Query;

namespace {

TViolacaoInvariante violacao(TInvariante i, const QString& tabela, int codigo, const QString& texto)
{
    TViolacaoInvariante v;
    v.Invariante = i;
    v.Tabela = tabela;
    v.Codigo = codigo;
    v.Texto = texto;
    return v;
}

// "<document>, R$ <open amount>" of a title as the findings name it.
QString titulo(const QString& documento, Money saldo)
{
    return QStringLiteral("%1, R$ %2").arg(documento.isEmpty() ? QStringLiteral("sem documento") : documento, saldo.format(2));
}

QString pessoa(int codigo)
{
    return codigo > 0 ? QString::number(codigo) : QStringLiteral("nenhum");
}

QString documento(const QString& cpfCnpj)
{
    return cpfCnpj.trimmed().isEmpty() ? QStringLiteral("nenhum") : cpfCnpj.trimmed();
}

// VENDAS.STATUS of an NF-e whose use the authority denied.
const QString kNotaDenegada = QStringLiteral("DENEGADO");

// The receivables still open of the company's sales, each with the sale it belongs to: its own
// IDVENDA or, for a balance instalment that does not name it, the sale of the title it carries
// the rest of (ID_TITULO_ORIGEM, through balances of balances).
void titulosDeVendas(Connection& c, int empresa, QList<TViolacaoInvariante>& r)
{
    const QString cancelada = SituacoesSql({TSituacaoVenda::Cancelado});
    Query q(c, QStringLiteral("WITH RECURSIVE T (CODIGO, VENDA) AS ("
                              "SELECT R.CODIGO, R.IDVENDA FROM FIN_CTARECEBER R WHERE R.IDVENDA IS NOT NULL "
                              "AND (:E = 0 OR R.EMPRESA = :E) "
                              "UNION ALL "
                              "SELECT F.CODIGO, T.VENDA FROM FIN_CTARECEBER F JOIN T ON F.ID_TITULO_ORIGEM = T.CODIGO "
                              "WHERE F.IDVENDA IS NULL) "
                              "SELECT R.CODIGO, TRIM(COALESCE(R.DOCUMENTO, '')), COALESCE(R.VALOR_SALDO, 0), T.VENDA, "
                              "COALESCE(R.CLIENTE, 0), COALESCE(V.ID_CLIENTE, 0), "
                              "CASE WHEN TRIM(V.STATUS) IN (%1) OR TRIM(V.OPERACAO) IN (%1) THEN 1 "
                              "WHEN TRIM(V.STATUS) = :DENEGADA THEN 2 ELSE 0 END "
                              "FROM T JOIN FIN_CTARECEBER R ON R.CODIGO = T.CODIGO JOIN VENDAS V ON V.CODIGO = T.VENDA "
                              "WHERE COALESCE(R.QUITADO, 'NAO') = 'NAO' ORDER BY R.CODIGO")
                   .arg(cancelada));
    q.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("DENEGADA"), kNotaDenegada).open();
    const QString tabela = QStringLiteral("FIN_CTARECEBER");
    while (q.next()) {
        const int codigo = q.value(0).toInt();
        const QString t = titulo(q.value(1).toString(), q.value(2).toMoney());
        const int venda = q.value(3).toInt();
        const int cliente = q.value(4).toInt();
        const int clienteVenda = q.value(5).toInt();
        if (q.value(6).toInt() > 0)
            r << violacao(TInvariante::TituloVendaCancelada, tabela, codigo,
                          QStringLiteral("título a receber %1 (%2) em aberto da venda %3, %4")
                              .arg(codigo)
                              .arg(t)
                              .arg(venda)
                              .arg(q.value(6).toInt() == 1 ? QStringLiteral("que foi cancelada")
                                                           : QStringLiteral("cuja NF-e teve o uso denegado")));
        if (cliente != clienteVenda)
            r << violacao(TInvariante::TituloOutroCliente, tabela, codigo,
                          QStringLiteral("título a receber %1 (%2) da venda %3 devido pelo cliente %4, e a venda é do "
                                         "cliente %5")
                              .arg(codigo)
                              .arg(t)
                              .arg(venda)
                              .arg(pessoa(cliente), pessoa(clienteVenda)));
    }
}

// The payables still open of the company's purchases, each with the purchase it belongs to (its
// own IDCOMPRA, or its title of origin's), and the balances whose title of origin is gone (the
// purchase's deletion takes its payables), with theirs.
void titulosDeCompras(Connection& c, int empresa, QList<TViolacaoInvariante>& r)
{
    Query q(c, QStringLiteral("WITH RECURSIVE T (CODIGO, COMPRA, PERDIDO) AS ("
                              "SELECT P.CODIGO, P.IDCOMPRA, CASE WHEN P.IDCOMPRA IS NULL THEN P.ID_TITULO_ORIGEM END "
                              "FROM FIN_CTAPAGAR P WHERE (:E = 0 OR P.EMPRESA = :E) AND (P.IDCOMPRA IS NOT NULL OR "
                              "(P.ID_TITULO_ORIGEM IS NOT NULL AND NOT EXISTS (SELECT 1 FROM FIN_CTAPAGAR O WHERE "
                              "O.CODIGO = P.ID_TITULO_ORIGEM))) "
                              "UNION ALL "
                              "SELECT F.CODIGO, T.COMPRA, T.PERDIDO FROM FIN_CTAPAGAR F JOIN T ON F.ID_TITULO_ORIGEM = T.CODIGO "
                              "WHERE F.IDCOMPRA IS NULL) "
                              "SELECT P.CODIGO, TRIM(COALESCE(P.DOCUMENTO, '')), COALESCE(P.VALOR_SALDO, 0), T.COMPRA, "
                              "T.PERDIDO, C.CODIGO, TRIM(COALESCE(C.NFE_CANCELADA, 'NAO')) "
                              "FROM T JOIN FIN_CTAPAGAR P ON P.CODIGO = T.CODIGO LEFT JOIN COMPRAS C ON C.CODIGO = T.COMPRA "
                              "WHERE COALESCE(P.QUITADO, 'NAO') = 'NAO' ORDER BY P.CODIGO"));
    q.bind(QStringLiteral("E"), empresa).open();
    const QString tabela = QStringLiteral("FIN_CTAPAGAR");
    while (q.next()) {
        const int codigo = q.value(0).toInt();
        const QString t = titulo(q.value(1).toString(), q.value(2).toMoney());
        const int compra = q.value(3).toInt();
        if (!q.value(4).isNull())
            r << violacao(TInvariante::TituloCompraExcluida, tabela, codigo,
                          QStringLiteral("título a pagar %1 (%2) em aberto: o título %3, de que ele é o saldo, foi excluído "
                                         "com a sua compra")
                              .arg(codigo)
                              .arg(t)
                              .arg(q.value(4).toInt()));
        else if (q.value(5).isNull())
            r << violacao(
                TInvariante::TituloCompraExcluida, tabela, codigo,
                QStringLiteral("título a pagar %1 (%2) em aberto da compra %3, que foi excluída").arg(codigo).arg(t).arg(compra));
        else if (q.value(6).toString() == u"SIM")
            r << violacao(TInvariante::TituloCompraCancelada, tabela, codigo,
                          QStringLiteral("título a pagar %1 (%2) em aberto da compra %3, cuja NF-e foi cancelada pelo "
                                         "emitente")
                              .arg(codigo)
                              .arg(t)
                              .arg(compra));
    }
}

// The payables of the company's own entry NF-e (FIN_CTAPAGAR.ID_VENDA, or the note of the
// title a balance carries the rest of), cancelled ones aside: none still open once the note
// was cancelled or denied, and each owed to the note's person (TContasPagarNFe::MesmaPessoa).
void titulosDeNotasEntrada(Connection& c, int empresa, QList<TViolacaoInvariante>& r)
{
    const QString semEfeito = SituacoesSql({TSituacaoVenda::Cancelado});
    Query q(c, QStringLiteral("WITH RECURSIVE T (CODIGO, VENDA) AS ("
                              "SELECT P.CODIGO, P.ID_VENDA FROM FIN_CTAPAGAR P WHERE P.ID_VENDA IS NOT NULL "
                              "AND (:E = 0 OR P.EMPRESA = :E) "
                              "UNION ALL "
                              "SELECT F.CODIGO, T.VENDA FROM FIN_CTAPAGAR F JOIN T ON F.ID_TITULO_ORIGEM = T.CODIGO "
                              "WHERE F.ID_VENDA IS NULL) "
                              "SELECT P.CODIGO, TRIM(COALESCE(P.DOCUMENTO, '')), COALESCE(P.VALOR_SALDO, 0), T.VENDA, "
                              "CASE WHEN TRIM(V.STATUS) IN (%1) OR TRIM(V.OPERACAO) IN (%1) THEN 1 "
                              "WHEN TRIM(V.STATUS) = :DENEGADA THEN 2 ELSE 0 END, "
                              "CASE WHEN COALESCE(P.QUITADO, 'NAO') = 'NAO' THEN 1 ELSE 0 END, "
                              "COALESCE(P.FORNECEDOR, 0), COALESCE(F.CPF_CNPJ, ''), COALESCE(F.ID_CLIENTE, 0), "
                              "COALESCE(V.ID_CLIENTE, 0), COALESCE(C.CPF_CNPJ, '') "
                              "FROM T JOIN FIN_CTAPAGAR P ON P.CODIGO = T.CODIGO JOIN VENDAS V ON V.CODIGO = T.VENDA "
                              "LEFT JOIN CAD_FORNECEDOR F ON F.CODIGO = P.FORNECEDOR "
                              "LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE "
                              "WHERE TRIM(COALESCE(P.QUITADO, 'NAO')) <> 'CENCELADO' ORDER BY P.CODIGO")
                   .arg(semEfeito));
    q.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("DENEGADA"), kNotaDenegada).open();
    const QString tabela = QStringLiteral("FIN_CTAPAGAR");
    while (q.next()) {
        const int codigo = q.value(0).toInt();
        const QString t = titulo(q.value(1).toString(), q.value(2).toMoney());
        const int venda = q.value(3).toInt();
        const int semValor = q.value(4).toInt();
        if (semValor > 0 && q.value(5).toInt() == 1)
            r << violacao(TInvariante::TituloNotaEntradaCancelada, tabela, codigo,
                          QStringLiteral("título a pagar %1 (%2) em aberto da NF-e de entrada da venda %3, que foi %4")
                              .arg(codigo)
                              .arg(t)
                              .arg(venda)
                              .arg(semValor == 2 ? QStringLiteral("denegada") : QStringLiteral("cancelada")));
        const int fornecedor = q.value(6).toInt();
        const int cliente = q.value(9).toInt();
        if (!TContasPagarNFe::MesmaPessoa(q.value(7).toString(), q.value(8).toInt(), q.value(10).toString(), cliente))
            r << violacao(TInvariante::TituloOutroCredor, tabela, codigo,
                          QStringLiteral("título a pagar %1 (%2) da NF-e de entrada da venda %3 devido ao fornecedor %4 "
                                         "(CPF/CNPJ %5), e a nota é do cliente %6 (CPF/CNPJ %7)")
                              .arg(codigo)
                              .arg(t)
                              .arg(venda)
                              .arg(pessoa(fornecedor), documento(q.value(7).toString()), pessoa(cliente),
                                   documento(q.value(10).toString())));
    }
}

} // namespace

QString NomeInvariante(TInvariante aInvariante)
{
    switch (aInvariante) {
    case TInvariante::TituloVendaCancelada: return QStringLiteral("TITULO_VENDA_CANCELADA");
    case TInvariante::TituloCompraExcluida: return QStringLiteral("TITULO_COMPRA_EXCLUIDA");
    case TInvariante::TituloCompraCancelada: return QStringLiteral("TITULO_COMPRA_CANCELADA");
    case TInvariante::TituloNotaEntradaCancelada: return QStringLiteral("TITULO_NFE_ENTRADA_CANCELADA");
    case TInvariante::TituloOutroCliente: return QStringLiteral("TITULO_OUTRO_CLIENTE");
    case TInvariante::TituloOutroCredor: return QStringLiteral("TITULO_OUTRO_CREDOR");
    case TInvariante::CaixaFechadoDiferente: return QStringLiteral("CAIXA_FECHADO_DIFERENTE");
    }
    return {};
}

QString TViolacaoInvariante::Linha() const
{
    return QStringLiteral("%1 %2 %3: %4").arg(NomeInvariante(Invariante), Tabela).arg(Codigo).arg(Texto);
}

QList<TViolacaoInvariante> TInvariantes::De(TInvariante aInvariante) const
{
    QList<TViolacaoInvariante> r;
    for (const TViolacaoInvariante& v : Violacoes)
        if (v.Invariante == aInvariante) r << v;
    return r;
}

QString TInvariantes::Relatorio() const
{
    if (Violacoes.isEmpty()) return QStringLiteral("invariantes: nenhuma violação");
    QStringList linhas;
    for (const TViolacaoInvariante& v : Violacoes) linhas << QStringLiteral("VIOLAÇÃO: ") + v.Linha();
    return linhas.join(u'\n');
}

TInvariantes TInvariantesFinanceiros::Verificar(Connection& aConexao, int aEmpresa)
{
    TInvariantes r;
    titulosDeVendas(aConexao, aEmpresa, r.Violacoes);
    titulosDeCompras(aConexao, aEmpresa, r.Violacoes);
    titulosDeNotasEntrada(aConexao, aEmpresa, r.Violacoes);
    r.Violacoes << CaixasFechados(aConexao, aEmpresa);
    return r;
}

QList<TViolacaoInvariante> TInvariantesFinanceiros::CaixasFechados(Connection& aConexao, int aEmpresa, const QList<int>& aCaixas)
{
    // The register's cash as its closing counts it (TSaldosFinanceiros::DinheiroCaixa): the
    // opening balance, the cash credits other than the opening row, less the cash debits, of
    // the rows active and not reversed.
    QString caixas;
    if (!aCaixas.isEmpty()) {
        QStringList ids;
        for (int id : aCaixas) ids << QString::number(id);
        caixas = QStringLiteral(" AND C.ID IN (%1)").arg(ids.join(u','));
    }
    Query q(aConexao,
            QStringLiteral("SELECT C.ID, COALESCE(C.VLR_CAIXA_DINHEIRO, 0), COALESCE(C.VLR_ABRE_CAIXA, 0), %1, %2 "
                           "FROM CAIXA C LEFT JOIN CAIXA_MOVIMENTO M ON M.ID_CAIXA = C.ID AND M.EMPRESA = C.EMPRESA "
                           "AND M.ESPECIE = 'DINHEIRO' AND M.ESTORNADO = 'NAO' AND M.STATUS_MOVIMENTO = 'ATIVO' "
                           "WHERE C.STATUS = 'FECHADO' AND (:E = 0 OR C.EMPRESA = :E)%3 AND EXISTS (SELECT 1 FROM "
                           "CAIXA_MOVIMENTO X WHERE X.ID_CAIXA = C.ID AND COALESCE(X.ORIGEM, 'ANTERIOR') <> "
                           "'ANTERIOR') GROUP BY C.ID, C.VLR_CAIXA_DINHEIRO, C.VLR_ABRE_CAIXA ORDER BY C.ID")
                .arg(zorv::db::exactSum(
                         QStringLiteral("CASE WHEN M.DC = 'CREDITO' AND COALESCE(M.TIPO_MOVIMENTO, '') <> 'ABERTURA' THEN "
                                        "COALESCE(M.VLR_CREDITO, 0) ELSE 0 END")),
                     zorv::db::exactSum(QStringLiteral("CASE WHEN M.DC = 'DEBITO' THEN COALESCE(M.VLR_DEBITO, 0) ELSE 0 END")),
                     caixas));
    q.bind(QStringLiteral("E"), aEmpresa).open();
    QList<TViolacaoInvariante> r;
    while (q.next()) {
        const MoneySum guardado(q.value(1).toMoney());
        const MoneySum linhas = MoneySum(q.value(2).toMoney()) + zorv::db::exactSumOf(q.value(3), q.value(4))
                                - zorv::db::exactSumOf(q.value(5), q.value(6));
        if (linhas != guardado) {
            const int caixa = q.value(0).toInt();
            r << violacao(TInvariante::CaixaFechadoDiferente, QStringLiteral("CAIXA"), caixa,
                          QStringLiteral("caixa %1 fechado com %2 em dinheiro: as suas linhas somam %3 (dinheiro %4 depois "
                                         "do fechamento)")
                              .arg(caixa)
                              .arg(guardado.format(2), linhas.format(2),
                                   linhas > guardado ? QStringLiteral("criado") : QStringLiteral("perdido")));
        }
    }
    return r;
}
