// Cash, safe, bank and finance rows of sales and of the back office.
#include "domain/TMovimentosFinanceiros.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

namespace {

// An id written only when it is one.
Value sePositivo(int v) { return v > 0 ? Value(v) : Value(); }

QDate vencimentoOuHoje(const QDate& d) { return d.isValid() ? d : QDate::currentDate(); }

} // namespace

void TMovimentosFinanceiros::SQLInserirControleCaixa(zorv::db::Connection& aConexao, const TMovimentoCaixa& m)
{
    const QDate hoje = QDate::currentDate();
    aConexao.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (EMPRESA, DATA, DOCUMENTO, CONTACAIXA, PLN_CONTA, DC, HISTORICO, "
                                    "VLR_CREDITO, VLR_DEBITO, MES, ANO, FORMA_PAGTO, EFETIVADO, ID_USUARIO, ESPECIE, ID_VENDA, "
                                    "ID_BANDCARTAO, NOME_TERMINAL, TIPO_MOVIMENTO, NOTAFISCAL, ID_CLIENTE, ID_CAIXA) VALUES "
                                    "(:EMPRESA, :DATA, :DOCUMENTO, :CONTACAIXA, :PLN_CONTA, :DC, :HISTORICO, :VLR_CREDITO, "
                                    ":VLR_DEBITO, :MES, :ANO, :FORMA_PAGTO, :EFETIVADO, :ID_USUARIO, :ESPECIE, :ID_VENDA, "
                                    ":ID_BANDCARTAO, :NOME_TERMINAL, :TIPO_MOVIMENTO, :NOTAFISCAL, :ID_CLIENTE, :ID_CAIXA)"),
                     {{QStringLiteral("EMPRESA"), m.Empresa},
                      {QStringLiteral("DATA"), hoje},
                      {QStringLiteral("DOCUMENTO"), QString::number(m.Venda)},
                      {QStringLiteral("CONTACAIXA"), m.Caixa},
                      {QStringLiteral("PLN_CONTA"), QString::number(m.PlanoConta)},
                      {QStringLiteral("DC"), m.DC},
                      {QStringLiteral("HISTORICO"), m.Historico},
                      {QStringLiteral("VLR_CREDITO"), m.Credito},
                      {QStringLiteral("VLR_DEBITO"), m.Debito},
                      {QStringLiteral("MES"), hoje.month()},
                      {QStringLiteral("ANO"), hoje.year()},
                      {QStringLiteral("FORMA_PAGTO"), sePositivo(m.FormaPagamento)},
                      {QStringLiteral("EFETIVADO"), m.Efetivado},
                      {QStringLiteral("ID_USUARIO"), m.Operador},
                      {QStringLiteral("ESPECIE"), m.Especie},
                      {QStringLiteral("ID_VENDA"), sePositivo(m.Venda)},
                      {QStringLiteral("ID_BANDCARTAO"), sePositivo(m.Bandeira)},
                      {QStringLiteral("NOME_TERMINAL"), m.Terminal},
                      {QStringLiteral("TIPO_MOVIMENTO"), m.TipoMovimento},
                      {QStringLiteral("NOTAFISCAL"), m.NotaFiscal > 0 ? Value(QString::number(m.NotaFiscal)) : Value()},
                      {QStringLiteral("ID_CLIENTE"), sePositivo(m.Cliente)},
                      {QStringLiteral("ID_CAIXA"), m.Caixa}});
}

void TMovimentosFinanceiros::SQLInserirValorBanco(zorv::db::Connection& aConexao, const TMovimentoBanco& m)
{
    const QDate hoje = QDate::currentDate();
    const QDateTime agora = QDateTime::currentDateTime();
    aConexao.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, DATA, DATA_VENCIMENTO, DATA_CRIACAO, "
                                    "DATA_ATUALIZACAO, DOCUMENTO, CTA_CORRENTE, PLN_CONTA, DC, HISTORICO, VLR_CREDITO, VLR_DEBITO, "
                                    "MES, ANO, EFETIVADO, ID_USUARIO, NOME_TERMINAL) VALUES (:EMPRESA, :DATA, :DATA_VENCIMENTO, "
                                    ":DATA_CRIACAO, :DATA_ATUALIZACAO, :DOCUMENTO, :CTA_CORRENTE, :PLN_CONTA, :DC, :HISTORICO, "
                                    ":VLR_CREDITO, :VLR_DEBITO, :MES, :ANO, :EFETIVADO, :ID_USUARIO, :NOME_TERMINAL)"),
                     {{QStringLiteral("EMPRESA"), m.Empresa},
                      {QStringLiteral("DATA"), hoje},
                      {QStringLiteral("DATA_VENCIMENTO"), vencimentoOuHoje(m.Vencimento)},
                      {QStringLiteral("DATA_CRIACAO"), agora},
                      {QStringLiteral("DATA_ATUALIZACAO"), agora},
                      {QStringLiteral("DOCUMENTO"), m.Documento},
                      {QStringLiteral("CTA_CORRENTE"), m.Conta},
                      {QStringLiteral("PLN_CONTA"), QString::number(m.PlanoConta)},
                      {QStringLiteral("DC"), m.DC},
                      {QStringLiteral("HISTORICO"), m.Historico},
                      {QStringLiteral("VLR_CREDITO"), m.Credito},
                      {QStringLiteral("VLR_DEBITO"), m.Debito},
                      {QStringLiteral("MES"), hoje.month()},
                      {QStringLiteral("ANO"), hoje.year()},
                      {QStringLiteral("EFETIVADO"), m.Efetivado},
                      {QStringLiteral("ID_USUARIO"), m.Operador},
                      {QStringLiteral("NOME_TERMINAL"), m.Terminal}});
}

void TMovimentosFinanceiros::SQLInserirValorCofre(zorv::db::Connection& aConexao, const TMovimentoCofre& m)
{
    aConexao.execute(QStringLiteral("INSERT INTO COFRE_MOVIMENTO (ID_EMPRESA, DATA_LANCAMENTO, DATA_VENCIMENTO, ESPECIE, ID_COFRE, "
                                    "ID_CAIXA, DC, HISTORICO, VL_CREDITO, VL_DEBITO, CONFERIDO, ID_USUARIO, NOME_TERMINAL) VALUES "
                                    "(:ID_EMPRESA, :DATA_LANCAMENTO, :DATA_VENCIMENTO, :ESPECIE, :ID_COFRE, :ID_CAIXA, :DC, "
                                    ":HISTORICO, :VL_CREDITO, :VL_DEBITO, :CONFERIDO, :ID_USUARIO, :NOME_TERMINAL)"),
                     {{QStringLiteral("ID_EMPRESA"), m.Empresa},
                      {QStringLiteral("DATA_LANCAMENTO"), QDate::currentDate()},
                      {QStringLiteral("DATA_VENCIMENTO"), vencimentoOuHoje(m.Vencimento)},
                      {QStringLiteral("ESPECIE"), m.Especie},
                      {QStringLiteral("ID_COFRE"), m.Cofre},
                      {QStringLiteral("ID_CAIXA"), m.Caixa},
                      {QStringLiteral("DC"), m.DC},
                      {QStringLiteral("HISTORICO"), m.Historico},
                      {QStringLiteral("VL_CREDITO"), m.Credito},
                      {QStringLiteral("VL_DEBITO"), m.Debito},
                      {QStringLiteral("CONFERIDO"), m.Conferido},
                      {QStringLiteral("ID_USUARIO"), m.Operador},
                      {QStringLiteral("NOME_TERMINAL"), m.Terminal}});
}

void TMovimentosFinanceiros::SQLExcluirCaixaCofre(zorv::db::Connection& aConexao, int aCaixa, int aEmpresa)
{
    if (aCaixa <= 0) return;
    aConexao.execute(QStringLiteral("DELETE FROM COFRE_MOVIMENTO WHERE ID_EMPRESA=:ID_EMPRESA AND ID_CAIXA=:ID_CAIXA"),
                     {{QStringLiteral("ID_EMPRESA"), aEmpresa}, {QStringLiteral("ID_CAIXA"), aCaixa}});
}

void TMovimentosFinanceiros::SQLUpdateCofreConferido(zorv::db::Connection& aConexao, int aIDCaixa, const QString& aStatus)
{
    if (aIDCaixa == 0) return;
    aConexao.execute(QStringLiteral("UPDATE COFRE_MOVIMENTO SET CONFERIDO=:CONFERIDO WHERE ID_CAIXA=:ID_CAIXA"),
                     {{QStringLiteral("CONFERIDO"), aStatus}, {QStringLiteral("ID_CAIXA"), aIDCaixa}});
}

void TMovimentosFinanceiros::ContasReceberBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& p, bool aExcluir)
{
    const QString documento = p.Documento + QStringLiteral("-(P)");
    if (aExcluir) {
        // The insert leaves an absent customer or seller NULL: NULL matches NULL here.
        aConexao.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND DOCUMENTO=:DOCUMENTO "
                                        "AND COMPLEMENTAR='SIM' AND CLIENTE IS NOT DISTINCT FROM :CLIENTE "
                                        "AND VENDEDOR IS NOT DISTINCT FROM :VENDEDOR"),
                         {{QStringLiteral("EMPRESA"), p.Empresa},
                          {QStringLiteral("DATA"), p.Data},
                          {QStringLiteral("DOCUMENTO"), documento},
                          {QStringLiteral("CLIENTE"), sePositivo(p.Pessoa)},
                          {QStringLiteral("VENDEDOR"), sePositivo(p.Vendedor)}});
        return;
    }
    aConexao.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, "
                                    "VALOR, PLANO_CONTAS, FORMA_PAGTO, HISTORICO, COMPLEMENTAR) VALUES (:EMPRESA, :CLIENTE, "
                                    ":VENDEDOR, :DATA, :VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :PLANO_CONTAS, :FORMA_PAGTO, "
                                    ":HISTORICO, 'SIM')"),
                     {{QStringLiteral("EMPRESA"), p.Empresa},
                      {QStringLiteral("CLIENTE"), sePositivo(p.Pessoa)},
                      {QStringLiteral("VENDEDOR"), sePositivo(p.Vendedor)},
                      {QStringLiteral("DATA"), p.Data},
                      {QStringLiteral("VENCIMENTO"), p.Vencimento},
                      {QStringLiteral("NOTAFISCAL"), p.NotaFiscal},
                      {QStringLiteral("DOCUMENTO"), documento},
                      {QStringLiteral("VALOR"), p.Valor},
                      {QStringLiteral("PLANO_CONTAS"), p.PlanoConta},
                      {QStringLiteral("FORMA_PAGTO"), p.FormaPagamento},
                      {QStringLiteral("HISTORICO"), QStringLiteral("(PARCELA COMPLEMENTAR) ") + p.Documento}});
}

void TMovimentosFinanceiros::ContasPagarBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& p, bool aExcluir)
{
    if (aExcluir) {
        aConexao.execute(QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND FORNECEDOR=:FORNECEDOR "
                                        "AND DOCUMENTO=:DOCUMENTO AND COMPLEMENTAR='SIM'"),
                         {{QStringLiteral("EMPRESA"), p.Empresa},
                          {QStringLiteral("DATA"), p.Data},
                          {QStringLiteral("FORNECEDOR"), p.Pessoa},
                          {QStringLiteral("DOCUMENTO"), p.Documento}});
        return;
    }
    aConexao.execute(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, VALOR, "
                                    "PLANO_CONTAS, FORMA_PAGTO, HISTORICO, COMPLEMENTAR) VALUES (:EMPRESA, :FORNECEDOR, :DATA, "
                                    ":VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :PLANO_CONTAS, :FORMA_PAGTO, :HISTORICO, 'SIM')"),
                     {{QStringLiteral("EMPRESA"), p.Empresa},
                      {QStringLiteral("FORNECEDOR"), p.Pessoa},
                      {QStringLiteral("DATA"), p.Data},
                      {QStringLiteral("VENCIMENTO"), p.Vencimento},
                      {QStringLiteral("NOTAFISCAL"), p.NotaFiscal},
                      {QStringLiteral("DOCUMENTO"), p.Documento},
                      {QStringLiteral("VALOR"), p.Valor},
                      {QStringLiteral("PLANO_CONTAS"), p.PlanoConta},
                      {QStringLiteral("FORMA_PAGTO"), p.FormaPagamento},
                      {QStringLiteral("HISTORICO"), p.Historico}});
}

void TMovimentosFinanceiros::CencelaParcela(zorv::db::Connection& aConexao, int AIdVenda)
{
    // Cancelling is a state of its own: what was paid stays recorded as paid.
    aConexao.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = :QUITADO, DATA_PAGTO = COALESCE(DATA_PAGTO, :DATA_CANCELAMENTO), "
                                    "VALOR_SALDO = 0, MOTIVO_BAIXA = 999, OBSERVACAO = COALESCE(OBSERVACAO, '') || "
                                    "' - CANCELADO VENDA ID:' || :ID_TEXTO || ' EM ' || :DATA_HORA_CANCELAMENTO "
                                    "WHERE IDVENDA = :IDVENDA AND (MOTIVO_BAIXA IS NULL OR MOTIVO_BAIXA <> 999)"),
                     {{QStringLiteral("QUITADO"), QStringLiteral("CENCELADO")},
                      {QStringLiteral("DATA_CANCELAMENTO"), QDate::currentDate()},
                      {QStringLiteral("IDVENDA"), AIdVenda},
                      {QStringLiteral("ID_TEXTO"), QString::number(AIdVenda)},
                      {QStringLiteral("DATA_HORA_CANCELAMENTO"),
                       QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))}});
}

void TMovimentosFinanceiros::SQLExcluirCtaReceber(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    aConexao.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA"),
                     {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}});
}

void TMovimentosFinanceiros::SQLExcluirCtaCartao(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    aConexao.execute(QStringLiteral("DELETE FROM FIN_CARTAO WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA"),
                     {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}});
}

Money TMovimentosFinanceiros::SQLGetValorParcelas(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, const QString& aTipo)
{
    if (aIDVenda <= 0) return Money();
    return aConexao
        .scalar(QStringLiteral("SELECT SUM(VALOR) AS VALOR FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND "
                               "IDVENDA=:IDVENDA AND ESPECIE=:ESPECIE"),
                {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}, {QStringLiteral("ESPECIE"), aTipo}})
        .toMoney();
}

QString TMovimentosFinanceiros::GetFormaPagamento(zorv::db::Connection& aConexao, int aID)
{
    return aConexao.scalar(QStringLiteral("SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO=:CODIGO"), {{QStringLiteral("CODIGO"), aID}})
        .toString();
}
