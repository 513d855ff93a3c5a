/*
 * Builds the receivables and booklet statements and turns the rows they return into typed records.
 * Gerar reads the company name, has Consulta assemble the statement with its parameters, then
 * walks the rows once, adding up the totals. ParcelasCarne first reads the key of the chosen
 * instalment and then the rows sharing that key. Database errors caught while reading go through
 * falhou and leave as TErroRelatorio, and no state is kept between calls.
 */
#include "TRelatoriosReceber.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// The period on the ordered date.
const char* const kPeriodo[] = {
    " AND (VENCIMENTO>=:data1 AND VENCIMENTO<=:data2) ",
    " AND (DATA_EMISSAO>=:data1 AND DATA_EMISSAO<=:data2) ",
    " AND (DATA_PAGAMENTO>=:data1 AND DATA_PAGAMENTO<=:data2) ",
};

int ordem(int i)
{
    // Bounds the index before it reaches kPeriodo, which has three entries: 2 stays 2, while -1 or
    // 7 falls back to 0, the due date.
    return i >= 0 && i <= 2 ? i : 0;
}

// The database's failure as the text a user reads: the engine's explanation when it has one
// the shop can act on, otherwise a plain sentence (never the statement).
[[noreturn]] void falhou(const QString& aOQue, const zorv::db::Error& e)
{
    // The text names what was being read, and the engine's explanation follows only when there is
    // one. It always throws, so the catch blocks that call it need no return of their own.
    QString texto = QStringLiteral("Não foi possível ler %1 no banco de dados.").arg(aOQue);
    if (!e.explanation().isEmpty()) texto += QStringLiteral(" ") + e.explanation();
    throw TErroRelatorio(texto);
}

QString texto(const Value& v)
{
    // A null column and a blank one both come out as empty text, so rows need no null check for
    // their texts.
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

QDate TRelatoriosReceber::LerData(const QString& aTexto)
{
    const QString t = aTexto.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    // A day that does not exist, such as 31/02/2025, is invalid just like text in another layout;
    // the message quotes the trimmed text.
    if (!d.isValid()) throw TErroValorInvalido(QStringLiteral("'%1' não é uma data válida").arg(t));
    return d;
}

QString TRelatoriosReceber::OrdemDados(int aAgruparIndex)
{
    // Goes through the same ordem() as the period filter, so the date that is filtered is also the
    // one sorted by. The words ORDER BY are left to the caller.
    switch (ordem(aAgruparIndex)) {
    case 1: return QStringLiteral("  DATA_EMISSAO, NOME_CLIENTE ");
    case 2: return QStringLiteral("  DATA_PAGAMENTO, NOME_CLIENTE ");
    default: return QStringLiteral("  VENCIMENTO, NOME_CLIENTE ");
    }
}

int TRelatoriosReceber::CodigoFiltro(const QString& aCodigo)
{
    bool ok = false;
    const int n = aCodigo.trimmed().toInt(&ok);
    // Text such as "12a", or a number too large for an int, becomes 0 instead of dropping the
    // filter, so a mistyped code does not widen the report to everyone.
    return ok ? n : 0;
}

std::pair<QString, Params> TRelatoriosReceber::Consulta(TTipoRelatorioReceber aTipo, const TFiltroRelatorioReceber& f)
{
    QString sql = QStringLiteral(" SELECT * FROM VIEW_FIN_CTARECEBER  WHERE EMPRESA=:EMPRESA ");
    Params p{{QStringLiteral("EMPRESA"), f.Empresa}};
    // The open list takes only an explicit 'NAO'. The statement reads a null QUITADO as 'NAO',
    // because a null compared with <> is not true in SQL and the title would vanish.
    if (aTipo == TTipoRelatorioReceber::Receber)
        sql += QStringLiteral(" AND QUITADO='NAO' ");
    else
        // A title cancelled with its sale is neither owed nor paid.
        sql += QStringLiteral(" AND COALESCE(QUITADO, 'NAO') <> 'CENCELADO' ");
    if (!f.RestricaoCredito.isEmpty()) {
        sql += QStringLiteral(" AND BLOQUEADO = :BLOQUEADO ");
        p.emplace_back(QStringLiteral("BLOQUEADO"), f.RestricaoCredito);
    }
    // With index 2 a title without a DATA_PAGAMENTO drops out, since a null date meets neither
    // bound. Both ends of the period are included.
    sql += QString::fromLatin1(kPeriodo[ordem(f.AgruparIndex)]);
    p.emplace_back(QStringLiteral("data1"), f.DataIni);
    p.emplace_back(QStringLiteral("data2"), f.DataFim);
    // Each entry pairs an "all" box with its typed code and column. The codes are references into
    // f, so the table must not outlive this call.
    const struct {
        bool todos;
        const QString& codigo;
        const char* coluna;
    } filtros[] = {
        {f.ChkClientes, f.Cliente, "CODIGO_CLIENTE"},
        {f.ChkRepres, f.Vendedor, "CODIGO_VENDEDOR"},
        {f.ChkContaCaixa, f.ContaCaixa, "CONTA_CAIXA"},
        {f.ChkCarteira, f.Carteira, "CARTEIRA"},
        {f.ChkContaBancaria, f.ContaCorrente, "CONTA_CORRENTE"},
        {f.ChkFormaPagto, f.FormaPagamento, "FORMA_PAGTO"},
    };
    for (const auto& filtro : filtros) {
        // An unticked box with nothing typed counts as no filter, the same as a ticked one.
        if (filtro.todos || filtro.codigo.trimmed().isEmpty()) continue;
        const QString coluna = QString::fromLatin1(filtro.coluna);
        // One arg() call fills both places, giving " AND CARTEIRA=:CARTEIRA ". The name comes from
        // the fixed table above, and the typed code travels only as a parameter of that same name.
        sql += QStringLiteral(" AND %1=:%1 ").arg(coluna);
        p.emplace_back(coluna, CodigoFiltro(filtro.codigo));
    }
    sql += QStringLiteral(" ORDER BY ") + OrdemDados(f.AgruparIndex);
    return {sql, p};
}

QString TRelatoriosReceber::RazaoSocial(zorv::db::Connection& aConexao, int aEmpresa)
{
    // Has its own handler so that a failure here is reported as the company's data, not as the
    // titles Gerar reads next.
    try {
        const Value v = aConexao.scalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                                        {{QStringLiteral("E"), aEmpresa}});
        return texto(v);
    } catch (const zorv::db::Error& e) {
        falhou(QStringLiteral("os dados da empresa"), e);
    }
}

TRelatorioReceber TRelatoriosReceber::Gerar(zorv::db::Connection& aConexao, TTipoRelatorioReceber aTipo,
                                            const TFiltroRelatorioReceber& aFiltro)
{
    TRelatorioReceber r;
    r.Tipo = aTipo;
    r.RazaoSocial = RazaoSocial(aConexao, aFiltro.Empresa);
    const auto [sql, params] = Consulta(aTipo, aFiltro);
    try {
        Query q(aConexao, sql);
        q.bind(params).open();
        // Column positions are looked up by name once, before the loop, so the order of the view's
        // columns does not matter.
        const int cData = q.fieldIndex(QStringLiteral("DATA")), cVenc = q.fieldIndex(QStringLiteral("VENCIMENTO")),
                  cPagto = q.fieldIndex(QStringLiteral("DATA_PAGAMENTO")), cDoc = q.fieldIndex(QStringLiteral("DOCUMENTO")),
                  cNome = q.fieldIndex(QStringLiteral("NOME_CLIENTE")), cHist = q.fieldIndex(QStringLiteral("HISTORICO")),
                  cDesc = q.fieldIndex(QStringLiteral("DESCONTADO")), cQuit = q.fieldIndex(QStringLiteral("QUITADO")),
                  cValor = q.fieldIndex(QStringLiteral("VALOR_TOTAL_TITULO")),
                  cDesp = q.fieldIndex(QStringLiteral("DESPESAS_TOTAL")), cPago = q.fieldIndex(QStringLiteral("VALOR_PAGO")),
                  cDif = q.fieldIndex(QStringLiteral("VALOR_DIFERENCA"));
        while (q.next()) {
            TLinhaRelatorioReceber l;
            l.Data = q.value(cData).toDate();
            l.Vencimento = q.value(cVenc).toDate();
            l.DataPagamento = q.value(cPagto).toDate();
            l.Documento = texto(q.value(cDoc));
            l.NomeCliente = texto(q.value(cNome));
            l.Historico = texto(q.value(cHist));
            l.Descontado = texto(q.value(cDesc));
            l.Quitado = texto(q.value(cQuit));
            // A null amount counts as zero, which keeps the row in the report and the sums usable.
            l.ValorTotalTitulo = q.value(cValor).isNull() ? Money() : q.value(cValor).toMoney();
            l.DespesasTotal = q.value(cDesp).isNull() ? Money() : q.value(cDesp).toMoney();
            l.ValorPago = q.value(cPago).isNull() ? Money() : q.value(cPago).toMoney();
            l.ValorDiferenca = q.value(cDif).isNull() ? Money() : q.value(cDif).toMoney();
            // Added before the row is moved into Linhas, as l must not be read afterwards. Titles
            // of 100 and 50 with 30 paid give totals of 150 and 30, and Saldo() gives 120.
            r.TotalTitulos += l.ValorTotalTitulo;
            r.TotalPago += l.ValorPago;
            r.Linhas.push_back(std::move(l));
        }
    } catch (const zorv::db::Error& e) {
        falhou(QStringLiteral("os títulos a receber"), e);
    }
    return r;
}

QStringList TRelatoriosReceber::ConsultaPesquisaCarne(int aEmpresa)
{
    // The company goes in as a number inside the text, "EMPRESA = 7" for 7, as a list of lines
    // carries no parameters. A condition has to replace %WHERE%, because the AND before it cannot
    // stand directly in front of ORDER BY.
    return {QStringLiteral("SELECT * FROM VIEW_BOLETOS"),
            QStringLiteral("WHERE"),
            QStringLiteral("EMPRESA = %1").arg(aEmpresa),
            QStringLiteral("AND"),
            QStringLiteral("%WHERE%"),
            QStringLiteral("ORDER BY DATA_EMISSAO DESC,VENCIMENTO DESC, NOME_CLIENTE ASC")};
}

std::vector<TParcelaCarne> TRelatoriosReceber::ParcelasCarne(zorv::db::Connection& aConexao, int aEmpresa, int aCodigoParcela)
{
    std::vector<TParcelaCarne> r;
    try {
        // The sale the chosen instalment belongs to, in the company.
        Query s(aConexao, QStringLiteral("SELECT CODIGO_CLIENTE, IDVENDA, NOTAFISCAL FROM VIEW_BOLETOS "
                                         "WHERE CODIGO = :CODIGO AND EMPRESA = :EMPRESA"));
        s.bind(QStringLiteral("CODIGO"), aCodigoParcela).bind(QStringLiteral("EMPRESA"), aEmpresa).open();
        // A code that does not exist and one of another company look the same here: an empty list,
        // not an error.
        if (!s.next()) return r;
        // The key is copied out before the query closes. Its values stay as Value, not converted,
        // so a null customer, sale or number reaches the second query as null.
        const Params chave{{QStringLiteral("EMPRESA"), aEmpresa},
                           {QStringLiteral("CLIENTE"), s.value(0)},
                           {QStringLiteral("IDVENDA"), s.value(1)},
                           {QStringLiteral("NOTAFISCAL"), s.value(2)}};
        s.close();
        // IS NOT DISTINCT FROM matches null with null, where = would not, so an instalment without
        // a NOTAFISCAL still finds itself and its siblings.
        Query q(aConexao,
                QStringLiteral("SELECT CODIGO, NOTAFISCAL, DATA, DATA_EMISSAO, VENCIMENTO, DOCUMENTO, NOSSONUMERO, VALOR, "
                               "NOME_CLIENTE, NOME_VENDEDOR, PARCELA_INFO, CPF_CNPJ, ENDERECO_COMPLETO, FORMA_PAGTO_NOME "
                               "FROM VIEW_BOLETOS WHERE EMPRESA = :EMPRESA AND CODIGO_CLIENTE IS NOT DISTINCT FROM :CLIENTE "
                               "AND IDVENDA IS NOT DISTINCT FROM :IDVENDA AND NOTAFISCAL IS NOT DISTINCT FROM :NOTAFISCAL "
                               "ORDER BY DATA_EMISSAO DESC, VENCIMENTO DESC, DOCUMENTO ASC"));
        q.bind(chave).open();
        while (q.next()) {
            TParcelaCarne p;
            // Fields are read by position in the select list above, so a column added or moved
            // there shifts the numbers below.
            p.Codigo = q.value(0).toInt();
            p.NotaFiscal = texto(q.value(1));
            p.Data = q.value(2).toDate();
            p.DataEmissao = q.value(3).toDate();
            p.Vencimento = q.value(4).toDate();
            p.Documento = texto(q.value(5));
            p.NossoNumero = texto(q.value(6));
            p.Valor = q.value(7).isNull() ? Money() : q.value(7).toMoney();
            p.NomeCliente = texto(q.value(8));
            p.NomeVendedor = texto(q.value(9));
            p.ParcelaInfo = texto(q.value(10));
            p.CpfCnpj = texto(q.value(11));
            p.EnderecoCompleto = texto(q.value(12));
            p.FormaPagtoNome = texto(q.value(13));
            r.push_back(std::move(p));
        }
    } catch (const zorv::db::Error& e) {
        // Covers both queries, so failing to find the chosen instalment's key and failing to read
        // its siblings give the same message; rows gathered so far are discarded.
        falhou(QStringLiteral("as parcelas do carnê"), e);
    }
    return r;
}
