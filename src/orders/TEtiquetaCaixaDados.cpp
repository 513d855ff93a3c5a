/*
 * Reads an invoice's shipping data from a view and the company's address from its own row, and
 * turns the two into positioned text lines for a box label. Destinatarios and Remetente fill plain
 * structs with trimmed text, and Conteudo works on those structs alone, without a connection, so
 * the same pair can be laid out for different label sizes. AbrirNota is separate from that path
 * and only opens a dataset for display. No state is kept between calls; the caller fetches first
 * and then passes the results to Conteudo.
 */
#include "TEtiquetaCaixaDados.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;
using namespace zorv::devices;

namespace {

// NULL and blank columns both come out as an empty string, which is what lets Conteudo drop the
// line and Remetente leave out a separator.
QString texto(const Value& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

void TEtiquetaCaixaDados::AbrirNota(zorv::db::Dataset& ADataset, int AEmpresa, int ANumeroNota)
{
    // A DDD that is NULL or 0 fails the first WHEN, so the phone is shown alone; a phone of blanks
    // counts as missing. LPAD brings a one-digit DDD to two digits, so 7 shows as (07).
    ADataset.setSql(QStringLiteral(
        "SELECT V.EMPRESA, V.ROMANEIO, V.NUMERO_NOTAFISCAL, V.CODIGO_CLIENTE, V.CLIENTE_NOME, V.CLIENTE_CNPJ, V.DATA_EMISSAO, "
        "V.DATA_ENTRADA_SAIDA, V.CODIGO_TRANSPORTADORA, V.TRANSPORTADORA_NOME, V.TRANSPORTADORA_VOLUME, "
        "V.TRANSPORTADORA_FRETE_STATUS, "
        "CASE WHEN V.CLIENTE_DDD > 0 AND COALESCE(TRIM(V.CLIENTE_FONE), '') <> '' "
        "THEN '(' || LPAD(CAST(V.CLIENTE_DDD AS VARCHAR(4)), 2, '0') || ') ' || TRIM(V.CLIENTE_FONE) "
        "WHEN COALESCE(TRIM(V.CLIENTE_FONE), '') <> '' THEN TRIM(V.CLIENTE_FONE) ELSE 'NÃO INFORMADO' END "
        "AS CLIENTE_FONE_FORMATADO, "
        "'R$ ' || CAST(V.VLR_TOTAL AS NUMERIC(18,2)) AS VLR_TOTAL_FORMATADO, V.VLR_TOTAL, V.STATUS_ROMANEIO, "
        "V.SITUACAO_ENTREGA, V.PRIORIDADE_ENTREGA, V.DIAS_PARA_ENTREGA, V.DIAS_ATRASO_ENTREGA, V.CLIENTE_ENDERECO_COMPLETO, "
        "V.TRANSPORTADORA_END_COMPLETO, V.CODIGO_VENDEDOR, V.VENDEDOR_NOME "
        "FROM VIEW_ROMANEIO V WHERE V.EMPRESA = :EMPRESA AND V.NUMERO_NOTAFISCAL = :NUMERO_NOTAFISCAL "
        "ORDER BY V.NUMERO_NOTAFISCAL, V.CLIENTE_NOME, V.DATA_EMISSAO"));
    ADataset.bind(QStringLiteral("EMPRESA"), AEmpresa);
    ADataset.bind(QStringLiteral("NUMERO_NOTAFISCAL"), ANumeroNota);
    ADataset.open();
}

std::vector<TDestinatarioCaixa> TEtiquetaCaixaDados::Destinatarios(Connection& AConexao, int AEmpresa, int ANumeroNota)
{
    std::vector<TDestinatarioCaixa> out;
    // DISTINCT folds view rows that agree in all the selected columns, so a repeated row gives one
    // label. Adding a column here can split a recipient into several labels.
    Query q(AConexao, QStringLiteral("SELECT DISTINCT NUMERO_NOTAFISCAL, CLIENTE_NOME, CLIENTE_FONE, CLIENTE_ENDERECO, "
                                     "CLIENTE_BAIRRO, CLIENTE_NOMECIDADE, CLIENTE_UF, CLIENTE_CEP, TRANSPORTADORA_VOLUME "
                                     "FROM VIEW_ROMANEIO WHERE EMPRESA = :EMPRESA AND NUMERO_NOTAFISCAL = :NUMERO_NOTAFISCAL"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).bind(QStringLiteral("NUMERO_NOTAFISCAL"), ANumeroNota).open();
    while (q.next()) {
        TDestinatarioCaixa d;
        d.NUMERO_NOTAFISCAL = q.value(QStringLiteral("NUMERO_NOTAFISCAL")).toInt();
        d.CLIENTE_NOME = texto(q.value(QStringLiteral("CLIENTE_NOME")));
        d.CLIENTE_FONE = texto(q.value(QStringLiteral("CLIENTE_FONE")));
        d.CLIENTE_ENDERECO = texto(q.value(QStringLiteral("CLIENTE_ENDERECO")));
        d.CLIENTE_BAIRRO = texto(q.value(QStringLiteral("CLIENTE_BAIRRO")));
        d.CLIENTE_NOMECIDADE = texto(q.value(QStringLiteral("CLIENTE_NOMECIDADE")));
        d.CLIENTE_UF = texto(q.value(QStringLiteral("CLIENTE_UF")));
        d.CLIENTE_CEP = texto(q.value(QStringLiteral("CLIENTE_CEP")));
        // A missing count stays unset instead of becoming 0, so the label shows no number rather
        // than a false zero.
        const Value& volume = q.value(QStringLiteral("TRANSPORTADORA_VOLUME"));
        if (!volume.isNull()) d.TRANSPORTADORA_VOLUME = volume.toInt();
        out.push_back(std::move(d));
    }
    return out;
}

TRemetenteCaixa TEtiquetaCaixaDados::Remetente(Connection& AConexao, int AEmpresa)
{
    Query q(AConexao, QStringLiteral("SELECT RAZAO_SOCIAL, END_ENDERECO, END_NUMERO, END_COMPLEMENTO, END_BAIRRO, END_CIDADE, "
                                     "END_UF, END_CEP, TELEFONE FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    // Without the company row there is no sender to print, so this stops before a label with an
    // empty sender block can be built.
    if (!q.next()) throw zorv::InvalidOperation(QStringLiteral("A empresa %1 não está cadastrada.").arg(AEmpresa));
    TRemetenteCaixa r;
    r.EMP_NOME = texto(q.value(QStringLiteral("RAZAO_SOCIAL")));
    r.EMP_ENDERECO = texto(q.value(QStringLiteral("END_ENDERECO")));
    const QString numero = texto(q.value(QStringLiteral("END_NUMERO")));
    const QString complemento = texto(q.value(QStringLiteral("END_COMPLEMENTO")));
    // Number and complement each bring their own separator and only when filled: "Rua A", "10" and
    // "Sala 2" give "Rua A, 10 - Sala 2", and without a number "Rua A - Sala 2".
    if (!numero.isEmpty()) r.EMP_ENDERECO += QStringLiteral(", ") + numero;
    if (!complemento.isEmpty()) r.EMP_ENDERECO += QStringLiteral(" - ") + complemento;
    r.EMP_BAIRRO = texto(q.value(QStringLiteral("END_BAIRRO")));
    r.EMP_CIDADE = texto(q.value(QStringLiteral("END_CIDADE")));
    r.EMP_UF = texto(q.value(QStringLiteral("END_UF")));
    r.EMP_CEP = texto(q.value(QStringLiteral("END_CEP")));
    r.EMP_FONE = texto(q.value(QStringLiteral("TELEFONE")));
    return r;
}

LabelFormat TEtiquetaCaixaDados::FormatoPadrao()
{
    return {100, 150, 1};
}

LabelContent TEtiquetaCaixaDados::Conteudo(const TDestinatarioCaixa& d, const TRemetenteCaixa& r, const LabelFormat& f)
{
    // Drawn for 100 x 150 mm; other sizes scale, letters by the smaller of the two ratios.
    const double sy = f.heightMm / 150.0;
    // Taking the smaller ratio keeps letters from outgrowing either side: on 50 x 100 mm the
    // ratios are 0.5 and about 0.67, so letters are halved while line positions follow the height.
    const double sl = std::min(f.widthMm / 100.0, sy);
    // The side margin shrinks on narrow labels but never exceeds 4 mm on wide ones.
    const double x = 4 * std::min(1.0, f.widthMm / 100.0);
    LabelContent out;
    const auto linha = [&](double y, const QString& t, double letra, bool reverso = false) {
        // Letter height is rounded to a tenth of a millimetre and never drops below 1 mm, which
        // also keeps the division below away from zero.
        const double h = std::max(1.0, std::round(letra * sl * 10) / 10);
        // The letters of the printers' fonts are about 0.6 of their height wide.
        const int cabe = std::max(1, int((f.widthMm - 2 * x) / (0.62 * h)));
        // The text is cut to the characters that fit between the margins. At 100 mm wide, a 5 mm
        // letter leaves 92 / 3.1, so 29 characters; a 4 mm letter leaves 37.
        out.push_back(LabelElement::text(x, std::round(y * sy * 10) / 10, t.left(cabe), QString::number(h, 'f', 1), reverso));
    };
    // City and state share one line, as in "Campinas/SP"; the slash appears only when there is a
    // state.
    const auto cidade = [](const QString& c, const QString& uf) { return uf.isEmpty() ? c : c + QStringLiteral("/") + uf; };
    linha(4, QStringLiteral("  DESTINATÁRIO:  "), 5, true);
    linha(13, QStringLiteral("Nota Fiscal: %1").arg(d.NUMERO_NOTAFISCAL), 5);
    linha(21, d.CLIENTE_NOME, 5);
    linha(29, d.CLIENTE_FONE, 4);
    linha(36, d.CLIENTE_ENDERECO, 4);
    linha(43, d.CLIENTE_BAIRRO, 4);
    linha(50, cidade(d.CLIENTE_NOMECIDADE, d.CLIENTE_UF), 4);
    linha(57, d.CLIENTE_CEP, 4);
    // Without a count the caption still prints with nothing after it, because the line is not
    // blank and so survives the removal at the end.
    linha(66,
          QStringLiteral("QTDE VOLUMES: %1").arg(d.TRANSPORTADORA_VOLUME ? QString::number(*d.TRANSPORTADORA_VOLUME) : QString()),
          6);
    linha(82, QStringLiteral("REMETENTE:"), 5);
    linha(91, r.EMP_NOME, 4);
    linha(98, r.EMP_ENDERECO, 4);
    linha(105, r.EMP_BAIRRO, 4);
    linha(112, cidade(r.EMP_CIDADE, r.EMP_UF), 4);
    linha(119, r.EMP_CEP, 4);
    linha(126, r.EMP_FONE, 4);
    // Empty lines print nothing.
    out.erase(std::remove_if(out.begin(), out.end(), [](const LabelElement& e) { return e.data.trimmed().isEmpty(); }),
              out.end());
    return out;
}
