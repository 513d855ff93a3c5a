/*
 * Translates sale states to their stored words and back through one table, and builds from those
 * same words the SQL fragments that select sales by state or by document kind.
 */
#include "domain/TSituacaoVenda.h"

#include <QStringList>

namespace {

struct Palavra {
    TSituacaoVenda situacao;
    const char* texto;
};
constexpr Palavra kPalavras[] = {
    {TSituacaoVenda::Aberto, "ABERTO"},           {TSituacaoVenda::Faturado, "FATURADO"},
    {TSituacaoVenda::Transmitido, "TRANSMITIDO"}, {TSituacaoVenda::Contingencia, "CONTIGENCIA"},
    {TSituacaoVenda::Cancelado, "CANCELADO"},
};

// The states of a concluded sale.
constexpr TSituacaoVenda kConcluidas[] = {TSituacaoVenda::Transmitido, TSituacaoVenda::Contingencia, TSituacaoVenda::Faturado};

} // namespace

QString TextoSituacao(TSituacaoVenda aSituacao)
{
    for (const Palavra& p : kPalavras)
        if (p.situacao == aSituacao) return QString::fromLatin1(p.texto);
    // Reached only by a state absent from kPalavras; SituacoesSql would then write it as ''.
    return {};
}

std::optional<TSituacaoVenda> SituacaoDoTexto(const QString& aTexto)
{
    // Blanks are trimmed but case counts: " FATURADO " matches, "faturado" does not.
    const QString t = aTexto.trimmed();
    for (const Palavra& p : kPalavras)
        if (t == QLatin1String(p.texto)) return p.situacao;
    return std::nullopt;
}

bool VendaConcluida(TSituacaoVenda aSituacao)
{
    for (TSituacaoVenda s : kConcluidas)
        if (s == aSituacao) return true;
    return false;
}

QString SituacoesSql(std::initializer_list<TSituacaoVenda> aSituacoes)
{
    QStringList palavras;
    for (TSituacaoVenda s : aSituacoes) palavras << QLatin1Char('\'') + TextoSituacao(s) + QLatin1Char('\'');
    return palavras.join(QLatin1String(", "));
}

QString SituacoesConcluidasSql()
{
    // The entries are listed by index, so a state added to kConcluidas must be added here too, or
    // VendaConcluida and the SQL would disagree.
    return SituacoesSql({kConcluidas[0], kConcluidas[1], kConcluidas[2]});
}

QString SituacoesVendaSql()
{
    return QStringLiteral("'FECHADO', ") + SituacoesConcluidasSql();
}

QString SqlVendaDoPDV(const QString& aAlias)
{
    const QString coluna = aAlias.isEmpty() ? QStringLiteral("TIPO_NF") : aAlias + QStringLiteral(".TIPO_NF");
    // COALESCE turns a NULL kind into ''; without it the IN would not be true for such rows and
    // they would drop out.
    return QStringLiteral("COALESCE(TRIM(%1), '') IN ('NFCE', 'PDV', '')").arg(coluna);
}
