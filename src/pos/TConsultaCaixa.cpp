/*
 * Reads cash registers, their movements and their sales from the database and turns them into
 * lists, totals and a printable summary. Each method that queries does so on the caller's
 * connection and keeps nothing between calls, so they can be called in any order. Values are
 * fetched by column position, which ties each SELECT to the code that reads it. MontarResumoCaixa
 * builds on the others: it takes the payment totals from Totais and the banners from Faixa, and
 * adds sums of its own over VENDAS and CAIXA_MOVIMENTO.
 */
#include "TConsultaCaixa.h"

#include "domain/TFormatos.h"
#include "domain/TSituacaoVenda.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

using zorv::Money;
using zorv::db::Query;

namespace {

QString L(const QString& t, int n)
{
    return TFormatos::AlinhaEsquerda(t, n);
}
QString R(const QString& t, int n)
{
    return TFormatos::AlinhaDireita(t, n);
}
} // namespace

// Cutting to 64 first keeps both fills from going negative, and taking the right fill as the
// remainder keeps the line at 64 for odd lengths too. " TOTALIZADORES " has 15 characters: (64 -
// 15) / 2 gives 24 dashes on the left, and 64 - 24 - 15 gives 25 on the right.
QString TConsultaCaixa::Faixa(const QString& aTexto)
{
    const QString t = aTexto.left(64);
    const int esquerda = (64 - int(t.size())) / 2;
    return QString(esquerda, u'-') + t + QString(64 - esquerda - int(t.size()), u'-');
}

QList<TItemListaCaixa> TConsultaCaixa::Caixas(zorv::db::Connection& c, int aEmpresa, bool aAbertos)
{
    Query q(c, QStringLiteral("SELECT ID, STATUS, DATA_ABRE_CAIXA, TRIM(COALESCE(USER_NOME, '')) FROM VIEW_CAIXA WHERE "
                              "EMPRESA = :EMPRESA AND STATUS = :STATUS ORDER BY DATA_ABRE_CAIXA DESC, ID DESC"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa)
        .bind(QStringLiteral("STATUS"), aAbertos ? QStringLiteral("ABERTO") : QStringLiteral("FECHADO"))
        .open();
    QList<TItemListaCaixa> r;
    while (q.next()) {
        TItemListaCaixa i;
        i.ID = q.value(0).toInt();
        i.Status = q.value(1).toString();
        const QDate data = q.value(2).toDate();
        const QString usuario = q.value(3).toString();
        // The id is filled in first, then the three texts in one call: that overload replaces %2
        // to %4 in a single pass, so a user name that itself contains "%4" is printed as it is.
        i.Dados = QStringLiteral("Nº %1 | %2 | %3 | CAIXA: %4")
                      .arg(i.ID)
                      .arg(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data não informada"),
                           usuario.isEmpty() ? QStringLiteral("Usuário não informado") : usuario, i.Status);
        r.append(i);
    }
    return r;
}

QList<TMovimentoCaixaLinha> TConsultaCaixa::Movimentos(zorv::db::Connection& c, int aEmpresa, int aCaixa)
{
    // 'PRAZO' and other kinds are left out here, so this list can be shorter than the count Totais
    // puts in Movimentos.
    Query q(c, QStringLiteral("SELECT CODIGO, DATA, HISTORICO, ESPECIE, COALESCE(VLR_CREDITO, 0), COALESCE(VLR_DEBITO, 0) "
                              "FROM CAIXA_MOVIMENTO WHERE EMPRESA = :EMPRESA AND ID_CAIXA = :CAIXA AND ESPECIE IN "
                              "('DINHEIRO', 'CHEQUE', 'C-CREDITO', 'C-DEBITO') ORDER BY DATA, CODIGO"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CAIXA"), aCaixa).open();
    QList<TMovimentoCaixaLinha> r;
    // The fields are filled by position, so the SELECT and TMovimentoCaixaLinha must keep the same
    // order: credit and debit are both Money, and swapping them would still compile.
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString(), q.value(3).toString(), q.value(4).toMoney(),
                  q.value(5).toMoney()});
    return r;
}

TTotaisPorEspecie TConsultaCaixa::Totais(zorv::db::Connection& c, int aEmpresa, int aCaixa)
{
    // Cash is net of its debits, while cheque and cards sum credits alone and the debit total
    // takes every kind. With cash credits of 100.00 and 50.00, a cheque of 20.00 and a cash debit
    // of 30.00, Dinheiro is 120.00, Credito 170.00, Debito 30.00 and Saldo() 140.00. The outer
    // COALESCE turns the NULL that SUM gives for a register without movements into 0.
    Query q(
        c,
        QStringLiteral(
            "SELECT COALESCE(SUM(VLR_DEBITO), 0), "
            "COALESCE(SUM(CASE WHEN ESPECIE IN ('C-DEBITO', 'C-CREDITO', 'DINHEIRO', 'CHEQUE') THEN VLR_CREDITO ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'DINHEIRO' THEN COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0) ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'CHEQUE' THEN VLR_CREDITO ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN ESPECIE IN ('C-DEBITO', 'C-CREDITO') THEN VLR_CREDITO ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'PRAZO' THEN VLR_CREDITO ELSE 0 END), 0), COUNT(*) "
            "FROM CAIXA_MOVIMENTO WHERE EMPRESA = :EMPRESA AND ID_CAIXA = :CAIXA"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CAIXA"), aCaixa).open();
    TTotaisPorEspecie t;
    if (q.next()) {
        t.Debito = q.value(0).toMoney();
        t.Credito = q.value(1).toMoney();
        t.Dinheiro = q.value(2).toMoney();
        t.Cheque = q.value(3).toMoney();
        t.Cartao = q.value(4).toMoney();
        t.Prazo = q.value(5).toMoney();
        t.Movimentos = q.value(6).toInt();
    }
    return t;
}

QList<TVendaCaixa> TConsultaCaixa::Vendas(zorv::db::Connection& c, int aEmpresa, int aCaixa)
{
    // The LEFT JOINs keep a sale that has no customer or seller on file, with an empty name. The
    // list of states is pasted in as SQL text at %1, inside the IN parentheses.
    Query q(c, QStringLiteral("SELECT V.CODIGO, V.EMISSAO, COALESCE(CL.NOME, ''), COALESCE(VD.NOME, ''), COALESCE(V.TOTAL_NF, 0) "
                              "FROM VENDAS V LEFT JOIN CAD_CLIENTES CL ON CL.CODIGO = V.ID_CLIENTE "
                              "LEFT JOIN CAD_COLABORADOR VD ON VD.CODIGO = V.ID_VENDEDOR "
                              "WHERE V.EMPRESA = :EMPRESA AND V.ID_CAIXA = :CAIXA AND V.STATUS IN (%1) AND V.EMISSAO IS NOT NULL "
                              "ORDER BY V.CODIGO")
                   .arg(SituacoesConcluidasSql()));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CAIXA"), aCaixa).open();
    QList<TVendaCaixa> r;
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString(), q.value(3).toString(), q.value(4).toMoney()});
    return r;
}

QList<TItemVendaCaixa> TConsultaCaixa::Itens(zorv::db::Connection& c, int aVenda)
{
    // The sale's code alone selects the items, without the company; ORDER BY 1 sorts by product
    // id.
    Query q(c, QStringLiteral("SELECT ID_PRODUTO, DESCRICAO, COALESCE(QUANTIDADE, 0), COALESCE(VLR_BRUTO, 0), "
                              "COALESCE(VLR_DESCONTO, 0), COALESCE(VLR_TOTAL, 0) FROM VENDAS_ITENS WHERE CODIGO = :CODIGO "
                              "ORDER BY 1"));
    q.bind(QStringLiteral("CODIGO"), aVenda).open();
    QList<TItemVendaCaixa> r;
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toMoney(), q.value(3).toMoney(), q.value(4).toMoney(),
                  q.value(5).toMoney()});
    return r;
}

QStringList TConsultaCaixa::MontarResumoCaixa(zorv::db::Connection& c, int aEmpresa, int aCaixa, const QDateTime& aAgora)
{
    // Shared by the sales query and by each registrador query, so their SQL has to use these same
    // two parameter names.
    const zorv::db::Params p{{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("CAIXA"), aCaixa}};
    // Sales: the concluded ones, fiscal or not, and the cancelled ones apart.
    Query v(c, QStringLiteral("SELECT COALESCE(SUM(CASE WHEN V.OPERACAO = 'SAIDA' AND V.STATUS IN (%1) THEN V.TOTAL_NF END), 0), "
                              "COALESCE(SUM(CASE WHEN V.OPERACAO = 'SAIDA' AND V.STATUS IN (%1) THEN V.VLR_DESCONTO END), 0), "
                              "COALESCE(SUM(CASE WHEN V.OPERACAO = 'CANCELADO' OR V.STATUS = %2 THEN V.TOTAL_NF END), 0) "
                              "FROM VENDAS V WHERE V.EMPRESA = :EMPRESA AND V.ID_CAIXA = :CAIXA")
                   .arg(SituacoesConcluidasSql(), SituacoesSql({TSituacaoVenda::Cancelado})));
    // Aggregates without GROUP BY return one row even when the register has no sales, so next()
    // needs no test.
    v.bind(p).open();
    v.next();
    const Money total = v.value(0).toMoney(), desconto = v.value(1).toMoney(), cancelado = v.value(2).toMoney();
    v.close();

    // Counts and sums the movements not reversed that meet a condition; a NULL in ESTORNADO counts
    // as not reversed. Both arguments become part of the SQL text, so they must be fixed fragments
    // and not typed data. The condition follows a chain of ANDs: one containing OR needs its own
    // parentheses, or it would reach rows of other registers.
    const auto registrador = [&](const QString& condicao, const QString& soma) {
        Query m(c, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(%1), 0) FROM CAIXA_MOVIMENTO M WHERE M.EMPRESA = :EMPRESA AND "
                                  "M.ID_CAIXA = :CAIXA AND COALESCE(M.ESTORNADO, 'NAO') = 'NAO' AND ")
                           .arg(soma)
                       + condicao);
        m.bind(p).open();
        m.next();
        return std::pair{m.value(0).toInt(), m.value(1).toMoney()};
    };
    // A signed amount: a row with only a debit comes out negative, so the total further down can
    // simply add. Supplies of 100.00, bleeds of -30.00 and receipts of 50.00 give 120.00.
    const QString saldo = QStringLiteral("COALESCE(M.VLR_CREDITO, 0) - COALESCE(M.VLR_DEBITO, 0)");
    const auto [qtdReforco, reforco] = registrador(QStringLiteral("M.TIPO_MOVIMENTO IN ('SUPRIMENTO', 'ABERTURA')"), saldo);
    const auto [qtdSangria, sangria] = registrador(QStringLiteral("M.TIPO_MOVIMENTO = 'SANGRIA'"), saldo);
    const auto [qtdRecebimento, recebimento] =
        registrador(QStringLiteral("M.ESPECIE = 'DINHEIRO' AND M.EFETIVADO = 'SIM' AND M.TIPO_MOVIMENTO IN ('DUPLICATA-RE', "
                                   "'RECEBIMENTO')"),
                    QStringLiteral("COALESCE(M.VLR_CREDITO, 0)"));
    // The widths 25 + 11 + 15 + 10 make 61 columns, the same right edge as the 50 + 1 + 10 of the
    // other lines and the 51 + 10 of the total.
    const auto linhaRegistrador = [](const QString& rotulo, int qtd, Money valor) {
        return L(rotulo, 25) + R(TFormatos::ZeroEsquerda(QString::number(qtd), 4), 11) + QString(15, u' ')
               + R(TFormatos::TextoValor(valor), 10);
    };
    const TTotaisPorEspecie t = Totais(c, aEmpresa, aCaixa);

    QStringList l;
    // aAgora is only printed: the rows are chosen by register, not by this date.
    l << QStringLiteral("RESUMO FINANCEIRO")
      << QStringLiteral("MOVIMENTO DO DIA: ") + aAgora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << QString();
    // The gross is rebuilt from its parts so that the block adds up when read downwards: net sales
    // of 90.00, discounts of 10.00 and cancellations of 20.00 print 120.00, 10.00, 20.00 and
    // 90.00.
    l << Faixa(QStringLiteral(" TOTALIZADORES "))
      << L(QStringLiteral("=Venda Bruta"), 50) + u' ' + R(TFormatos::TextoValor(total + cancelado + desconto), 10)
      << L(QStringLiteral("-Descontos"), 50) + u' ' + R(TFormatos::TextoValor(desconto), 10)
      << L(QStringLiteral("-Cancelamentos"), 50) + u' ' + R(TFormatos::TextoValor(cancelado), 10)
      << L(QStringLiteral("=Venda Liquida"), 50) + u' ' + R(TFormatos::TextoValor(total), 10) << QStringLiteral(" ");
    l << Faixa(QStringLiteral(" REGISTRADORES NAO FISCAIS ")) << linhaRegistrador(QStringLiteral("Reforço"), qtdReforco, reforco)
      << linhaRegistrador(QStringLiteral("Sangria"), qtdSangria, sangria)
      << linhaRegistrador(QStringLiteral("Recebimento"), qtdRecebimento, recebimento) << R(QString(12, u'-'), 61)
      << L(QStringLiteral("TOTAL"), 51) + R(TFormatos::TextoValor(reforco + sangria + recebimento), 10) << QStringLiteral(" ");
    // t.Prazo is not printed and stays out of the drawer total.
    l << Faixa(QStringLiteral(" REGISTRADORES DE PAGAMENTO "))
      << L(QStringLiteral("Dinheiro"), 50) + u' ' + R(TFormatos::TextoValor(t.Dinheiro), 10)
      << L(QStringLiteral("Cartão"), 50) + u' ' + R(TFormatos::TextoValor(t.Cartao), 10)
      << L(QStringLiteral("Cheque"), 50) + u' ' + R(TFormatos::TextoValor(t.Cheque), 10) << R(QString(12, u'-'), 61)
      << L(QStringLiteral("TOTAL DA GAVETA"), 50) + u' ' + R(TFormatos::TextoValor(t.Dinheiro + t.Cheque + t.Cartao), 10);
    l << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ") << QString(41, u'_') << QStringLiteral("Assinatura")
      << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    return l;
}
