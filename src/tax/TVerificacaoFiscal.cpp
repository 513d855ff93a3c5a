#include "tax/TVerificacaoFiscal.h"

#include "domain/TTabelaClassificacaoTributaria.h"
#include "platform/core/Digits.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/DocumentGroups.h"

#include <QSet>

namespace {

// Why an IBS/CBS CST cannot be written ("" when it can): three digits, one of the official
// CST list the program ships.
QString erroCstIbsCbs(const QString& cst)
{
    if (!zorv::isDigits(cst, 3)) return QStringLiteral("o CST deve ter 3 dígitos");
    try {
        for (const auto& c : TTabelaClassificacaoTributaria::Oficial().Csts())
            if (c.codigo == cst) return {};
    } catch (const std::exception& e) {
        return zorv::messageOf(e);
    }
    return QStringLiteral("o CST não consta da tabela oficial de CST do IBS/CBS");
}

// The CST/cClassTrib pairs of the official classification table. Asked only once
// erroCstIbsCbs found the CST in that table, so the table is read; a table that could not be
// read is told by erroCstIbsCbs, never taken here for one that accepts every pair.
bool classeOficial(const QString& cst, const QString& classe)
{
    static const QSet<QString> pares = [] {
        QSet<QString> p;
        for (const auto& l : TTabelaClassificacaoTributaria::Oficial().Linhas()) p.insert(l.cst + u'/' + l.cclasstrib);
        return p;
    }();
    return pares.isEmpty() || pares.contains(cst + u'/' + classe);
}

} // namespace

QString TVerificacaoFiscal::CodigosItem(bool aSimples, std::optional<int> aCst, std::optional<int> aCsosn,
                                        std::optional<int> aCstPis, std::optional<int> aCstCofins, const QString& aNcm,
                                        const QString& aDocumento)
{
    const QString antes = QStringLiteral(" antes de emitir a ") + aDocumento + u'.';
    if (aSimples) {
        if (!aCsosn) return QStringLiteral("CSOSN do ICMS não configurado!\r\nConfigure o CSOSN no cadastro do produto") + antes;
        if (!zorv::fiscal::isCsosn(*aCsosn))
            return QStringLiteral("CSOSN do ICMS inválido: \"%1\"\r\nCorrija no cadastro do produto").arg(*aCsosn) + antes;
    } else {
        if (!aCst)
            return QStringLiteral("CST do ICMS não configurado!\r\nConfigure o CST do ICMS no cadastro do produto") + antes;
        if (!zorv::fiscal::isIcmsCst(*aCst))
            return QStringLiteral("CST do ICMS inválido: \"%1\"\r\nCorrija no cadastro do produto").arg(*aCst) + antes;
    }
    if (!aCstPis || !zorv::fiscal::isPisCofinsCst(*aCstPis))
        return QStringLiteral("CST do PIS não configurado ou inválido!\r\nCorrija no cadastro do produto") + antes;
    if (!aCstCofins || !zorv::fiscal::isPisCofinsCst(*aCstCofins))
        return QStringLiteral("CST da COFINS não configurado ou inválido!\r\nCorrija no cadastro do produto") + antes;
    if (aNcm.size() != 8 && aNcm != QLatin1String("00"))
        return QStringLiteral("NCM inválido: \"%1\"\r\nCorrija no cadastro do produto").arg(aNcm) + antes;
    return {};
}

QString TVerificacaoFiscal::Reforma(bool aTemIbsCbs, const QString& aCstIbsCbs, const QString& aClassTrib, bool aTemIs,
                                    const QString& aCstIs, const QString& aClassTribIs)
{
    if (aTemIbsCbs) {
        if (aCstIbsCbs.isEmpty())
            return QStringLiteral("CST IBS/CBS não configurado!\r\n"
                                  "Configure o CST IBS/CBS no cadastro do produto antes de emitir a NFe.");
        if (aClassTrib.isEmpty())
            return QStringLiteral("Classificação Tributária (cClassTrib) não configurada!\r\n"
                                  "Configure no cadastro do produto antes de emitir a NFe.");
        const QString erro = erroCstIbsCbs(aCstIbsCbs);
        if (!erro.isEmpty())
            return QStringLiteral("CST IBS/CBS inválido: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.\r\n\r\nErro: %2")
                .arg(aCstIbsCbs, erro);
        if (!zorv::isDigits(aClassTrib, 6) || !classeOficial(aCstIbsCbs, aClassTrib))
            return QStringLiteral("Classificação Tributária (cClassTrib) inválida: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.")
                .arg(aClassTrib);
    }
    if (aTemIs) {
        if (aCstIs.isEmpty())
            return QStringLiteral("CST IS (Imposto Seletivo) não configurado!\r\n"
                                  "Configure no cadastro do produto antes de emitir a NFe.");
        if (aClassTribIs.isEmpty())
            return QStringLiteral("Classificação Tributária IS não configurada!\r\n"
                                  "Configure no cadastro do produto antes de emitir a NFe.");
        if (!zorv::isDigits(aCstIs, 3))
            return QStringLiteral("CST IS inválido: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.\r\n\r\n"
                                  "Erro: o CST deve ter 3 dígitos")
                .arg(aCstIs);
        if (!zorv::isDigits(aClassTribIs, 6))
            return QStringLiteral("Classificação Tributária IS inválida: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.")
                .arg(aClassTribIs);
    }
    return {};
}
