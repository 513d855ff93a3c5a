// TUtilitarios: ad-hoc queries, the NFC-e numbering, batch numbers and one-value look-ups.
#include "TUtilitarios.h"
#include "TUtilitariosBanco.h"

#include "TSessaoEmpresa.h"
#include "TTratamentoErros.h"
#include "TdmConexao.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <optional>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

using utilitarios::conexao;

namespace {

// The session's company; 0 (no product matches) when none is selected.
int empresaSessao() { return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0; }

// Puts a typed reference into the form the look-ups search by: " ab12 " becomes "AB12". The column
// itself is not transformed in the SQL, so a reference stored in lower case is not found through
// it.
QString porReferencia(const QString& s) { return s.trimmed().toUpper(); }

// The first row of a select, or none.
std::optional<std::vector<Value>> primeiraLinha(Query& q)
{
    q.open();
    if (!q.next()) return std::nullopt;
    // The row is taken out before the query is closed, so the caller never depends on an open
    // cursor.
    std::vector<Value> row = q.row();
    q.close();
    return row;
}

// One column, by name, of the first row of the select; none when no row comes back. A name
// the select lacks throws ArgumentError.
std::optional<Value> primeiroValor(const QString& sql, const Params& params, const QString& coluna)
{
    auto q = TUtilitarios::QueryCriar();
    q->setSql(sql);
    q->bind(params);
    q->open();
    // With no row the answer is none before the column name is looked at, so a misspelt column
    // raises its error only once a row matches.
    if (!q->next()) return std::nullopt;
    // Just the column name is trimmed here, which lets callers pass padded field names; the value
    // keeps its blanks and each look-up trims it if it wants to.
    Value v = q->value(coluna.trimmed());
    q->close();
    return v;
}

// Runs a look-up: its errors are logged under the routine's name and give the neutral value.
template <typename T, typename F>
T consultar(const char* rotina, T neutro, F&& corpo)
{
    // T is taken from the neutral value, so that argument also fixes the result type. Only
    // std::exception is absorbed; anything else thrown by the body passes through to the caller.
    try {
        return corpo();
    } catch (const std::exception& e) {
        // After logging, a failed look-up gives the same result as one that found nothing. Callers
        // that must tell the two apart need the routines that raise instead.
        TUtilitarios::TratarErroSQL(QString::fromLatin1(rotina), e);
        return neutro;
    }
}

// The product of the session's company read by one condition; none when no row.
std::optional<Value> campoProduto(const QString& condicao, const Params& params, const QString& campo)
{
    // The caller's parameters are copied and EMPRESA is added here, so a condition must not bind a
    // parameter of that name itself.
    Params p = params;
    p.emplace_back(QStringLiteral("EMPRESA"), empresaSessao());
    // The condition is joined to the SQL as text: it must be fixed text with placeholders, and
    // values travel in the parameters. Reading every column lets the requested field be chosen by
    // name afterwards, without entering the SQL.
    return primeiroValor(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE EMPRESA = :EMPRESA AND ") + condicao, p, campo);
}

// First step of the product-field look-ups: the reference is normalised before it is compared.
// codigoAlternativo and campoProdutoPorCodigo form the second step when this one yields nothing
// usable.
std::optional<Value> campoProdutoPorReferencia(const QString& referencia, const QString& campo)
{
    return campoProduto(QStringLiteral("REFERENCIA = :REFERENCIA"), {{QStringLiteral("REFERENCIA"), porReferencia(referencia)}}, campo);
}

// The code the product-field look-ups fall back to: the product of that exact reference, or
// the argument read as a product code.
int codigoAlternativo(const QString& aProduto)
{
    // GetIDProduto compares the argument untrimmed and in its own case, so it can match a
    // lower-case reference that the normalised search missed. Its errors come back as 0, which
    // leads on to the numeric reading.
    const int id = TUtilitarios::GetIDProduto(aProduto);
    if (id > 0) return id;
    bool ok = false;
    const int n = aProduto.trimmed().toInt(&ok);
    // "123" with no such reference gives code 123; "AB12" is not a number and gives 0, which
    // campoProdutoPorCodigo turns into none.
    return ok ? n : 0;
}

std::optional<Value> campoProdutoPorCodigo(int codigo, const QString& campo)
{
    // Zero and negative codes mean "no code" and are answered without touching the database.
    if (codigo <= 0) return std::nullopt;
    return campoProduto(QStringLiteral("CODIGO = :NUMCODIGO"), {{QStringLiteral("NUMCODIGO"), codigo}}, campo);
}

// A customer's END_UF; none when the customer does not exist.
std::optional<QString> ufCliente(int cliente)
{
    const auto v = primeiroValor(QStringLiteral("SELECT END_UF FROM CAD_CLIENTES WHERE CODIGO = :ID"),
                                 {{QStringLiteral("ID"), cliente}}, QStringLiteral("END_UF"));
    // None stands for a missing customer, while a customer whose state is blank gives a text. The
    // CFOP and same-state routines treat the two cases differently.
    if (!v) return std::nullopt;
    return v->toString();
}

// Without a selected company this is an empty text, which then takes part in the state comparisons
// like any other value.
QString ufEmpresa() { return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().END_UF : QString(); }

} // namespace

// ---- query routines ------------------------------------------------------------------------

std::unique_ptr<Query> TUtilitarios::QueryCriar()
{
    // Each call gives a new query on the shared connection, owned by the caller. Two open queries
    // therefore never share SQL or parameters.
    return std::make_unique<Query>(conexao());
}

// Closes the query and leaves the caller's pointer null, so a second call on the same pointer does
// nothing.
void TUtilitarios::QueryLiberar(std::unique_ptr<Query>& aQuery)
{
    if (!aQuery) return;
    // A failure while closing is dropped so that the reset below is still reached and the object
    // is released.
    try {
        aQuery->close();
    } catch (...) {
    }
    aQuery.reset();
}

// Opens the datasets in the order given, skipping null and already active ones. Each has its own
// try, so one that fails stays behind without stopping the rest; nothing is logged, and a caller
// that needs to know must ask isActive.
void TUtilitarios::AbrirQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        if (!ds || ds->isActive()) continue;
        try {
            ds->close();
            ds->open();
        } catch (...) {
        }
    }
}

// Counterpart of AbrirQueries: only active datasets are touched, and a failed close does not keep
// the following ones open.
void TUtilitarios::FecharQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        if (!ds || !ds->isActive()) continue;
        try {
            ds->close();
        } catch (...) {
        }
    }
}

// Re-reads the datasets by closing and opening them. Unlike AbrirQueries it does not skip active
// ones, and it also opens those that were closed before the call.
void TUtilitarios::AtualizarQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        if (!ds) continue;
        try {
            if (ds->isActive()) ds->close();
        } catch (...) {
            // A dataset that could not be closed is left as it is; opening it is not attempted.
            continue;
        }
        try {
            ds->open();
        } catch (...) {
        }
    }
}

// Builds the error text, logs it and hands it back for callers that want to show it. It does not
// rethrow, so the calling handler decides what happens next.
QString TUtilitarios::TratarErroSQL(const QString& Operacao, const std::exception& Erro)
{
    // Both texts are filled in by one arg call, so a "%1" or "%2" inside the database message is
    // not taken for a placeholder.
    const QString texto = QStringLiteral("Erro em %1: %2").arg(Operacao, zorv::messageOf(Erro));
    // This runs inside catch blocks. An exception from the log would escape there and cost the
    // caller its neutral value, so it is swallowed.
    try {
        TTratamentoErros::LogarErro(QStringLiteral("SQL_ERRO: ") + texto, TTipoErro::teErro);
    } catch (...) {
    }
    return texto;
}

// ---- numbering -----------------------------------------------------------------------------

int TUtilitarios::GetNumeroNFCe(int aIDLoja)
{
    // Uses the application's shared connection; the overload below takes one from the caller and
    // does the work.
    return GetNumeroNFCe(conexao(), aIDLoja);
}

// Takes the next NFC-e number of a company, trying up to five times. Every failure inside the try
// is retried, and the last message is kept for the final exception. It returns a positive number
// or throws, so callers need no check for zero.
int TUtilitarios::GetNumeroNFCe(zorv::db::Connection& aConexao, int aIDLoja)
{
    constexpr int kTentativas = 5;
    QString ultimoErro;
    for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
        // Retries wait a random 200 to 699 ms, so terminals that collided are unlikely to collide
        // again in step. The four possible waits add up to less than 2.8 seconds, during which the
        // calling thread is blocked.
        if (tentativa > 1) QThread::msleep(200 + QRandomGenerator::global()->bounded(500));
        int numero = 0;
        try {
            auto q = std::make_unique<Query>(aConexao);
            // Raising and reading the sequence in one statement is what keeps numbers unique: with
            // a SELECT followed by an UPDATE, two terminals could read the same value. A stored 41
            // becomes 42, and 42 is the number handed out.
            q->setSql(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFCE_SEQUENCIA = NFCE_SEQUENCIA + 1 "
                                     "WHERE EMPRESA = :EMPRESA RETURNING NFCE_SEQUENCIA"));
            q->bind(QStringLiteral("EMPRESA"), aIDLoja);
            q->exec();
            if (q->rowsAffected() == 0)
                throw zorv::Exception(QStringLiteral("Empresa ID %1 não encontrada na tabela CONFIG_EMPRESAS").arg(aIDLoja));
            // The number comes from the RETURNING column of the executed UPDATE, so it is read
            // only after a row is known to have been changed.
            numero = q->value(0).toInt();
        } catch (const std::exception& e) {
            ultimoErro = zorv::messageOf(e);
            continue;
        }
        // This test stands outside the try on purpose of flow: a zero or negative number ends the
        // call at once and is not retried, since another attempt would only raise the sequence
        // again.
        if (numero <= 0) throw zorv::Exception(QStringLiteral("Número NFCe inválido gerado"));
        return numero;
    }
    // The attempt count is filled in first and the error text last, so percent signs in that text
    // are not read as placeholders.
    throw zorv::Exception(QStringLiteral("Erro ao obter número NFCe após %1 tentativas: %2").arg(kTentativas).arg(ultimoErro));
}

// Writes rather than reads: it stores the given NSU for the session's company and refreshes the
// session. The returned text is empty whether the write succeeded or failed; a failure shows only
// in the log.
QString TUtilitarios::GetNumeroultNSU(const QString& ultNSU)
{
    try {
        const int empresa = empresaSessao();
        auto q = QueryCriar();
        q->setSql(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_ULTNSU = :NSU WHERE EMPRESA = :EMPRESA"));
        q->bind(QStringLiteral("NSU"), ultNSU).bind(QStringLiteral("EMPRESA"), empresa);
        q->exec();
        // Reloading the company keeps the current terminal (clearing the session first would
        // leave it without one until the next login).
        if (SessaoEmpresa && empresa > 0) SessaoEmpresa->DefinirEmpresaAtiva(empresa);
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("GetNumeroultNSU"), e);
    }
    return {};
}

QString TUtilitarios::GerarLoteNFe()
{
    // Fourteen digits down to the second, on a 24-hour clock: 5 March 2025 at 14:07:09 gives
    // "20250305140709". Two calls within the same second give the same text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

// The same idea cut to the minute: 5 March 2025 at 14:07 gives 2503051407. The value stays the
// same until the minute changes.
qint64 TUtilitarios::GetLoteInteger()
{
    // Ten digits pass the 32-bit range from 2022 on, hence the wider number.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmm")).toLongLong();
}

// ---- look-ups that raise -------------------------------------------------------------------

QString TUtilitarios::GetCSTIBSCBSCampo(int aIDCST, const QString& aCampo)
{
    // An id of zero or less means none was chosen and gives an empty text without a query. Later
    // errors are not caught here: a failed select or an unknown column reaches the caller.
    if (aIDCST <= 0) return {};
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), aIDCST}}, aCampo);
    return v ? v->toString() : QString();
}

Money TUtilitarios::GetCSTIBSCBSCampoValor(int aIDCST, const QString& aCampo)
{
    // Zero comes back for no id, for an unknown id and for an inactive row alike, so the amount
    // alone does not tell whether a row was found.
    if (aIDCST <= 0) return {};
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), aIDCST}}, aCampo);
    return v ? v->toMoney() : Money();
}

Money TUtilitarios::GetAliquotaNCM(const QString& aNCM, const QString& aCampo)
{
    // A blank code is answered with zero. Database errors and unknown column names are raised, so
    // a failed read cannot pass for a zero rate.
    if (aNCM.trimmed().isEmpty()) return {};
    // The table keys its rows by the NCM register's ID: the code is found through CAD_NCM.
    const auto v = primeiroValor(QStringLiteral("SELECT R.* FROM REFORMA_TRIBUTARIA_NCM R "
                                                "JOIN CAD_NCM N ON N.ID = R.ID_NCM "
                                                "WHERE N.CODIGO = :NCM AND R.ATIVO = 'SIM'"),
                                 {{QStringLiteral("NCM"), aNCM}}, aCampo);
    return v ? v->toMoney() : Money();
}

// ---- product look-ups ----------------------------------------------------------------------

QString TUtilitarios::fncReferenciaNome(const QString& sReferencia)
{
    return consultar("fncReferenciaNome", QString(), [&] {
        // An unknown reference, a blank description and a logged error all give an empty text.
        const auto v = campoProdutoPorReferencia(sReferencia, QStringLiteral("DESCRICAO"));
        return v ? v->toString().trimmed() : QString();
    });
}

bool TUtilitarios::ValidaReferencia(const QString& sReferencia)
{
    return consultar("ValidaReferencia", false, [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT COUNT(*) AS RETORNO FROM CAD_PRODUTOS "
                                                    "WHERE EMPRESA = :EMPRESA AND REFERENCIA = :REFERENCIA"),
                                     {{QStringLiteral("EMPRESA"), empresaSessao()},
                                      {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
                                     QStringLiteral("RETORNO"));
        // COUNT returns a row even when nothing matches, so the decision rests on the number and
        // not on the presence of a row.
        return v && v->toInt() > 0;
    });
}

// Looks for the reference within one price table; nTabela is compared with that table's CODIGO,
// not with a product code.
bool TUtilitarios::ValidaReferenciaTabela(int nTabela, const QString& sReferencia)
{
    return consultar("ValidaReferenciaTabela", false, [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT COUNT(*) AS RETORNO FROM TPRECO_REFERENCIAS "
                                                    "WHERE CODIGO = :NCODIGO AND REFERENCIA = :REFERENCIA"),
                                     {{QStringLiteral("NCODIGO"), nTabela},
                                      {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
                                     QStringLiteral("RETORNO"));
        return v && v->toInt() > 0;
    });
}

Money TUtilitarios::RetornaReferenciaPrecoVenda(const QString& sReferencia)
{
    return consultar("RetornaReferenciaPrecoVenda", Money(), [&] {
        // The plain sale price of the product. RetornaReferenciaPrecoTabela reads the same column
        // name from the price table instead, and neither falls back to the other.
        const auto v = campoProdutoPorReferencia(sReferencia, QStringLiteral("PRC_VENDA"));
        return v ? v->toMoney() : Money();
    });
}

Money TUtilitarios::RetornaReferenciaPrecoTabela(int nTabela, const QString& sReferencia)
{
    return consultar("RetornaReferenciaPrecoTabela", Money(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM TPRECO_REFERENCIAS WHERE CODIGO = :NCODIGO AND REFERENCIA = :REFERENCIA"),
                                     {{QStringLiteral("NCODIGO"), nTabela},
                                      {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
                                     QStringLiteral("PRC_VENDA"));
        return v ? v->toMoney() : Money();
    });
}

int TUtilitarios::GetIDProduto(const QString& aProduto)
{
    return consultar("GetIDProduto", 0, [&] {
        // The reference is compared exactly as given, without the trimming and upper-casing of
        // porReferencia. codigoAlternativo relies on this difference for its second chance.
        const auto v = campoProduto(QStringLiteral("REFERENCIA = :IDCODIGO"), {{QStringLiteral("IDCODIGO"), aProduto}},
                                    QStringLiteral("CODIGO"));
        return v ? v->toInt() : 0;
    });
}

QString TUtilitarios::GetProdutoCampo(const QString& aProduto, const QString& aCampo)
{
    return consultar("GetProdutoCampo", QString(), [&] {
        const auto v = campoProdutoPorReferencia(aProduto, aCampo);
        const QString texto = v ? v->toString().trimmed() : QString();
        // A blank field counts as not found, so the search goes on by code even when the reference
        // matched. With "123", the product of reference "123" is asked first and the product of
        // code 123 only if that text is blank.
        if (!texto.isEmpty()) return texto;
        const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
        return w ? w->toString().trimmed() : QString();
    });
}

int TUtilitarios::GetProdutoCampoInteiro(const QString& aProduto, const QString& aCampo)
{
    return consultar("GetProdutoCampoInteiro", 0, [&] {
        const auto v = campoProdutoPorReferencia(aProduto, aCampo);
        const int n = v ? v->toInt() : 0;
        // Only a positive number ends the search; zero or a negative value leads to the second
        // look-up just as a missing product does.
        if (n > 0) return n;
        const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
        return w ? w->toInt() : 0;
    });
}

Money TUtilitarios::GetProdutoCampoValor(const QString& aProduto, const QString& aCampo)
{
    return consultar("GetProdutoCampoValor", Money(), [&] {
        // Here a matching row is enough: an amount of zero is a valid answer and is returned. This
        // differs from the text and integer versions, which go on searching after a blank or a
        // zero.
        if (const auto v = campoProdutoPorReferencia(aProduto, aCampo)) return v->toMoney();
        const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
        return w ? w->toMoney() : Money();
    });
}

std::unique_ptr<TCompraItemFiscal> TUtilitarios::GetCompraItemFiscal(const QString& aProduto)
{
    if (aProduto.trimmed().isEmpty()) return nullptr;
    try {
        bool numero = false;
        const int codigo = aProduto.trimmed().toInt(&numero);
        // The argument must be a numeric product code; a reference such as "AB12" gives null and
        // is not searched for.
        if (!numero) return nullptr;
        TLeitorCompraItemFiscal leitor(conexao(), empresaSessao());
        auto item = leitor.Ultima(codigo);
        // The item found is copied into an object the caller owns. Null stands for no purchase
        // item as well as for bad input and a logged error.
        return item ? std::make_unique<TCompraItemFiscal>(*item) : nullptr;
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("GetCompraItemFiscal"), e);
        return nullptr;
    }
}

std::unique_ptr<TCompraItemFiscal> TUtilitarios::GetItemFiscal(const QString& aProduto)
{
    return GetCompraItemFiscal(aProduto);
}

QString TUtilitarios::GetCNPJFabricante(const QString& aProduto)
{
    if (aProduto.trimmed().isEmpty()) return {};
    return consultar("GetCNPJFabricante", QString(), [&] {
        bool numero = false;
        const int codigo = aProduto.trimmed().toInt(&numero);
        // Works by product code only, as GetCompraItemFiscal does. The path is product, then
        // supplier id, then supplier document, and any break in it gives an empty text.
        if (!numero) return QString();
        const auto fornecedor = campoProduto(QStringLiteral("CODIGO = :IDCODIGO"), {{QStringLiteral("IDCODIGO"), codigo}},
                                             QStringLiteral("FORNECEDOR"));
        const int idFornecedor = fornecedor ? fornecedor->toInt() : 0;
        if (idFornecedor <= 0) return QString();
        // The product's supplier is a row of the supplier register.
        const auto documento = primeiroValor(QStringLiteral("SELECT CPF_CNPJ FROM CAD_FORNECEDOR WHERE CODIGO = :ID"),
                                             {{QStringLiteral("ID"), idFornecedor}}, QStringLiteral("CPF_CNPJ"));
        // The document without its punctuation (an alphanumeric CNPJ keeps its letters).
        QString caracteres;
        if (documento)
            for (const QChar c : documento->toString().toUpper())
                if (zorv::cnpj::isCnpjCharacter(c)) caracteres += c;
        // A document stored as "12.345.678/0001-95" comes back as "12345678000195"; with no
        // supplier row the text stays empty.
        return caracteres;
    });
}

bool TUtilitarios::ChecarNCMProduto(const QString& aReferencia)
{
    return consultar("ChecarNCMProduto", false, [&] {
        auto q = QueryCriar();
        q->setSql(QStringLiteral("SELECT P.CODIGO FROM CAD_PRODUTOS P LEFT JOIN CAD_NCM NCM ON NCM.CODIGO = P.ID_NCM "
                                 "WHERE NCM.CODIGO IS NULL AND P.EMPRESA = :EMPRESA AND P.REFERENCIA = :REFERENCIA"));
        q->bind(QStringLiteral("EMPRESA"), empresaSessao()).bind(QStringLiteral("REFERENCIA"), aReferencia);
        // The outer join with the IS NULL test keeps only products without a match in the
        // register, so true reports a missing match. An unknown reference gives no row either and
        // therefore false.
        return primeiraLinha(*q).has_value();
    });
}

// ---- customers, carriers, CFOP and registers -----------------------------------------------

QString TUtilitarios::GetClienteCampo(int nCliente, const QString& slCampo)
{
    return consultar("GetClienteCampo", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"),
                                     {{QStringLiteral("CODIGO"), nCliente}}, slCampo);
        return v ? v->toString().trimmed() : QString();
    });
}

QString TUtilitarios::GetTransportadoraCampo(int nTransportadora, const QString& slCampo)
{
    return consultar("GetTransportadoraCampo", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_TRANSPORTADORA WHERE CODIGO = :CODIGO"),
                                     {{QStringLiteral("CODIGO"), nTransportadora}}, slCampo);
        return v ? v->toString().trimmed() : QString();
    });
}

bool TUtilitarios::ChecarCreditoCliente(int nCliente)
{
    return consultar("ChecarCreditoCliente", false, [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT BLOQUEADO FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"),
                                     {{QStringLiteral("CODIGO"), nCliente}}, QStringLiteral("BLOQUEADO"));
        // True means the customer is blocked. An unknown customer and a failed read both count as
        // not blocked.
        if (!v) return false;
        const QString b = v->toString().trimmed();
        return b == u"S" || b == u"SIM";
    });
}

bool TUtilitarios::GetChecarMesmaUF(int aCliente)
{
    // Without a customer, with an unknown one or after an error the answer is "same state"; only a
    // customer that was read can make it false.
    if (aCliente <= 0) return true;
    return consultar("GetChecarMesmaUF", true, [&] {
        const auto uf = ufCliente(aCliente);
        if (!uf) return true;
        return *uf == ufEmpresa();
    });
}

int TUtilitarios::GetCFOPCliente(int nCliente)
{
    return consultar("GetCFOPCliente", 0, [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT CFOP FROM CAD_CLIENTES WHERE CODIGO = :ID"),
                                     {{QStringLiteral("ID"), nCliente}}, QStringLiteral("CFOP"));
        return v ? v->toInt() : 0;
    });
}

int TUtilitarios::GetCFOP(int aCliente)
{
    return consultar("GetCFOP", 0, [&] {
        // The customer's own CFOP wins over the company's defaults. GetCFOPCliente handles its own
        // errors and gives 0, so a failure there still leads on to the state rule.
        const int proprio = GetCFOPCliente(aCliente);
        if (proprio > 0) return proprio;
        const auto uf = ufCliente(aCliente);
        if (!uf) return 0;
        if (!SessaoEmpresa) return 0;
        const TDadosEmpresa& e = SessaoEmpresa->DadosEmpresa();
        // With the company in "SP" and no CFOP of their own, a customer in "SP" gets the
        // inside-state default and one in "RJ" the outside-state one.
        return *uf == e.END_UF ? e.NFE_CFOP_DENTRO_ET : e.NFE_CFOP_FORA_ET;
    });
}

int TUtilitarios::GetCFOPProduto(int aCliente, int aProduto)
{
    return consultar("GetCFOPProduto", 0, [&] {
        const auto uf = ufCliente(aCliente);
        if (!uf) return 0;
        // The states decide which column of the product is read. The customer's own CFOP plays no
        // part here, unlike in GetCFOP.
        const QString coluna = *uf == ufEmpresa() ? QStringLiteral("CFOP_DENTRO_ESTADO") : QStringLiteral("CFOP_FORA_ESTADO");
        const auto v = campoProduto(QStringLiteral("CODIGO = :ID"), {{QStringLiteral("ID"), aProduto}}, coluna);
        return v ? v->toInt() : 0;
    });
}

QString TUtilitarios::GetCFOPDescricao(int nCFOP)
{
    return consultar("GetCFOPDescricao", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CFOP WHERE CODIGO = :NCFOP"),
                                     {{QStringLiteral("NCFOP"), nCFOP}}, QStringLiteral("DESCRICAO"));
        // The cut comes after the upper-casing, which can lengthen a text, so the result never
        // exceeds 60 characters.
        return v ? v->toString().toUpper().left(60) : QString();
    });
}

QString TUtilitarios::GetCFOPDetalhe(int nCFOP)
{
    return consultar("GetCFOPDetalhe", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CFOP WHERE CODIGO = :NCFOP"),
                                     {{QStringLiteral("NCFOP"), nCFOP}}, QStringLiteral("DETALHE"));
        // Unlike the description, the detail is returned at full length.
        return v ? v->toString().toUpper() : QString();
    });
}

QString TUtilitarios::GetCNPJContador(int nContabilidade)
{
    return consultar("GetCNPJContador", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT CNPJ FROM CONTADOR WHERE CODIGO = :ID"),
                                     {{QStringLiteral("ID"), nContabilidade}}, QStringLiteral("CNPJ"));
        // The document is returned as stored, punctuation included; GetCNPJFabricante is the one
        // that strips it.
        return v ? v->toString() : QString();
    });
}

QString TUtilitarios::GetTipoPagamento(int aIDPagamento)
{
    return consultar("GetTipoPagamento", QString(), [&] {
        const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_FORMAPAGTO WHERE CODIGO = :CODIGO"),
                                     {{QStringLiteral("CODIGO"), aIDPagamento}}, QStringLiteral("TIPO_PAGAMENTO"));
        // Gives the type of the payment form in upper case; its name comes from GetFormaPagamento.
        return v ? v->toString().toUpper() : QString();
    });
}
