// Receivable and payable titles: lists, one title, the entry by hand, the open register.
#include "domain/TTitulosFinanceiros.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "platform/db/Query.h"

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;

namespace {

QString tabela(TLadoTitulo l)
{
    return l == TLadoTitulo::Receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR");
}

QString colunaPessoa(TLadoTitulo l)
{
    return l == TLadoTitulo::Receber ? QStringLiteral("CLIENTE") : QStringLiteral("FORNECEDOR");
}

// The columns of TTitulo in the order lerTitulo reads them.
QString colunas(TLadoTitulo l)
{
    const bool r = l == TLadoTitulo::Receber;
    return QStringLiteral("CODIGO, EMPRESA, COALESCE(%1, 0), %2, TRIM(COALESCE(DOCUMENTO, '')), COALESCE(NOTAFISCAL, ''), "
                          "COALESCE(NOSSONUMERO, ''), COALESCE(TIPO, ''), %3, COALESCE(HISTORICO, ''), "
                          "COALESCE(OBSERVACAO, ''), TRIM(COALESCE(QUITADO, 'NAO')), TRIM(COALESCE(PROTESTOSTATUS, 'NAO')), "
                          "TRIM(COALESCE(BANCO_CAIXA, '')), %4, DATA, VENCIMENTO, DATA_PAGTO, COALESCE(VALOR, 0), "
                          "COALESCE(VALOR_SALDO, 0), COALESCE(VALOR_PAGO, 0), COALESCE(DESCONTO, 0), "
                          "COALESCE(DESCONTOVALOR, 0), COALESCE(DESPESAS_JUROS, 0), COALESCE(DESPESAS_JUROSVALOR, 0), "
                          "COALESCE(DESPESAS_MULTA, 0), COALESCE(DESPESAS_CARTORIO, 0), COALESCE(DESPESAS_BOLETO, 0), "
                          "COALESCE(DESPESAS_TOTAL, 0), COALESCE(ID_PLANO_CONTA, 0), COALESCE(CONTA_CREDITO, 0), "
                          "COALESCE(COMPLEMENTAR, 'NAO')")
        .arg(colunaPessoa(l), r ? QStringLiteral("COALESCE(VENDEDOR, 0)") : QStringLiteral("0"),
             r ? QStringLiteral("COALESCE(ESPECIE, '')") : QStringLiteral("''"),
             r ? QStringLiteral("COALESCE(STATUS_RECEBIMENTO, '')") : QStringLiteral("''"));
}

TTitulo lerTitulo(const Query& q)
{
    TTitulo t;
    int i = 0;
    t.Codigo = q.value(i++).toInt();
    t.Empresa = q.value(i++).toInt();
    t.Pessoa = q.value(i++).toInt();
    t.Vendedor = q.value(i++).toInt();
    t.Documento = q.value(i++).toString();
    t.NotaFiscal = q.value(i++).toString().trimmed();
    t.NossoNumero = q.value(i++).toString().trimmed();
    t.Tipo = q.value(i++).toString().trimmed();
    t.Especie = q.value(i++).toString().trimmed();
    t.Historico = q.value(i++).toString();
    t.Observacao = q.value(i++).toString();
    t.Quitado = q.value(i++).toString();
    t.ProtestoStatus = q.value(i++).toString();
    t.BancoCaixa = q.value(i++).toString();
    t.StatusRecebimento = q.value(i++).toString().trimmed();
    t.Data = q.value(i++).toDate();
    t.Vencimento = q.value(i++).toDate();
    t.DataPagamento = q.value(i++).toDate();
    t.Valor = q.value(i++).toMoney();
    t.ValorSaldo = q.value(i++).toMoney();
    t.ValorPago = q.value(i++).toMoney();
    t.Desconto = q.value(i++).toMoney();
    t.DescontoValor = q.value(i++).toMoney();
    t.Juros = q.value(i++).toMoney();
    t.JurosValor = q.value(i++).toMoney();
    t.Multa = q.value(i++).toMoney();
    t.Cartorio = q.value(i++).toMoney();
    t.Boleto = q.value(i++).toMoney();
    t.DespesasTotal = q.value(i++).toMoney();
    t.IdPlanoConta = q.value(i++).toInt();
    t.ContaCredito = q.value(i++).toInt();
    t.Complementar = q.value(i++).toString().trimmed() == u"SIM";
    return t;
}

QList<TTitulo> lista(Connection& c, TLadoTitulo lado, int empresa, int pessoa, const QString& quitado, const QString& ordem)
{
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE EMPRESA = :EMPRESA AND QUITADO = :QUITADO").arg(colunas(lado), tabela(lado));
    if (pessoa > 0) sql += QStringLiteral(" AND %1 = :PESSOA").arg(colunaPessoa(lado));
    if (lado == TLadoTitulo::Receber) sql += QStringLiteral(" AND COALESCE(ESPECIE, '') <> 'CARTAO'");
    sql += QStringLiteral(" ORDER BY ") + ordem;
    Query q(c, sql);
    q.bind(QStringLiteral("EMPRESA"), empresa).bind(QStringLiteral("QUITADO"), quitado);
    if (pessoa > 0) q.bind(QStringLiteral("PESSOA"), pessoa);
    q.open();
    QList<TTitulo> r;
    while (q.next()) r << lerTitulo(q);
    return r;
}

Value codigoOuNulo(int v)
{
    return v > 0 ? Value(v) : Value();
}

} // namespace

QList<TPessoaTitulo> TTitulosFinanceiros::Pessoas(Connection& aConexao, TLadoTitulo aLado)
{
    const bool receber = aLado == TLadoTitulo::Receber;
    QList<TPessoaTitulo> r;
    r << TPessoaTitulo{0, receber ? QStringLiteral("<Todos os Clientes>") : QStringLiteral("<Todos os Fornecedores>")};
    Query q(aConexao,
            receber ? QStringLiteral("SELECT CODIGO, TRIM(COALESCE(NOME, '')) || ' | ' || COALESCE(CPF_CNPJ, 'Sem documento') "
                                     "FROM CAD_CLIENTES WHERE CODIGO > 0 ORDER BY 2")
                    : QStringLiteral("SELECT CODIGO, TRIM(COALESCE(NOME, '')) || ' | ' || COALESCE(CPF_CNPJ, 'Sem CPF/CNPJ') "
                                     "FROM CAD_FORNECEDOR WHERE CODIGO > 0 AND ATIVO = 'SIM' ORDER BY 2"));
    q.open();
    while (q.next()) r << TPessoaTitulo{q.value(0).toInt(), q.value(1).toString()};
    return r;
}

QList<TTitulo> TTitulosFinanceiros::Carteira(Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aPessoa)
{
    return lista(aConexao, aLado, aEmpresa, aPessoa, QStringLiteral("NAO"),
                 aLado == TLadoTitulo::Receber ? QStringLiteral("CODIGO") : QStringLiteral("VENCIMENTO DESC, CODIGO"));
}

QList<TTitulo> TTitulosFinanceiros::Historico(Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aPessoa)
{
    return lista(aConexao, aLado, aEmpresa, aPessoa, QStringLiteral("SIM"), QStringLiteral("DATA_PAGTO DESC, CODIGO DESC"));
}

QList<TProdutoComprado> TTitulosFinanceiros::Produtos(Connection& aConexao, int aEmpresa, int aCliente)
{
    Query q(aConexao,
            QStringLiteral("SELECT I.ID_PRODUTO, V.EMISSAO, TRIM(COALESCE(I.DESCRICAO, '')), COALESCE(I.QUANTIDADE, 0), "
                           "COALESCE(I.VLR_UNIT, 0), COALESCE(I.VLR_DESCONTO, 0), COALESCE(I.VLR_TOTAL, 0) "
                           "FROM VENDAS V JOIN VENDAS_ITENS I ON I.CODIGO = V.CODIGO "
                           "WHERE V.EMPRESA = :EMPRESA AND V.ID_CLIENTE = :CLIENTE AND V.STATUS IN (%1) "
                           "ORDER BY V.EMISSAO DESC, V.CODIGO DESC")
                .arg(SituacoesConcluidasSql()));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CLIENTE"), aCliente).open();
    QList<TProdutoComprado> r;
    while (q.next())
        r << TProdutoComprado{q.value(0).toInt(),   q.value(1).toDate(),  q.value(2).toString(), q.value(3).toMoney(),
                              q.value(4).toMoney(), q.value(5).toMoney(), q.value(6).toMoney()};
    return r;
}

TTitulo TTitulosFinanceiros::Carregar(Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aCodigo)
{
    Query q(aConexao,
            QStringLiteral("SELECT %1 FROM %2 WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO").arg(colunas(aLado), tabela(aLado)));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CODIGO"), aCodigo).open();
    if (!q.next()) throw TErroNaoEncontrado(QStringLiteral("Primeiro você deve localize um documento"));
    TTitulo t = lerTitulo(q);
    q.close();
    return t;
}

QString TTitulosFinanceiros::NomePessoa(Connection& aConexao, TLadoTitulo aLado, int aCodigo)
{
    if (aCodigo <= 0) return {};
    return aConexao
        .scalar(QStringLiteral("SELECT TRIM(COALESCE(NOME, '')) FROM %1 WHERE CODIGO = :C")
                    .arg(aLado == TLadoTitulo::Receber ? QStringLiteral("CAD_CLIENTES") : QStringLiteral("CAD_FORNECEDOR")),
                {{QStringLiteral("C"), aCodigo}})
        .toString();
}

TTituloDigitado TTitulosFinanceiros::Novo(TLadoTitulo aLado, int aPessoa)
{
    TTituloDigitado t;
    t.Lado = aLado;
    t.Pessoa = aPessoa;
    t.Data = QDate::currentDate();
    t.Vencimento = t.Data.addDays(30);
    return t;
}

TCampoTitulo TTitulosFinanceiros::Conferir(const TTituloDigitado& t, QString* aMensagem)
{
    const bool receber = t.Lado == TLadoTitulo::Receber;
    auto recusa = [&](TCampoTitulo campo, const QString& texto) {
        if (aMensagem) *aMensagem = texto;
        return campo;
    };
    if (t.Pessoa <= 0)
        return recusa(TCampoTitulo::Pessoa, receber ? QStringLiteral("Selecione um cliente específico para incluir conta!")
                                                    : QStringLiteral("Informe o fornecedor do título."));
    if (!receber && t.Documento.trimmed().isEmpty())
        return recusa(TCampoTitulo::Documento, QStringLiteral("É Obrigatorio o numero do Documento!"));
    if (t.Valor <= Money()) return recusa(TCampoTitulo::Valor, QStringLiteral("É Obrigatorio inserir o valor!"));
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(t.Valor); !acima.isEmpty())
        return recusa(TCampoTitulo::Valor, acima);
    // Any valid date: a debt typed in late may be overdue already.
    if (!t.Vencimento.isValid()) return recusa(TCampoTitulo::Vencimento, QStringLiteral("Informe a data de vencimento."));
    return TCampoTitulo::Nenhum;
}

int TTitulosFinanceiros::Gravar(Connection& aConexao, int aEmpresa, const TTituloDigitado& aTitulo)
{
    // The value is stored in centavos (ABNT NBR 5891), as every amount.
    TTituloDigitado t = aTitulo;
    t.Valor = t.Valor.rounded(2);
    QString mensagem;
    if (Conferir(t, &mensagem) != TCampoTitulo::Nenhum) throw TErroValorInvalido(mensagem);
    const bool receber = t.Lado == TLadoTitulo::Receber;
    const QString protesto = t.ProtestoStatus.isEmpty() ? QStringLiteral("NAO") : t.ProtestoStatus;
    const QDate emissao = t.Data.isValid() ? t.Data : QDate::currentDate();
    zorv::db::Params p{{QStringLiteral("EMPRESA"), aEmpresa},
                       {QStringLiteral("PESSOA"), t.Pessoa},
                       {QStringLiteral("DATA"), emissao},
                       {QStringLiteral("VENCIMENTO"), t.Vencimento},
                       {QStringLiteral("NOTAFISCAL"), t.NotaFiscal.trimmed()},
                       {QStringLiteral("DOCUMENTO"), t.Documento.trimmed()},
                       {QStringLiteral("NOSSONUMERO"), t.NossoNumero.trimmed()},
                       {QStringLiteral("VALOR"), t.Valor},
                       {QStringLiteral("ID_PLANO_CONTA"), codigoOuNulo(t.IdPlanoConta)},
                       {QStringLiteral("HISTORICO"), t.Historico},
                       {QStringLiteral("OBSERVACAO"), t.Observacao},
                       {QStringLiteral("PROTESTOSTATUS"), protesto}};
    if (receber) p.emplace_back(QStringLiteral("VENDEDOR"), codigoOuNulo(t.Vendedor));
    const QString pessoa = colunaPessoa(t.Lado);
    if (t.Codigo <= 0) {
        const QString sql =
            receber
                ? QStringLiteral(
                    "INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, "
                    "NOSSONUMERO, VALOR, VALOR_SALDO, ID_PLANO_CONTA, HISTORICO, OBSERVACAO, PROTESTOSTATUS, "
                    "QUITADO, ESPECIE, TIPO, DATA_CRIACAO, DATA_ATUALIZACAO) VALUES (:EMPRESA, :PESSOA, :VENDEDOR, "
                    ":DATA, :VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :NOSSONUMERO, :VALOR, :VALOR, :ID_PLANO_CONTA, "
                    ":HISTORICO, :OBSERVACAO, :PROTESTOSTATUS, 'NAO', 'CREDITOLOJA', 'RECEBER', CURRENT_TIMESTAMP, "
                    "CURRENT_TIMESTAMP) RETURNING CODIGO")
                : QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, "
                                 "NOSSONUMERO, VALOR, VALOR_SALDO, ID_PLANO_CONTA, HISTORICO, OBSERVACAO, PROTESTOSTATUS, "
                                 "QUITADO, TIPO, DATA_CRIACAO, DATA_ATUALIZACAO) VALUES (:EMPRESA, :PESSOA, :DATA, :VENCIMENTO, "
                                 ":NOTAFISCAL, :DOCUMENTO, :NOSSONUMERO, :VALOR, :VALOR, :ID_PLANO_CONTA, :HISTORICO, "
                                 ":OBSERVACAO, :PROTESTOSTATUS, 'NAO', 'PAGAR', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
                                 "RETURNING CODIGO");
        return aConexao.scalar(sql, p).toInt();
    }
    p.emplace_back(QStringLiteral("CODIGO"), Value(t.Codigo));
    const qint64 n = aConexao.execute(
        QStringLiteral("UPDATE %1 SET %2 = :PESSOA, %3DATA = :DATA, VENCIMENTO = :VENCIMENTO, NOTAFISCAL = :NOTAFISCAL, "
                       "DOCUMENTO = :DOCUMENTO, NOSSONUMERO = :NOSSONUMERO, VALOR = :VALOR, VALOR_SALDO = :VALOR, "
                       "ID_PLANO_CONTA = :ID_PLANO_CONTA, HISTORICO = :HISTORICO, OBSERVACAO = :OBSERVACAO, "
                       "PROTESTOSTATUS = :PROTESTOSTATUS, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                       "WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO AND QUITADO = 'NAO'")
            .arg(tabela(t.Lado), pessoa, receber ? QStringLiteral("VENDEDOR = :VENDEDOR, ") : QString()),
        p);
    if (n == 0) throw TErroValorInvalido(QStringLiteral("Só um título em aberto desta empresa pode ser alterado."));
    return t.Codigo;
}

int TTitulosFinanceiros::CaixaAberto(Connection& aConexao, int aEmpresa, int aUsuario, const QString& aTerminal)
{
    return aConexao
        .scalar(QStringLiteral("SELECT FIRST 1 ID FROM CAIXA WHERE STATUS = 'ABERTO' AND ID_USUARIO = :U AND EMPRESA = :E "
                               "AND NOME_TERMINAL = :T ORDER BY DATA_ABRE_CAIXA DESC, ID DESC"),
                {{QStringLiteral("U"), aUsuario}, {QStringLiteral("E"), aEmpresa}, {QStringLiteral("T"), aTerminal}})
        .toInt();
}
