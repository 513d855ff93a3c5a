/*
 * Turns a typed CEP into an address with a city id in two stages that share one TCEPDados: the web
 * lookup fills the address, then the database lookup adds IDCidade only if the first stage
 * succeeded. The city searches raise on error, while the two stages catch and store the text in
 * MensagemErro, so callers of BuscarCEP test Sucesso. The single instance keeps only the address
 * and time-out; the connection comes with each call.
 */
#include "TCEPService.h"

#include "DocumentosFiscais.h"
#include "platform/db/Query.h"

#include <memory>

namespace {
std::unique_ptr<TCEPService> gInstancia;
} // namespace

TCEPService* TCEPService::GetInstance()
{
    // The constructor is private, so std::make_unique could not reach it; a member has to call new
    // itself.
    if (!gInstancia) gInstancia.reset(new TCEPService);
    return gInstancia.get();
}

void TCEPService::ReleaseInstance()
{
    // Pointers handed out earlier dangle from here on. The next GetInstance builds a new instance
    // with the default address and time-out, so DefinirURL must be called again.
    gInstancia.reset();
}

TCEPService::TCEPService() : FURL(zorv::net::CepLookup::kViaCepUrl) {}

void TCEPService::DefinirURL(const QString& AURL, int ATempoLimiteMs)
{
    // Lookups read both fields without a lock, so set them before any lookup runs on another
    // thread.
    FURL = AURL;
    FTempoLimiteMs = ATempoLimiteMs;
}

QString TCEPService::LimparCEP(const QString& ACEP) const
{
    QString d;
    // Only ASCII digits pass, and everything else is dropped rather than refused: "12.345-678"
    // becomes "12345678" and counts as valid.
    for (const QChar c : ACEP)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') d += c;
    return d;
}

bool TCEPService::ValidarCEP(const QString& ACEP) const
{
    return LimparCEP(ACEP).size() == 8;
}

QString TCEPService::FormatarCEP(const QString& ACEP) const
{
    const QString d = LimparCEP(ACEP);
    if (d.size() != 8) return ACEP;
    return d.left(5) + u'-' + d.mid(5);
}

TCEPDados TCEPService::ConsultarEndereco(const QString& ACEP) const
{
    TCEPDados r;
    if (!ValidarCEP(ACEP)) {
        r.MensagemErro = QStringLiteral("CEP inválido. Formato esperado: 00000-000 ou 00000000");
        return r;
    }
    try {
        const auto endereco = zorv::net::CepLookup(FURL, FTempoLimiteMs).find(LimparCEP(ACEP));
        // An empty result means the CEP does not exist; lookup failures arrive as exceptions
        // below.
        if (!endereco) {
            r.MensagemErro = QStringLiteral("CEP não encontrado");
            return r;
        }
        r.CEP = FormatarCEP(endereco->cep);
        r.Logradouro = endereco->logradouro.trimmed();
        r.Complemento = endereco->complemento;
        r.Bairro = endereco->bairro;
        r.Cidade = endereco->municipio;
        r.UF = endereco->uf;
        r.IBGE = endereco->ibge;
        r.Sucesso = true;
    } catch (const zorv::net::LookupError& e) {
        r.Sucesso = false;
        r.MensagemErro = QStringLiteral("Erro ao buscar CEP: ") + e.message();
        // Only LookupError carries this extra text; the general handler leaves Detalhes empty.
        r.Detalhes = e.detail();
    } catch (const std::exception& e) {
        r.Sucesso = false;
        r.MensagemErro = QStringLiteral("Erro ao buscar CEP: ") + zorv::messageOf(e);
    }
    return r;
}

QString TCEPDados::MensagemCompleta() const
{
    if (Detalhes.isEmpty()) return MensagemErro;
    return MensagemErro + QStringLiteral("\r\n\r\nDetalhes:\r\n") + Detalhes;
}

void TCEPService::CompletarCidade(zorv::db::Connection& AConexao, TCEPDados& ADados)
{
    if (!ADados.Sucesso) return;
    try {
        // An id of 0 leaves Sucesso true, since the address is still usable without a known city.
        // On an error the address fields stay filled and the prefixes add up: "Erro ao buscar CEP:
        // Erro ao buscar ID da cidade: ...".
        ADados.IDCidade = BuscarIDCidade(AConexao, ADados.IBGE, ADados.Cidade, ADados.UF);
    } catch (const std::exception& e) {
        ADados.Sucesso = false;
        ADados.MensagemErro = QStringLiteral("Erro ao buscar CEP: ") + zorv::messageOf(e);
    }
}

TCEPDados TCEPService::BuscarCEP(zorv::db::Connection& AConexao, const QString& ACEP)
{
    TCEPDados r = ConsultarEndereco(ACEP);
    CompletarCidade(AConexao, r);
    return r;
}

int TCEPService::BuscarIDCidadePorIBGE(zorv::db::Connection& AConexao, const QString& AIBGE)
{
    const QString codigo = AIBGE.trimmed();
    if (codigo.isEmpty()) return 0;
    bool ok = false;
    const int numero = codigo.toInt(&ok);
    try {
        // Thrown inside the try so that a closed connection gets the same prefix as a failed
        // query.
        if (!AConexao.isOpen()) throw zorv::InvalidOperation(QStringLiteral("sem conexão com o banco de dados"));
        const zorv::db::Value v =
            AConexao.scalar(QStringLiteral("SELECT COD_MUNIC FROM MUNICIPIOS\nWHERE COD_MUNIC = :COD_MUNIC"),
                            {{QStringLiteral("COD_MUNIC"), ok ? numero : 0}});
        return v.isNull() ? 0 : v.toInt();
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro ao buscar ID da cidade por IBGE: ") + zorv::messageOf(e));
    }
}

int TCEPService::BuscarIDCidade(zorv::db::Connection& AConexao, const QString& AIBGE, const QString& ACidade, const QString& AUF)
{
    const int id = BuscarIDCidadePorIBGE(AConexao, AIBGE);
    // The name search runs only when the code finds nothing; an error in the code search goes
    // straight to the caller.
    return id != 0 ? id : BuscarIDCidade(AConexao, ACidade, AUF);
}

int TCEPService::BuscarIDCidade(zorv::db::Connection& AConexao, const QString& ACidade, const QString& AUF)
{
    const QString nome = NormalizarNomeCidade(ACidade);
    const QString uf = AUF.trimmed().toUpper();
    // Returns before the connection is checked, so a blank name or state gives 0 even when it is
    // closed.
    if (nome.isEmpty() || uf.isEmpty()) return 0;
    try {
        if (!AConexao.isOpen()) throw zorv::InvalidOperation(QStringLiteral("sem conexão com o banco de dados"));
        // The state's cities are compared here, not in SQL, so accents and case never depend on
        // the column's character set or collation.
        zorv::db::Query q(AConexao, QStringLiteral("SELECT COD_MUNIC, NOME_MUNIC FROM MUNICIPIOS\nWHERE UPPER(UF) = :UF"));
        q.bind(QStringLiteral("UF"), uf).open();
        while (q.next())
            if (NormalizarNomeCidade(q.value(1).toString()) == nome) return q.value(0).toInt();
        return 0;
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro ao buscar ID da cidade: ") + zorv::messageOf(e));
    }
}

QString NormalizarNomeCidade(const QString& ANome)
{
    QString out;
    // Form D splits "ã" into "a" plus a combining tilde, which is then dropped: " São  Paulo"
    // becomes "SAO PAULO". Hyphens and apostrophes stay and must match.
    for (const QChar c : ANome.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toUpper().simplified();
}
