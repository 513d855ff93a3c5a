#include "domain/TContasPagarNFe.h"

#include "domain/TErrosDominio.h"

#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QDateTime>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// The letters and digits of a document, upper case: "123.456.789-09" and "12345678909" alike.
QString caracteres(const QString& documento)
{
    QString r;
    for (const QChar c : documento)
        if (c.isLetterOrNumber()) r += c.toUpper();
    return r;
}

// The same characters of a stored column, in SQL.
const char* const kDocumentoSql = "UPPER(REPLACE(REPLACE(REPLACE(REPLACE(CPF_CNPJ, '.', ''), '/', ''), '-', ''), ' ', ''))";

Value textoOuNulo(const Value& v)
{
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? Value() : Value(t);
}

const QString kAbertas = QStringLiteral("TRIM(COALESCE(QUITADO, 'NAO')) = 'NAO' AND COALESCE(VALOR_PAGO, 0) = 0");
const QString kNaoCanceladas = QStringLiteral("TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO'");

} // namespace

int TContasPagarNFe::Credor(Connection& aConexao, int aCliente)
{
    zorv::db::TransactionGuard posting(aConexao);
    std::vector<Value> c;
    zorv::db::retryOnUpdateConflict([&] {
        Query q(aConexao, QStringLiteral("SELECT NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, RG_IE, FONE, CELULAR, EMAIL, END_CEP, "
                                         "END_ENDERECO, END_NUMERO, END_COMPLEMENTO, END_BAIRRO, END_IDCIDADE, END_CIDADE, "
                                         "END_IDUF, END_UF FROM CAD_CLIENTES WHERE CODIGO = :C WITH LOCK"));
        q.bind(QStringLiteral("C"), aCliente).open();
        if (!q.next()) throw TErroValorInvalido(QStringLiteral("Cliente %1 não encontrado.").arg(aCliente));
        c = q.row();
    });
    const QString documento = caracteres(c[2].toString());
    if (documento.isEmpty())
        throw TErroValorInvalido(QStringLiteral("O cliente \"%1\" não tem CPF/CNPJ: a conta a pagar desta NF-e de entrada "
                                                "precisa do documento de quem recebe.\r\nInforme o CPF/CNPJ no cadastro do "
                                                "cliente.")
                                     .arg(c[0].toString().trimmed()));
    const Value existente =
        aConexao.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM CAD_FORNECEDOR WHERE %1 = :DOC ORDER BY CODIGO")
                            .arg(QLatin1String(kDocumentoSql)),
                        {{QStringLiteral("DOC"), documento}});
    if (!existente.isNull()) {
        posting.commit();
        return existente.toInt();
    }
    const QString ie = c[3].toString().trimmed();
    const int fornecedor =
        aConexao
            .scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (DATA_CADASTRO, NOME, TIPO, ATIVO, CPF_CNPJ, RG_IE, FONE, "
                                   "CELULAR, EMAIL, END_CEP, END_ENDERECO, END_NUMERO, END_COMPLEMENTO, END_BAIRRO, "
                                   "END_IDCIDADE, END_CIDADE, END_IDUF, END_UF) VALUES (CURRENT_DATE, :NOME, :TIPO, 'SIM', "
                                   ":DOC, :IE, :FONE, :CELULAR, :EMAIL, :CEP, :LGR, :NRO, :CPL, :BAIRRO, :IDCIDADE, :CIDADE, "
                                   ":IDUF, :UF) RETURNING CODIGO"),
                    {{QStringLiteral("NOME"), c[0].toString().trimmed().toUpper()},
                     {QStringLiteral("TIPO"), c[1].toString().trimmed().toUpper() == u"JURIDICA" || documento.size() == 14
                                                  ? QStringLiteral("J")
                                                  : QStringLiteral("F")},
                     {QStringLiteral("DOC"), c[2].toString().trimmed()},
                     {QStringLiteral("IE"), textoOuNulo(ie.isEmpty() ? c[4] : c[3])},
                     {QStringLiteral("FONE"), textoOuNulo(c[5])},
                     {QStringLiteral("CELULAR"), textoOuNulo(c[6])},
                     {QStringLiteral("EMAIL"), textoOuNulo(c[7])},
                     {QStringLiteral("CEP"), textoOuNulo(c[8])},
                     {QStringLiteral("LGR"), textoOuNulo(c[9])},
                     {QStringLiteral("NRO"), textoOuNulo(c[10])},
                     {QStringLiteral("CPL"), textoOuNulo(c[11])},
                     {QStringLiteral("BAIRRO"), textoOuNulo(c[12])},
                     {QStringLiteral("IDCIDADE"), c[13]},
                     {QStringLiteral("CIDADE"), textoOuNulo(c[14])},
                     {QStringLiteral("IDUF"), c[15]},
                     {QStringLiteral("UF"), textoOuNulo(c[16])}})
            .toInt();
    posting.commit();
    return fornecedor;
}

int TContasPagarNFe::Contar(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    return aConexao
        .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1 AND %2")
                    .arg(kNaoCanceladas, TMovimentosFinanceiros::SqlParcelaPropria()),
                {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}})
        .toInt();
}

Money TContasPagarNFe::Somar(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return {};
    return aConexao
        .scalar(QStringLiteral("SELECT COALESCE(SUM(VALOR), 0) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1 "
                               "AND %2")
                    .arg(kNaoCanceladas, TMovimentosFinanceiros::SqlParcelaPropria()),
                {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}})
        .toMoney();
}

std::optional<TMovimentosFinanceiros::TParcelaPaga> TContasPagarNFe::ParcelaPaga(Connection& aConexao, int aEmpresa, int aVenda,
                                                                                 bool aBloquear)
{
    if (aVenda <= 0) return std::nullopt;
    const QString sql = QStringLiteral("SELECT CODIGO, TRIM(COALESCE(DOCUMENTO, '')), COALESCE(VALOR_PAGO, 0), "
                                       "TRIM(COALESCE(QUITADO, 'NAO')) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V "
                                       "AND %1 ORDER BY CODIGO")
                            .arg(kNaoCanceladas)
                        + (aBloquear ? QStringLiteral(" WITH LOCK") : QString());
    return zorv::db::retryOnUpdateConflict([&]() -> std::optional<TMovimentosFinanceiros::TParcelaPaga> {
        Query q(aConexao, sql);
        q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
        std::optional<TMovimentosFinanceiros::TParcelaPaga> paga;
        while (q.next())
            if (!paga && (q.value(2).toMoney() > Money() || q.value(3).toString() == u"SIM"))
                paga = TMovimentosFinanceiros::TParcelaPaga{q.value(0).toInt(), q.value(1).toString(), q.value(2).toMoney()};
        return paga;
    });
}

int TContasPagarNFe::Excluir(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    zorv::db::TransactionGuard posting(aConexao);
    if (const auto paga = ParcelaPaga(aConexao, aEmpresa, aVenda, true))
        throw TErroValorInvalido(
            QStringLiteral("A parcela %1 já foi paga (R$ %2) e não pode ser excluída.\r\nEstorne antes o pagamento em Contas a "
                           "Pagar.")
                .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2)));
    const int n = int(aConexao.execute(
        QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1").arg(kNaoCanceladas),
        {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}}));
    posting.commit();
    return n;
}

int TContasPagarNFe::CancelarAbertas(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    zorv::db::TransactionGuard posting(aConexao);
    // Their locks first: a payment being written is waited for, and a payment committed
    // meanwhile keeps its row as it is.
    ParcelaPaga(aConexao, aEmpresa, aVenda, true);
    const int n = int(aConexao.execute(
        QStringLiteral("UPDATE FIN_CTAPAGAR SET QUITADO = 'CENCELADO', VALOR_SALDO = 0, OBSERVACAO = COALESCE(OBSERVACAO, '') "
                       "|| :OBS, DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE EMPRESA = :E AND ID_VENDA = :V AND %1")
            .arg(kAbertas),
        {{QStringLiteral("OBS"), QStringLiteral(" - NF-E %1 CANCELADA EM %2")
                                     .arg(aVenda)
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))},
         {QStringLiteral("E"), aEmpresa},
         {QStringLiteral("V"), aVenda}}));
    posting.commit();
    return n;
}

QString TContasPagarNFe::RecusaCancelamento(Connection& aConexao, int aEmpresa, int aVenda)
{
    const auto paga = ParcelaPaga(aConexao, aEmpresa, aVenda, false);
    if (!paga) return {};
    return QStringLiteral("A parcela %1 desta NF-e de entrada já foi paga (R$ %2): a nota não pode ser cancelada.\r\n"
                          "Estorne antes o pagamento em Contas a Pagar.")
        .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2));
}

QString TContasPagarNFe::RecusaPagamento(Connection& aConexao, int aEmpresa, int aCodigo)
{
    Query q(aConexao, QStringLiteral("SELECT P.ID_VENDA, TRIM(COALESCE(P.DOCUMENTO, '')), TRIM(COALESCE(V.STATUS, '')), "
                                     "COALESCE(V.NUMERO_NOTAFISCAL, 0) FROM FIN_CTAPAGAR P JOIN VENDAS V ON "
                                     "V.CODIGO = P.ID_VENDA WHERE P.EMPRESA = :E AND P.CODIGO = :C"));
    q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("C"), aCodigo).open();
    if (!q.next() || q.value(2).toString().toUpper() == u"FECHADO") return {};
    return QStringLiteral("O documento %1 é de uma NF-e de entrada ainda não autorizada (venda %2): ele só pode ser pago "
                          "depois de autorizada a nota.")
        .arg(q.value(1).toString())
        .arg(q.value(0).toInt());
}
