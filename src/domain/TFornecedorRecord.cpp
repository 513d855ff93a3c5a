#include "domain/TFornecedorRecord.h"

#include "platform/db/Query.h"

#include <memory>

namespace {

// The stored document without its mask, as the statement compares it.
const char* const kSemMascara = "UPPER(REPLACE(REPLACE(REPLACE(CPF_CNPJ, '.', ''), '/', ''), '-', ''))";

// Runs the select; true with the cursor on its first row.
bool primeira(zorv::db::Query& q)
{
    q.open();
    return q.next();
}

} // namespace

void TTransporta::GetByID(zorv::db::Connection& aConexao, int aIDTransp)
{
    if (aIDTransp == 0) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_TRANSPORTADORA WHERE CODIGO = :CODIGO"));
    q->bind(QStringLiteral("CODIGO"), aIDTransp);
    if (!primeira(*q)) return;
    Limpar();
    IDTransp = q->value(QStringLiteral("CODIGO")).toInt();
    CNPJCPF = FormatarCPFCNPJ(q->value(QStringLiteral("CPF_CNPJ")).toString());
    CarregarEndereco(*q);
}

void TTransporta::GetByCNPJ(zorv::db::Connection& aConexao, const QString& sCNPJ)
{
    if (sCNPJ.isEmpty()) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_TRANSPORTADORA WHERE %1 = :DOCUMENTO").arg(QLatin1String(kSemMascara)));
    q->bind(QStringLiteral("DOCUMENTO"), DocumentoSemMascara(sCNPJ));
    if (!primeira(*q)) return;
    Limpar();
    IDTransp = q->value(QStringLiteral("CODIGO")).toInt();
    CNPJCPF = FormatarCPFCNPJ(sCNPJ);
    CarregarEndereco(*q);
}

void TFornecedorRecord::GetByCNPJ(zorv::db::Connection& aConexao, const QString& sCNPJ)
{
    Limpar();
    if (sCNPJ.isEmpty()) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_FORNECEDOR WHERE %1 = :DOCUMENTO").arg(QLatin1String(kSemMascara)));
    q->bind(QStringLiteral("DOCUMENTO"), DocumentoSemMascara(sCNPJ));
    if (!primeira(*q)) return;
    IDFornec = q->value(QStringLiteral("CODIGO")).toInt();
    CNPJCPF = FormatarCPFCNPJ(sCNPJ);
    CarregarEndereco(*q);
}

void TFornecedorRecord::GetByID(zorv::db::Connection& aConexao, int aIDFornecedor)
{
    Limpar();
    if (aIDFornecedor == 0) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_FORNECEDOR WHERE CODIGO = :CODIGO"));
    q->bind(QStringLiteral("CODIGO"), aIDFornecedor);
    if (!primeira(*q)) return;
    IDFornec = q->value(QStringLiteral("CODIGO")).toInt();
    CNPJCPF = FormatarCPFCNPJ(q->value(QStringLiteral("CPF_CNPJ")).toString());
    CarregarEndereco(*q);
}
