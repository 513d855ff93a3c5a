/*
 * Loads customers from CAD_CLIENTES and decides whether one may owe the shop. The two loaders
 * clear the record, run their query and share one routine for the common columns, each adding the
 * few fields of its own. The credit rule is separate and fills no record: Credito sorts the
 * customer into one situation, and SemCliente, RecusaTitulos and Mensagem all draw on that result,
 * so a change to its order of tests reaches every refusal.
 */
#include "domain/TClienteRecord.h"

#include "domain/TParteNFe.h"
#include "platform/db/Query.h"

#include <memory>

namespace {

// Needs q standing on a row. Documento, NomeFantasia and Email are left alone because the loaders
// treat them differently.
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
    // Area code and number are joined before filtering, so "(11)" and "2345-6789" give
    // "1123456789".
    for (const QChar c : txt("DDD_FONE") + txt("FONE"))
        if (c.isDigit()) fone += c;
    r.Fone = fone;
}

} // namespace

void TClienteRecord::GetByID(zorv::db::Connection& aConexao, int aCliente)
{
    // Clearing first means a code that is not found leaves defaults, not the previous customer's
    // data. Since 0 is also a valid code here, IDCliente 0 alone does not tell that nothing was
    // found.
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
    // Kept as given, untrimmed, even when no customer matches; only the query uses the trimmed
    // text.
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

TClienteRecord::TSituacaoCredito TClienteRecord::Credito(zorv::db::Connection& aConexao, int aCliente)
{
    TSituacaoCredito r;
    // Unlike GetByID, code 0 is nobody here. Both early returns rely on Situacao starting as
    // SemCliente.
    if (aCliente <= 0) return r;
    // A null ATIVO counts as active. The subquery has no company filter, so being the default
    // customer of a single company is enough.
    zorv::db::Query q(aConexao, QStringLiteral("SELECT TRIM(C.NOME), UPPER(TRIM(COALESCE(C.ATIVO, 'SIM'))), C.BLOQUEADO, "
                                               "(SELECT COUNT(*) FROM CONFIG_EMPRESAS E WHERE E.FK_CLIENTEPADRAO = C.CODIGO) "
                                               "FROM CAD_CLIENTES C WHERE C.CODIGO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), aCliente).open();
    if (!q.next()) return r;
    r.Nome = q.value(0).toString();
    const QString ativo = q.value(1).toString();
    // The first match wins. A default consumer who is also blocked stays ConsumidorPadrao, so
    // SemCliente() still holds for him; a customer with ATIVO "N" and BLOQUEADO "S" is reported as
    // Inativo.
    if (q.value(3).toInt() > 0 || r.Nome.toUpper() == QLatin1String("CONSUMIDOR FINAL"))
        r.Situacao = TCredito::ConsumidorPadrao;
    else if (ativo == QLatin1String("NAO") || ativo == QLatin1String("N"))
        r.Situacao = TCredito::Inativo;
    else if (CreditoBloqueado(q.value(2).toString()))
        r.Situacao = TCredito::Bloqueado;
    else
        r.Situacao = TCredito::Liberado;
    return r;
}

QString TClienteRecord::TSituacaoCredito::Mensagem() const
{
    // There is no default case, so a compiler can warn when a new situation lacks its text.
    switch (Situacao) {
    case TCredito::Liberado: return {};
    case TCredito::SemCliente: return MensagemSemCliente();
    case TCredito::ConsumidorPadrao:
        return QStringLiteral("\"%1\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou parcelas).\r\n"
                              "Informe o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")
            .arg(Nome);
    case TCredito::Inativo:
        return QStringLiteral("Venda não autorizada!\r\nO cliente \"%1\" está inativo no cadastro de clientes: não pode "
                              "comprar a prazo (crediário, cheque ou parcelas). À vista, a venda continua permitida.")
            .arg(Nome);
    case TCredito::Bloqueado:
        // The shared sentence ends without punctuation so that the colon and the customer's name
        // can follow it.
        return MensagemCreditoBloqueado()
               + QStringLiteral(": \"%1\" não pode comprar a prazo (crediário, cheque ou parcelas) enquanto o crédito "
                                "estiver bloqueado no cadastro de clientes. À vista, a venda continua permitida.")
                     .arg(Nome);
    }
    return {};
}

bool TClienteRecord::SemCliente(zorv::db::Connection& aConexao, int aCliente)
{
    // True for a default consumer as well as for a missing one, false for an inactive or blocked
    // customer.
    return Credito(aConexao, aCliente).SemCliente();
}

QString TClienteRecord::RecusaTitulos(zorv::db::Connection& aConexao, int aCliente, bool aLojaPaga)
{
    const TSituacaoCredito credito = Credito(aConexao, aCliente);
    // When the shop pays, a default consumer gets the short request for a customer, not the text
    // about buying on credit that Mensagem would give him.
    if (aLojaPaga) return credito.SemCliente() ? MensagemSemCliente() : QString();
    return credito.Mensagem();
}

QString TClienteRecord::MensagemSemCliente()
{
    return QStringLiteral("É necessário informar um cliente");
}

bool TClienteRecord::CreditoBloqueado(const QString& aBloqueado)
{
    // " sim " and "s" block; an empty value or "N" does not. Credito passes the column as stored
    // and relies on this trimming.
    const QString b = aBloqueado.trimmed().toUpper();
    return b == QLatin1String("S") || b == QLatin1String("SIM");
}

QString TClienteRecord::MensagemCreditoBloqueado()
{
    return QStringLiteral("Venda não autorizada!\r\nO cliente que você selecionou está com crédito bloqueado");
}
