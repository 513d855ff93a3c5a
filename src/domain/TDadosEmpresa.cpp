/*
 * Turns rows of CONFIG_EMPRESAS and CONFIG_TERMINAIS into records, and derives display texts and
 * yes-or-no answers from their fields. A loader runs a SELECT *, steps to a row and hands the
 * query to lerEmpresa or lerTerminal, where the field list expands into one read per column
 * through LeitorLinha. A missing column or a failed conversion ends the load with an exception, so
 * no half-read record is returned.
 */
#include "domain/TDadosEmpresa.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using zorv::db::Query;

namespace {

// Reads the columns of the current row of a SELECT * into a record, by column name.
class LeitorLinha {
public:
    LeitorLinha(const Query& q, const QString& tabela) : m_q(q), m_tabela(tabela) {}

    // The type of the field picks the overload, and with it the conversion.
    void ler(const char* coluna, QString& campo) const { campo = valor(coluna).toString(); }
    void ler(const char* coluna, int& campo) const { campo = valor(coluna).toInt(); }
    void ler(const char* coluna, double& campo) const { campo = valor(coluna).toDouble(); }
    void ler(const char* coluna, QDateTime& campo) const { campo = valor(coluna).toDateTime(); }
    void ler(const char* coluna, QByteArray& campo) const { campo = valor(coluna).toByteArray(); }
    void lerSim(const char* coluna, bool& campo) const
    {
        const zorv::db::Value& v = valor(coluna);
        // The comparison is exact: NULL, "NAO" and "sim" all give false.
        campo = !v.isNull() && v.toString() == u"SIM";
    }

private:
    const zorv::db::Value& valor(const char* coluna) const
    {
        const QString nome = QString::fromLatin1(coluna);
        // Checked first so that the message can name both the column and the table.
        if (m_q.fieldIndex(nome) < 0)
            throw zorv::Exception(
                QStringLiteral("A coluna %1 não existe na tabela %2; o banco de dados não está atualizado.").arg(nome, m_tabela));
        return m_q.value(nome);
    }

    // Held by reference: the query must outlive the reader and stay on the row being read.
    const Query& m_q;
    QString m_tabela;
};

// Conversions can fail on the field's own type too, so wrap each assignment.
template <typename Fn>
void comColuna(const QString& tabela, const char* coluna, Fn fn)
{
    try {
        fn();
    } catch (const zorv::ConvertError& e) {
        // Adds the place to the message, as in "CONFIG_EMPRESAS.NFE_SERIE: ...". Other exceptions
        // pass unchanged.
        throw zorv::ConvertError(QStringLiteral("%1.%2: %3").arg(tabela, QString::fromLatin1(coluna), e.message()));
    }
}

#define ZORV_LER_Str(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Int(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Dbl(campo) r.ler(#campo, d.campo)
#define ZORV_LER_DtH(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Blob(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Sim(campo) r.lerSim(#campo, d.campo)
// No column is read; the empty expression keeps the expansion a valid statement.
#define ZORV_LER_Fixo(campo) (void)0
// Pastes the kind onto ZORV_LER_ to choose the reader. It relies on the names tabela, r and d in
// the function that expands it.
#define ZORV_LER_CAMPO(kind, campo, padrao) comColuna(tabela, #campo, [&] { ZORV_LER_##kind(campo); });
#define ZORV_LIMPAR_CAMPO(kind, campo, padrao) campo = padrao;

TDadosEmpresa lerEmpresa(const Query& q)
{
    const QString tabela = QStringLiteral("CONFIG_EMPRESAS");
    const LeitorLinha r(q, tabela);
    TDadosEmpresa d;
    ZORV_CAMPOS_TDADOSEMPRESA(ZORV_LER_CAMPO)
    d.GeradorDANFE = QStringLiteral("FORTESREPORT");
    return d;
}

TDadosTerminal lerTerminal(const Query& q)
{
    const QString tabela = QStringLiteral("CONFIG_TERMINAIS");
    const LeitorLinha r(q, tabela);
    TDadosTerminal d;
    ZORV_CAMPOS_TDADOSTERMINAL(ZORV_LER_CAMPO)
    return d;
}

} // namespace

// ---- TDadosEmpresa ----------------------------------------------------------------------

void TDadosEmpresa::Limpar(){ZORV_CAMPOS_TDADOSEMPRESA(ZORV_LIMPAR_CAMPO)}

QString TDadosEmpresa::EnderecoCompleto() const
{
    QString s = END_ENDERECO;
    if (!END_NUMERO.isEmpty()) s += QStringLiteral(", ") + END_NUMERO;
    if (!END_COMPLEMENTO.isEmpty()) s += QStringLiteral(" - ") + END_COMPLEMENTO;
    if (!END_BAIRRO.isEmpty()) s += QStringLiteral(" - ") + END_BAIRRO;
    if (!END_CIDADE.isEmpty()) s += QStringLiteral(" - ") + END_CIDADE;
    if (!END_UF.isEmpty()) s += u'/' + END_UF;
    if (!END_CEP.isEmpty()) s += QStringLiteral(" - CEP: ") + END_CEP;
    return s;
}

QString TDadosEmpresa::CNPJFormatado() const
{
    return zorv::cnpj::format(CNPJ);
}

bool TDadosEmpresa::EmailConfigurado() const
{
    // A port of 0, the value after Limpar, counts as not configured.
    return !EMAIL_SMTPHOST.isEmpty() && EMAIL_SMTPPORTA > 0 && !EMAIL_USUARIO.isEmpty();
}

bool TDadosEmpresa::PermiteEstoqueNegativo(const QString& aConfEstoqueNegativo)
{
    // " sim " permits it; "S" or an empty text does not.
    return aConfEstoqueNegativo.trimmed().compare(u"SIM", Qt::CaseInsensitive) == 0;
}

bool TDadosEmpresa::NFeConfigurada() const
{
    return !NFE_CERTIFICADO_LOCAL.isEmpty() && !NFE_AMBIENTE.isEmpty() && NFE_SERIE > 0;
}

bool TDadosEmpresa::PixConfigurado() const
{
    return !PIX_CHAVE.isEmpty() && PIX_IDBANCO > 0;
}

// ---- TDadosTerminal ---------------------------------------------------------------------

void TDadosTerminal::Limpar(){ZORV_CAMPOS_TDADOSTERMINAL(ZORV_LIMPAR_CAMPO)}

QString TDadosTerminal::DescricaoCompleta() const
{
    // The three texts are replaced in one pass, so a "%2" inside NOME is left as it is.
    QString s = QStringLiteral("%1 (%2) - %3").arg(NOME, IP, TIPO_PDV);
    if (EhCaixa()) s += QStringLiteral(" [CAIXA]");
    return s;
}

QString TDadosTerminal::ConfiguracaoImpressao() const
{
    return QStringLiteral("Impressora: %1 %2 - Porta: %3 - Bobina: %4mm")
        .arg(FABIMPRESSORA, MODELO, PORTA, QString::number(LARGURA_BOBINA));
}

// ---- TSessaoEmpresa ---------------------------------------------------------------------

TDadosEmpresa CarregarDadosEmpresa(zorv::db::Connection& AConexao, int AEmpresaID)
{
    // With SELECT * the field list alone decides what is read, and extra columns of the table do
    // no harm.
    Query q(AConexao, QStringLiteral("SELECT * FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresaID).open();
    if (!q.next()) throw zorv::Exception(QStringLiteral("Empresa não encontrada!"));
    TDadosEmpresa d = lerEmpresa(q);
    q.close();
    return d;
}

std::vector<TDadosTerminal> CarregarTerminais(zorv::db::Connection& AConexao, int AEmpresaID)
{
    // A company without terminals gives an empty list, not an exception.
    std::vector<TDadosTerminal> lista;
    Query q(AConexao, QStringLiteral("SELECT * FROM CONFIG_TERMINAIS WHERE EMPRESA = :EMPRESA ORDER BY NOME"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresaID).open();
    while (q.next()) lista.push_back(lerTerminal(q));
    return lista;
}
