#include "domain/TClienteRecord.h"

#include "domain/TParteNFe.h"
#include "platform/db/Query.h"

#include <memory>

namespace {

void carregar(TClienteRecord& r, const zorv::db::Query& q)
{
    auto txt = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
    r.IDCliente = q.value(QStringLiteral("CODIGO")).toInt();
    r.Nome = txt("NOME");
    r.Endereco = txt("END_ENDERECO");
    r.Numero = txt("END_NUMERO");
    r.Complemento = txt("END_COMPLEMENTO");
    r.Referencia = txt("END_REFERENCIA");
    r.Bairro = txt("END_BAIRRO");
    r.IDCidade = q.value(QStringLiteral("END_IDCIDADE")).toInt();
    r.Cidade = txt("END_CIDADE");
    r.IDUF = q.value(QStringLiteral("END_IDUF")).toInt();
    r.UF = txt("END_UF");
    r.CEP = CEPNumero(txt("END_CEP"));
    QString fone;
    for (const QChar c : txt("DDD_FONE") + txt("FONE"))
        if (c.isDigit()) fone += c;
    r.Fone = fone;
}

} // namespace

void TClienteRecord::GetByID(zorv::db::Connection& aConexao, int aCliente)
{
    Limpar();
    if (aCliente < 0) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"));
    q->bind(QStringLiteral("CODIGO"), aCliente);
    q->open();
    if (!q->next()) return;
    carregar(*this, *q);
    Documento = q->value(QStringLiteral("CPF_CNPJ")).toString().trimmed();
}

void TClienteRecord::GetCliente(zorv::db::Connection& aConexao, const QString& aDocumento)
{
    Limpar();
    Documento = aDocumento;
    if (aDocumento.isEmpty()) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CPF_CNPJ = :DOCUMENTO OR CPF_CNPJ = :FORMATADO"));
    const QString doc = aDocumento.trimmed();
    q->bind(QStringLiteral("DOCUMENTO"), doc).bind(QStringLiteral("FORMATADO"), FormatarCPFCNPJ(doc));
    q->open();
    if (!q->next()) return;
    carregar(*this, *q);
    NomeFantasia = q->value(QStringLiteral("NOME_FANTASIA")).toString().trimmed();
    Email = q->value(QStringLiteral("EMAIL")).toString().trimmed();
}

bool TClienteRecord::SemCliente(zorv::db::Connection& aConexao, int aEmpresa, int aCliente)
{
    if (aCliente <= 0) return true;
    zorv::db::Query q(aConexao, QStringLiteral("SELECT UPPER(TRIM(C.NOME)), COALESCE(E.FK_CLIENTEPADRAO, 0) "
                                               "FROM CAD_CLIENTES C LEFT JOIN CONFIG_EMPRESAS E ON E.EMPRESA = :EMPRESA "
                                               "WHERE C.CODIGO = :CODIGO"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CODIGO"), aCliente).open();
    if (!q.next()) return true;
    return q.value(1).toInt() == aCliente || q.value(0).toString() == QLatin1String("CONSUMIDOR FINAL");
}

QString TClienteRecord::MensagemSemCliente()
{
    return QStringLiteral("É necessário informar um cliente");
}
