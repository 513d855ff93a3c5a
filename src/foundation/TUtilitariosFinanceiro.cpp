// TUtilitarios: cash, safe, bank and finance rows of sales and of the back office.
#include "TUtilitarios.h"
#include "TUtilitariosBanco.h"

#include "TSessaoEmpresa.h"
#include "TdmConexao.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

using utilitarios::conexao;
using utilitarios::escrever;
using utilitarios::executar;

namespace {

// The company that the overloads without an explicit company write and filter by. It is 0 when no
// company is selected, and it is read anew on each use, so switching the session's company changes
// what later deletes can reach.
int empresaSessao() { return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0; }

// An id written only when it is one.
Value sePositivo(int v) { return v > 0 ? Value(v) : Value(); }

// An empty or invalid due date becomes today, so the bank and safe rows do not carry an invalid
// date.
QDate vencimentoOuHoje(const QDate& d) { return d.isValid() ? d : QDate::currentDate(); }

} // namespace

// Fills in the shared connection and the session's company and passes the rest on. The due date
// and the sale's origin are accepted but go no further: the cash row has no column for either, so
// changing them has no effect on what is stored.
void TUtilitarios::SQLInserirControleCaixa(int aIDVenda, int aIDNF, int aCliente, const QString& aTerminal, int aIDOperador,
                                           const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                           const QString& aOrigemVenda, const QString& aEspecie, const QString& aQuitado,
                                           int aPlanoConta, const QString& aTipoMovimento, const QString& aDC,
                                           const QString& aHistorico, int aIDBandeira, int aIDCaixa, int aIDPagamento)
{
    Q_UNUSED(aVencimento);
    Q_UNUSED(aOrigemVenda);
    SQLInserirControleCaixa(conexao(), empresaSessao(), aIDVenda, aIDNF, aCliente, aTerminal, aIDOperador, aValorDebito,
                            aValorCredito, aEspecie, aQuitado, aPlanoConta, aTipoMovimento, aDC, aHistorico, aIDBandeira,
                            aIDCaixa, aIDPagamento);
}

// Writes one cash movement on the caller's connection and for the caller's company. If that
// connection has a transaction open, the row belongs to it and stands or falls with the caller's
// other writes.
void TUtilitarios::SQLInserirControleCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, int aIDNF,
                                           int aCliente, const QString& aTerminal, int aIDOperador, Money aValorDebito,
                                           Money aValorCredito, const QString& aEspecie, const QString& aQuitado,
                                           int aPlanoConta, const QString& aTipoMovimento, const QString& aDC,
                                           const QString& aHistorico, int aIDBandeira, int aIDCaixa, int aIDPagamento)
{
    escrever("SQLInserirControleCaixa", [&] {
        // Today is read once so that DATA, MES and ANO describe the same day even if midnight
        // passes during the call. On 31 January 2025 they are that date, 1 and 2025.
        const QDate hoje = QDate::currentDate();
        // Ids of zero or less become NULL, so a movement without a sale has no ID_VENDA, although
        // DOCUMENTO then reads "0". The cash id fills both CONTACAIXA and ID_CAIXA. Credit, debit
        // and DC are stored as passed, with no check that they agree: the caller must put the
        // amount on the side that DC names.
        aConexao.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (EMPRESA, DATA, DOCUMENTO, CONTACAIXA, PLN_CONTA, DC, HISTORICO, "
                                "VLR_CREDITO, VLR_DEBITO, MES, ANO, FORMA_PAGTO, EFETIVADO, ID_USUARIO, ESPECIE, ID_VENDA, "
                                "ID_BANDCARTAO, NOME_TERMINAL, TIPO_MOVIMENTO, NOTAFISCAL, ID_CLIENTE, ID_CAIXA) VALUES "
                                "(:EMPRESA, :DATA, :DOCUMENTO, :CONTACAIXA, :PLN_CONTA, :DC, :HISTORICO, :VLR_CREDITO, "
                                ":VLR_DEBITO, :MES, :ANO, :FORMA_PAGTO, :EFETIVADO, :ID_USUARIO, :ESPECIE, :ID_VENDA, "
                                ":ID_BANDCARTAO, :NOME_TERMINAL, :TIPO_MOVIMENTO, :NOTAFISCAL, :ID_CLIENTE, :ID_CAIXA)"),
                 {{QStringLiteral("EMPRESA"), aEmpresa},
                  {QStringLiteral("DATA"), hoje},
                  {QStringLiteral("DOCUMENTO"), QString::number(aIDVenda)},
                  {QStringLiteral("CONTACAIXA"), aIDCaixa},
                  {QStringLiteral("PLN_CONTA"), QString::number(aPlanoConta)},
                  {QStringLiteral("DC"), aDC},
                  {QStringLiteral("HISTORICO"), aHistorico},
                  {QStringLiteral("VLR_CREDITO"), aValorCredito},
                  {QStringLiteral("VLR_DEBITO"), aValorDebito},
                  {QStringLiteral("MES"), hoje.month()},
                  {QStringLiteral("ANO"), hoje.year()},
                  {QStringLiteral("FORMA_PAGTO"), sePositivo(aIDPagamento)},
                  {QStringLiteral("EFETIVADO"), aQuitado},
                  {QStringLiteral("ID_USUARIO"), aIDOperador},
                  {QStringLiteral("ESPECIE"), aEspecie},
                  {QStringLiteral("ID_VENDA"), sePositivo(aIDVenda)},
                  {QStringLiteral("ID_BANDCARTAO"), sePositivo(aIDBandeira)},
                  {QStringLiteral("NOME_TERMINAL"), aTerminal},
                  {QStringLiteral("TIPO_MOVIMENTO"), aTipoMovimento},
                  {QStringLiteral("NOTAFISCAL"), aIDNF > 0 ? Value(QString::number(aIDNF)) : Value()},
                  {QStringLiteral("ID_CLIENTE"), sePositivo(aCliente)},
                  {QStringLiteral("ID_CAIXA"), aIDCaixa}});
    });
}

// Entry point for callers without a connection of their own: the session's company and the shared
// connection are added and the overload below does the insert.
void TUtilitarios::SQLInserirValorBanco(const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                        const QString& aQuitado, int aPlanoConta, const QString& aDC,
                                        const QString& aHistorico, const QString& aDocumento, const QString& aTerminal,
                                        int aIDConta, int aIDOperador)
{
    SQLInserirValorBanco(conexao(), empresaSessao(), aVencimento, aValorDebito, aValorCredito, aQuitado, aPlanoConta, aDC,
                         aHistorico, aDocumento, aTerminal, aIDConta, aIDOperador);
}

// Writes one current-account movement. As in the cash version, the connection and company come
// from the caller, so the row can be part of a larger transaction and does not depend on the
// session.
void TUtilitarios::SQLInserirValorBanco(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aVencimento,
                                        Money aValorDebito, Money aValorCredito, const QString& aQuitado, int aPlanoConta,
                                        const QString& aDC, const QString& aHistorico, const QString& aDocumento,
                                        const QString& aTerminal, int aIDConta, int aIDOperador)
{
    escrever("SQLInserirValorBanco", [&] {
        // The movement is always dated today; only the due date comes from the caller. MES and ANO
        // follow this day too, so a payment due next month still counts in the current month.
        const QDate hoje = QDate::currentDate();
        // One reading serves the creation and the update stamp, so a new row starts with the two
        // equal.
        const QDateTime agora = QDateTime::currentDateTime();
        // Column list, placeholders and the parameters below must be changed together, since the
        // values are matched by name. The ids here are stored as passed, without the NULL rule of
        // the cash rows: an account of 0 is written as 0.
        aConexao.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, DATA, DATA_VENCIMENTO, DATA_CRIACAO, "
                                "DATA_ATUALIZACAO, DOCUMENTO, CTA_CORRENTE, PLN_CONTA, DC, HISTORICO, VLR_CREDITO, VLR_DEBITO, "
                                "MES, ANO, EFETIVADO, ID_USUARIO, NOME_TERMINAL) VALUES (:EMPRESA, :DATA, :DATA_VENCIMENTO, "
                                ":DATA_CRIACAO, :DATA_ATUALIZACAO, :DOCUMENTO, :CTA_CORRENTE, :PLN_CONTA, :DC, :HISTORICO, "
                                ":VLR_CREDITO, :VLR_DEBITO, :MES, :ANO, :EFETIVADO, :ID_USUARIO, :NOME_TERMINAL)"),
                 {{QStringLiteral("EMPRESA"), aEmpresa},
                  {QStringLiteral("DATA"), hoje},
                  {QStringLiteral("DATA_VENCIMENTO"), vencimentoOuHoje(aVencimento)},
                  {QStringLiteral("DATA_CRIACAO"), agora},
                  {QStringLiteral("DATA_ATUALIZACAO"), agora},
                  {QStringLiteral("DOCUMENTO"), aDocumento},
                  {QStringLiteral("CTA_CORRENTE"), aIDConta},
                  {QStringLiteral("PLN_CONTA"), QString::number(aPlanoConta)},
                  {QStringLiteral("DC"), aDC},
                  {QStringLiteral("HISTORICO"), aHistorico},
                  {QStringLiteral("VLR_CREDITO"), aValorCredito},
                  {QStringLiteral("VLR_DEBITO"), aValorDebito},
                  {QStringLiteral("MES"), hoje.month()},
                  {QStringLiteral("ANO"), hoje.year()},
                  {QStringLiteral("EFETIVADO"), aQuitado},
                  {QStringLiteral("ID_USUARIO"), aIDOperador},
                  {QStringLiteral("NOME_TERMINAL"), aTerminal}});
    });
}

// Writes one movement of the safe for the session's company. Some arguments do not land where
// their names suggest: aPlanoConta carries the cash id and goes to ID_CAIXA, aDocumento goes to
// ESPECIE, aIDConta to ID_COFRE and aQuitado to CONFERIDO. Swapping arguments by name alone would
// put values in the wrong columns.
void TUtilitarios::SQLInserirValorCofre(const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                        const QString& aQuitado, const QString& aPlanoConta, const QString& aDC,
                                        const QString& aHistorico, const QString& aDocumento, const QString& aTerminal,
                                        int aIDConta, int aIDOperador)
{
    escrever("SQLInserirValorCofre", [&] {
        bool ok = false;
        // A blank text means no cash id and is stored as 0: "" gives 0 and " 12 " gives 12.
        const int caixa = aPlanoConta.trimmed().isEmpty() ? 0 : aPlanoConta.trimmed().toInt(&ok);
        // The flag is still false for a blank text because no conversion ran, hence the second
        // test for blank. Text such as "1.02" is refused here, before the insert, so no row is
        // written under a cash id that could not be read.
        if (!aPlanoConta.trimmed().isEmpty() && !ok)
            throw zorv::ArgumentError(QStringLiteral("Caixa inválido para o movimento do cofre: %1").arg(aPlanoConta));
        // The amounts are stored as given beside DC, and the due date falls back to today when
        // invalid. ID_CAIXA is the column by which SQLExcluirCaixaCofre and
        // SQLUpdateCofreConferido later find these rows.
        executar(QStringLiteral("INSERT INTO COFRE_MOVIMENTO (ID_EMPRESA, DATA_LANCAMENTO, DATA_VENCIMENTO, ESPECIE, ID_COFRE, "
                                "ID_CAIXA, DC, HISTORICO, VL_CREDITO, VL_DEBITO, CONFERIDO, ID_USUARIO, NOME_TERMINAL) VALUES "
                                "(:ID_EMPRESA, :DATA_LANCAMENTO, :DATA_VENCIMENTO, :ESPECIE, :ID_COFRE, :ID_CAIXA, :DC, "
                                ":HISTORICO, :VL_CREDITO, :VL_DEBITO, :CONFERIDO, :ID_USUARIO, :NOME_TERMINAL)"),
                 {{QStringLiteral("ID_EMPRESA"), empresaSessao()},
                  {QStringLiteral("DATA_LANCAMENTO"), QDate::currentDate()},
                  {QStringLiteral("DATA_VENCIMENTO"), vencimentoOuHoje(aVencimento)},
                  {QStringLiteral("ESPECIE"), aDocumento},
                  {QStringLiteral("ID_COFRE"), aIDConta},
                  {QStringLiteral("ID_CAIXA"), caixa},
                  {QStringLiteral("DC"), aDC},
                  {QStringLiteral("HISTORICO"), aHistorico},
                  {QStringLiteral("VL_CREDITO"), aValorCredito},
                  {QStringLiteral("VL_DEBITO"), aValorDebito},
                  {QStringLiteral("CONFERIDO"), aQuitado},
                  {QStringLiteral("ID_USUARIO"), aIDOperador},
                  {QStringLiteral("NOME_TERMINAL"), aTerminal}});
    });
}

// Removes the safe's movements that came from one cash id. The company is an argument here, not
// the session's, so the caller decides whose rows go.
void TUtilitarios::SQLExcluirCaixaCofre(int aCaixa, int aEmpresa)
{
    // Movements saved without a cash id carry 0, so deleting by 0 would remove all of those for
    // the company at once.
    if (aCaixa <= 0) return;
    escrever("SQLExcluirCaixaCofre", [&] {
        executar(QStringLiteral("DELETE FROM COFRE_MOVIMENTO WHERE ID_EMPRESA=:ID_EMPRESA AND ID_CAIXA=:ID_CAIXA"),
                 {{QStringLiteral("ID_EMPRESA"), aEmpresa}, {QStringLiteral("ID_CAIXA"), aCaixa}});
    });
}

// Sets the checked status on every movement of one cash id, not on a single row; aStatus is
// written as passed.
void TUtilitarios::SQLUpdateCofreConferido(int aIDCaixa, const QString& aStatus)
{
    // The same 0 marks movements without a cash id, and without this exit they would all change
    // status together.
    if (aIDCaixa == 0) return;
    escrever("SQLUpdateCofreConferido", [&] {
        executar(QStringLiteral("UPDATE COFRE_MOVIMENTO SET CONFERIDO=:CONFERIDO WHERE ID_CAIXA=:ID_CAIXA"),
                 {{QStringLiteral("CONFERIDO"), aStatus}, {QStringLiteral("ID_CAIXA"), aIDCaixa}});
    });
}

// Adds or removes the complementary instalment of a partly settled receivable. Undoing it takes
// the same date, document, customer, seller and session company as the insert, because those
// values are the only key the delete has.
void TUtilitarios::pContasReceberBaixaParcial(int ncliente, int nVendedor, const QDate& nData, const QDate& nVencimento,
                                              const QString& nNotafiscal, const QString& nDocumento, Money nNovoValor,
                                              const QString& nPlanoConta, int nforma_pagto, const QString& wAcao)
{
    escrever("pContasReceberBaixaParcial", [&] {
        // The suffix is added before the branch so that insert and delete build the same key:
        // "1234/1" is stored and searched for as "1234/1-(P)". Callers pass the plain document;
        // passing the suffixed one would add the mark twice and match nothing.
        const QString documento = nDocumento + QStringLiteral("-(P)");
        // Only an exact capital "D" deletes; any other action, a lower-case "d" or an empty text
        // included, inserts a row.
        if (wAcao == u"D") {
            // The insert leaves an absent customer or seller NULL: NULL matches NULL here.
            executar(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND DOCUMENTO=:DOCUMENTO "
                                    "AND COMPLEMENTAR='SIM' AND CLIENTE IS NOT DISTINCT FROM :CLIENTE "
                                    "AND VENDEDOR IS NOT DISTINCT FROM :VENDEDOR"),
                     {{QStringLiteral("EMPRESA"), empresaSessao()},
                      {QStringLiteral("DATA"), nData},
                      {QStringLiteral("DOCUMENTO"), documento},
                      {QStringLiteral("CLIENTE"), sePositivo(ncliente)},
                      {QStringLiteral("VENDEDOR"), sePositivo(nVendedor)}});
            // Leaves the callback, so a delete is never followed by the insert below.
            return;
        }
        // COMPLEMENTAR is fixed to 'SIM', the value the delete above requires, so only rows
        // created in this way can be removed by it. The history keeps the plain document, and a
        // customer or seller of zero or less is left NULL. The due date is written as given,
        // without the fallback to today.
        executar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, "
                                "VALOR, PLANO_CONTAS, FORMA_PAGTO, HISTORICO, COMPLEMENTAR) VALUES (:EMPRESA, :CLIENTE, "
                                ":VENDEDOR, :DATA, :VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :PLANO_CONTAS, :FORMA_PAGTO, "
                                ":HISTORICO, 'SIM')"),
                 {{QStringLiteral("EMPRESA"), empresaSessao()},
                  {QStringLiteral("CLIENTE"), sePositivo(ncliente)},
                  {QStringLiteral("VENDEDOR"), sePositivo(nVendedor)},
                  {QStringLiteral("DATA"), nData},
                  {QStringLiteral("VENCIMENTO"), nVencimento},
                  {QStringLiteral("NOTAFISCAL"), nNotafiscal},
                  {QStringLiteral("DOCUMENTO"), documento},
                  {QStringLiteral("VALOR"), nNovoValor},
                  {QStringLiteral("PLANO_CONTAS"), nPlanoConta},
                  {QStringLiteral("FORMA_PAGTO"), nforma_pagto},
                  {QStringLiteral("HISTORICO"), QStringLiteral("(PARCELA COMPLEMENTAR) ") + nDocumento}});
    });
}

// The payable counterpart of pContasReceberBaixaParcial, with the same action rule but a different
// key: the document gets no suffix and the history text comes from the caller.
void TUtilitarios::pContasPagarBaixaParcial(int nfornecedor, const QDate& nData, const QDate& nVencimento,
                                            const QString& nNotafiscal, const QString& nDocumento, Money nNovoValor,
                                            const QString& nPlanoConta, int nforma_pagto, const QString& shitorico,
                                            const QString& wAcao)
{
    escrever("pContasPagarBaixaParcial", [&] {
        // Since the complementary row can bear the same document as the original payable,
        // COMPLEMENTAR='SIM' is what keeps the original out of the delete. Dropping that condition
        // would remove both.
        if (wAcao == u"D") {
            executar(QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND FORNECEDOR=:FORNECEDOR "
                                    "AND DOCUMENTO=:DOCUMENTO AND COMPLEMENTAR='SIM'"),
                     {{QStringLiteral("EMPRESA"), empresaSessao()},
                      {QStringLiteral("DATA"), nData},
                      {QStringLiteral("FORNECEDOR"), nfornecedor},
                      {QStringLiteral("DOCUMENTO"), nDocumento}});
            // Ends the callback after the delete; the insert is for the other actions only.
            return;
        }
        // The supplier is stored as passed, even when 0, so the delete can compare it with a plain
        // equals sign. If it were written as NULL here, as the receivables do for the customer,
        // that delete would no longer find the row.
        executar(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, VALOR, "
                                "PLANO_CONTAS, FORMA_PAGTO, HISTORICO, COMPLEMENTAR) VALUES (:EMPRESA, :FORNECEDOR, :DATA, "
                                ":VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :PLANO_CONTAS, :FORMA_PAGTO, :HISTORICO, 'SIM')"),
                 {{QStringLiteral("EMPRESA"), empresaSessao()},
                  {QStringLiteral("FORNECEDOR"), nfornecedor},
                  {QStringLiteral("DATA"), nData},
                  {QStringLiteral("VENCIMENTO"), nVencimento},
                  {QStringLiteral("NOTAFISCAL"), nNotafiscal},
                  {QStringLiteral("DOCUMENTO"), nDocumento},
                  {QStringLiteral("VALOR"), nNovoValor},
                  {QStringLiteral("PLANO_CONTAS"), nPlanoConta},
                  {QStringLiteral("FORMA_PAGTO"), nforma_pagto},
                  {QStringLiteral("HISTORICO"), shitorico}});
    });
}

// Marks the receivables of a sale as cancelled and keeps the rows, unlike SQLExcluirCtaReceber,
// which deletes them. The open balance becomes zero, a payment date already present is kept, and a
// missing one takes today's date. The rows are found by the sale id alone.
void TUtilitarios::CencelaParcela(int AIdVenda)
{
    // The update marks its rows with reason 999 and skips those that have it, so a second call
    // does not append the note twice. The IS NULL test is needed because NULL <> 999 is not true
    // in SQL. The COALESCE on the note matters as well: joining text to NULL gives NULL. For sale
    // 45 the added text begins " - CANCELADO VENDA ID:45 EM ".
    escrever("CancelarParcelas", [&] {
        // Cancelling is a state of its own: what was paid stays recorded as paid.
        executar(QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = :QUITADO, DATA_PAGTO = COALESCE(DATA_PAGTO, :DATA_CANCELAMENTO), "
                                "VALOR_SALDO = 0, MOTIVO_BAIXA = 999, OBSERVACAO = COALESCE(OBSERVACAO, '') || "
                                "' - CANCELADO VENDA ID:' || :ID_TEXTO || ' EM ' || :DATA_HORA_CANCELAMENTO "
                                "WHERE IDVENDA = :IDVENDA AND (MOTIVO_BAIXA IS NULL OR MOTIVO_BAIXA <> 999)"),
                 {{QStringLiteral("QUITADO"), QStringLiteral("CENCELADO")},
                  {QStringLiteral("DATA_CANCELAMENTO"), QDate::currentDate()},
                  {QStringLiteral("IDVENDA"), AIdVenda},
                  {QStringLiteral("ID_TEXTO"), QString::number(AIdVenda)},
                  {QStringLiteral("DATA_HORA_CANCELAMENTO"),
                   QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))}});
    });
}

// Deletes the receivables of a sale outright, paid ones included, within the session's company.
// Where the history must remain, CencelaParcela is the routine to use.
void TUtilitarios::SQLExcluirCtaReceber(int aIDVenda)
{
    // Zero or a negative id stands for no sale, so nothing is run.
    if (aIDVenda <= 0) return;
    escrever("SQLExcluirCtaReceber", [&] {
        executar(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA"),
                 {{QStringLiteral("EMPRESA"), empresaSessao()}, {QStringLiteral("IDVENDA"), aIDVenda}});
    });
}

// Does for the card rows of a sale what SQLExcluirCtaReceber does for its receivables. The two are
// separate calls, and neither triggers the other.
void TUtilitarios::SQLExcluirCtaCartao(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    escrever("SQLExcluirCtaCartao", [&] {
        executar(QStringLiteral("DELETE FROM FIN_CARTAO WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA"),
                 {{QStringLiteral("EMPRESA"), empresaSessao()}, {QStringLiteral("IDVENDA"), aIDVenda}});
    });
}

// Adds up the instalments of a sale for one payment kind. aTipo is compared exactly with ESPECIE,
// so case and blanks count. Instalments of 100.00 and 50.00 under the same kind give 150.00.
Money TUtilitarios::SQLGetValorParcelas(int aIDVenda, const QString& aTipo)
{
    if (aIDVenda <= 0) return Money();
    // Declared outside the callback because the result is assigned inside it; until the query has
    // answered, it holds zero.
    Money total;
    escrever("SQLGetValorParcelas", [&] {
        total = conexao()
                    .scalar(QStringLiteral("SELECT SUM(VALOR) AS VALOR FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND "
                                           "IDVENDA=:IDVENDA AND ESPECIE=:ESPECIE"),
                            {{QStringLiteral("EMPRESA"), empresaSessao()},
                             {QStringLiteral("IDVENDA"), aIDVenda},
                             {QStringLiteral("ESPECIE"), aTipo}})
                    .toMoney();
    });
    return total;
}

// Reads the name of a payment form as stored, without trimming or upper-casing; GetTipoPagamento
// reads the type from the same table.
QString TUtilitarios::GetFormaPagamento(int aID)
{
    try {
        return conexao()
            .scalar(QStringLiteral("SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO=:CODIGO"), {{QStringLiteral("CODIGO"), aID}})
            .toString();
    } catch (const std::exception& e) {
        // The error is logged and an empty text returned, so a caller cannot tell a failed read
        // from a form without a name.
        TratarErroSQL(QStringLiteral("GetFormaPagamento"), e);
        return {};
    }
}
