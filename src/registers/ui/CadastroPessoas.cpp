/*
 * Fills and checks the address and document fields of a person's dataset row, with answers from
 * the postal code and company lookups and from the city view. A lookup runs in two steps:
 * consultarCEP or consultarCNPJ fetches the data, then aplicarConsultaCEP or aplicarConsultaCNPJ
 * copies it into the row. Text goes into the row through escreverTexto, which tolerates fields the
 * dataset lacks and fits the text to the field's length. The row is changed in memory and not
 * posted here. campoInvalido and buscarDocumento change nothing: they report a field that cannot
 * be stored as it is and a document that another row already holds.
 */
#include "CadastroPessoas.h"

#include "platform/db/Query.h"
#include "platform/ui/WorkerRun.h"
#include "registers/DocumentosFiscais.h"

namespace zorv::registers {

// Looks for another row of tabela with this document and returns the one with the lowest CODIGO.
// The row codigoAtual is left out, so a record being edited does not find itself. A blank document
// matches nothing and runs no query.
std::optional<CadastroExistente> buscarDocumento(db::Connection& conexao, const QString& tabela, const QString& documento,
                                                 int codigoAtual)
{
    const QString doc = documento.trimmed();
    if (doc.isEmpty()) return std::nullopt;
    QString bruto;
    // The document is compared as typed and also without punctuation, in upper case:
    // "12.345.678/0001-95" also finds a row stored as "12345678000195". Letters are kept, not only
    // digits.
    for (const QChar c : doc)
        if (c.isLetterOrNumber()) bruto += c.toUpper();
    db::Query q(conexao, QStringLiteral("SELECT FIRST 1 CODIGO, NOME FROM %1\n"
                                        "WHERE (CPF_CNPJ = :DOCUMENTO OR CPF_CNPJ = :BRUTO)\n"
                                        "AND CODIGO <> :CODIGO\nORDER BY CODIGO")
                             .arg(tabela));
    q.bind(QStringLiteral("DOCUMENTO"), doc).bind(QStringLiteral("BRUTO"), bruto).bind(QStringLiteral("CODIGO"), codigoAtual);
    q.open();
    if (!q.next()) return std::nullopt;
    CadastroExistente e{q.value(0).toInt(), q.value(1).toString()};
    q.close();
    return e;
}

QString mensagemDocumentoExistente(const QString& tipo, const CadastroExistente& existente)
{
    return tipo + QStringLiteral(" informado já está cadastrado.\r\rCódigo: ") + QString::number(existente.codigo)
           + QStringLiteral("\rNome: ") + existente.nome;
}

std::optional<Cidade> buscarCidade(db::Connection& conexao, int codigo)
{
    // A code of 0 or less means no city, so the view is not queried.
    if (codigo <= 0) return std::nullopt;
    db::Query q(conexao, QStringLiteral("SELECT CODIGO_MUNICIPIO, CODIGO_UF, UF_SIGLA, NOME_MUNICIPIO\n"
                                        "FROM VIEW_MUNICIPIO_ESTADO\nWHERE CODIGO_MUNICIPIO = :CODIGO_MUNICIPIO"));
    q.bind(QStringLiteral("CODIGO_MUNICIPIO"), codigo).open();
    if (!q.next()) return std::nullopt;
    Cidade c{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed()};
    q.close();
    return c;
}

// END_IDCIDADE is written without a hasField test, so the dataset must have it; the other three
// fields may be absent.
void aplicarCidade(db::Dataset& dados, const Cidade& cidade)
{
    dados.setValue(QStringLiteral("END_IDCIDADE"), cidade.codigo);
    if (dados.hasField(QStringLiteral("END_IDUF"))) dados.setValue(QStringLiteral("END_IDUF"), cidade.codigoUF);
    escreverTexto(dados, QStringLiteral("END_UF"), cidade.uf);
    escreverTexto(dados, QStringLiteral("END_CIDADE"), cidade.nome);
}

void escreverTexto(db::Dataset& dados, const QString& campo, const QString& texto)
{
    if (!dados.hasField(campo)) return;
    const QString t = texto.trimmed();
    // An empty text clears the field instead of leaving its former content.
    if (t.isEmpty()) {
        dados.setValue(campo, db::Value());
        return;
    }
    const int tamanho = dados.field(campo).length;
    // The cut can end just after a space, hence the second trim: "RUA DAS FLORES" in a field of 8
    // is cut to "RUA DAS " and stored as "RUA DAS". A length of 0 sets no limit.
    dados.setValue(campo, tamanho > 0 && t.size() > tamanho ? t.left(tamanho).trimmed() : t);
}

// Returns the first character that WIN1252 cannot hold, or a null QChar when the whole text fits:
// "€" (U+20AC) is among the extras and passes, "→" (U+2192) is returned.
QChar caractereForaDoBanco(const QString& texto)
{
    // WIN1252 holds Latin-1 (less the C1 controls) and these in 0x80-0x9F.
    static const char16_t extras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) continue;
        bool ok = false;
        for (const char16_t e : extras) ok = ok || e == u;
        if (!ok) return c;
    }
    return {};
}

std::optional<std::pair<QString, QString>> textoForaDoBanco(const db::Dataset& dados)
{
    for (int i = 0; i < dados.fieldCount(); ++i) {
        if (dados.field(i).kind != db::Value::Kind::Text) continue;
        const db::Value& v = dados.value(i);
        if (v.isNull()) continue;
        const QString texto = v.toString();
        const QChar c = caractereForaDoBanco(texto);
        // A null result can only mean that the text fits, because U+0000 itself is below 0x80 and
        // is never returned.
        if (c.isNull()) continue;
        // A character outside the BMP shows whole.
        const int pos = int(texto.indexOf(c));
        const QString mostrado = c.isHighSurrogate() && pos + 1 < texto.size() ? texto.mid(pos, 2) : QString(c);
        return std::make_pair(dados.field(i).name,
                              QStringLiteral("O campo \"%1\" contém o caractere \"%2\", que o banco de dados não aceita.")
                                  .arg(dados.field(i).displayName(), mostrado));
    }
    return std::nullopt;
}

// Returns the field's name and the message for the first problem found, character checks before
// the CEP. An empty CEP is accepted.
std::optional<std::pair<QString, QString>> campoInvalido(const db::Dataset& dados)
{
    if (auto fora = textoForaDoBanco(dados)) return fora;
    const QString cep = QStringLiteral("END_CEP");
    if (dados.fieldIndex(cep) >= 0) {
        const QString texto = dados.value(cep).toString().trimmed();
        if (!texto.isEmpty() && !cepValido(texto))
            return std::make_pair(cep, QStringLiteral("O CEP deve ter 8 dígitos, como 59000-000."));
    }
    return std::nullopt;
}

TCEPDados consultarCEP(QWidget* janela, db::Connection& conexao, const QString& cep)
{
    TCEPService* s = TCEPService::GetInstance();
    TCEPDados r;
    ui::runOffScreenThread(janela, [&] { r = s->ConsultarEndereco(cep); });
    // The connection is used only here, outside the function handed to the thread; this step needs
    // r already filled by it.
    s->CompletarCidade(conexao, r);
    return r;
}

TCNPJDados consultarCNPJ(QWidget* janela, db::Connection& conexao, const QString& cnpj)
{
    TCNPJService* s = TCNPJService::GetInstance();
    TCNPJDados r;
    ui::runOffScreenThread(janela, [&] { r = s->ConsultarProvedores(cnpj); });
    s->CompletarCidade(conexao, r);
    return r;
}

namespace {

// Returns whether the lookup brought a city id. An id missing from the view is still stored, and
// the city and state texts written before stay as the lookup gave them.
bool aplicarIdCidade(db::Connection& conexao, db::Dataset& dados, int idCidade)
{
    if (idCidade <= 0) return false;
    if (const auto cidade = buscarCidade(conexao, idCidade))
        aplicarCidade(dados, *cidade);
    else
        dados.setValue(QStringLiteral("END_IDCIDADE"), idCidade);
    return true;
}

} // namespace

bool aplicarConsultaCNPJ(db::Connection& conexao, db::Dataset& dados, const TCNPJDados& r, const CamposConsultaCNPJ& campos)
{
    escreverTexto(dados, campos.documento, r.CNPJ);
    escreverTexto(dados, campos.nome, r.RazaoSocial.toUpper());
    escreverTexto(dados, QStringLiteral("NOME_FANTASIA"), r.NomeFantasia.toUpper());
    escreverTexto(dados, QStringLiteral("END_CIDADE"), r.Cidade);
    escreverTexto(dados, QStringLiteral("END_ENDERECO"), r.Logradouro);
    escreverTexto(dados, QStringLiteral("END_NUMERO"), r.Numero);
    escreverTexto(dados, QStringLiteral("END_COMPLEMENTO"), r.Complemento);
    escreverTexto(dados, QStringLiteral("END_BAIRRO"), r.Bairro);
    escreverTexto(dados, QStringLiteral("END_UF"), r.UF);
    escreverTexto(dados, QStringLiteral("END_CEP"), r.CEP);
    // Several numbers may come in one text ("(21) 2155-4551/ (21) 2155-4552"): the first one.
    escreverTexto(dados, campos.fone, r.Telefone.section(u'/', 0, 0));
    escreverTexto(dados, QStringLiteral("EMAIL"), r.Email.toLower());
    // Comes last so that the view's city name and state replace the lookup's texts when the id is
    // found.
    return aplicarIdCidade(conexao, dados, r.IDCidade);
}

// Leaves END_NUMERO and END_COMPLEMENTO alone, since a postal code does not determine them; the
// address texts it does write are cleared when the answer has them empty.
bool aplicarConsultaCEP(db::Connection& conexao, db::Dataset& dados, const TCEPDados& r)
{
    escreverTexto(dados, QStringLiteral("END_CIDADE"), r.Cidade);
    escreverTexto(dados, QStringLiteral("END_ENDERECO"), r.Logradouro);
    escreverTexto(dados, QStringLiteral("END_BAIRRO"), r.Bairro);
    escreverTexto(dados, QStringLiteral("END_UF"), r.UF);
    escreverTexto(dados, QStringLiteral("END_CEP"), r.CEP);
    return aplicarIdCidade(conexao, dados, r.IDCidade);
}

} // namespace zorv::registers
