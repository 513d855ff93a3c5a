/*
 * Checks the fiscal codes of an item before its document is issued and returns the message to show
 * the user, empty when nothing is wrong. Each method stops at its first failure, so one problem is
 * told at a time and a later test can rely on the earlier ones. The methods do not call one
 * another: the caller runs those that apply to the item. Only the IBS/CBS codes are looked up in
 * the official table; the IS and ANP codes are tested by their digits.
 */
#include "tax/TVerificacaoFiscal.h"

#include "domain/TTabelaClassificacaoTributaria.h"
#include "platform/core/Digits.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/DocumentGroups.h"

namespace {

// The official classification table, or why it could not be read ("" in AErro when read). A
// failed read is told at every check and tried again at the next: never a check that passes
// for want of the table.
const TTabelaClassificacaoTributaria* tabelaOficial(QString& AErro)
{
    try {
        // Oficial returns a reference, so the pointer is borrowed and the caller must not delete
        // it.
        return &TTabelaClassificacaoTributaria::Oficial();
    } catch (const std::exception& e) {
        AErro = QStringLiteral("Não foi possível carregar a tabela oficial de classificação tributária do IBS/CBS:\r\n%1\r\n"
                               "O CST e a classificação tributária (cClassTrib) do item não podem ser conferidos; "
                               "nenhuma nota é emitida sem essa conferência. Tente novamente e, se o erro continuar, "
                               "reinstale o programa.")
                    .arg(zorv::messageOf(e));
        // Null comes with AErro filled, so the caller must test the pointer before using it.
        return nullptr;
    }
}

} // namespace

QString TVerificacaoFiscal::CodigosItem(bool aSimples, std::optional<int> aCst, std::optional<int> aCsosn,
                                        std::optional<int> aCstPis, std::optional<int> aCstCofins, const QString& aNcm,
                                        const QString& aDocumento)
{
    // The ending shared by the messages below. It is appended after arg has run, so a percent sign
    // in the document's name is never taken for a placeholder.
    const QString antes = QStringLiteral(" antes de emitir a ") + aDocumento + u'.';
    // Only the code of the company's own regime is tested: a missing CST passes under the Simples,
    // a missing CSOSN outside it.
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
    // The test for a value comes first because an empty optional must not be dereferenced; missing
    // and unknown codes share one message.
    if (!aCstPis || !zorv::fiscal::isPisCofinsCst(*aCstPis))
        return QStringLiteral("CST do PIS não configurado ou inválido!\r\nCorrija no cadastro do produto") + antes;
    if (!aCstCofins || !zorv::fiscal::isPisCofinsCst(*aCstCofins))
        return QStringLiteral("CST da COFINS não configurado ou inválido!\r\nCorrija no cadastro do produto") + antes;
    // Eight characters or exactly "00" pass; an empty NCM or "0" is refused. Spaces count, as the
    // text is not trimmed here.
    if (aNcm.size() != 8 && aNcm != QLatin1String("00"))
        return QStringLiteral("NCM inválido: \"%1\"\r\nCorrija no cadastro do produto").arg(aNcm) + antes;
    return {};
}

// The CFOP is not tested, only quoted in the message: calling this for a fuel operation is the
// caller's decision.
QString TVerificacaoFiscal::Combustivel(const QString& aCodigoAnp, int aCfop, const QString& aDocumento)
{
    // Trimmed first, so a code made only of spaces is reported as not configured rather than
    // invalid.
    const QString codigo = aCodigoAnp.trimmed();
    if (codigo.isEmpty())
        return QStringLiteral("Código ANP do combustível não configurado!\r\nO CFOP %1 é de combustível: informe o código "
                              "ANP (9 dígitos) do produto antes de emitir a %2.")
            .arg(aCfop)
            .arg(aDocumento);
    // Both texts go through a single arg call, which substitutes in one pass, so a "%2" typed into
    // the code stays as typed.
    if (!zorv::isDigits(codigo, 9))
        return QStringLiteral("Código ANP do combustível inválido: \"%1\"\r\nO código ANP tem 9 dígitos; corrija-o no "
                              "produto antes de emitir a %2.")
            .arg(codigo, aDocumento);
    return {};
}

QString TVerificacaoFiscal::Reforma(bool aTemIbsCbs, const QString& aCstIbsCbs, const QString& aClassTrib, bool aTemIs,
                                    const QString& aCstIs, const QString& aClassTribIs)
{
    // With both flags false nothing is tested and the official table is not read.
    if (aTemIbsCbs) {
        if (aCstIbsCbs.isEmpty())
            return QStringLiteral("CST IBS/CBS não configurado!\r\n"
                                  "Configure o CST IBS/CBS no cadastro do produto antes de emitir a NFe.");
        if (aClassTrib.isEmpty())
            return QStringLiteral("Classificação Tributária (cClassTrib) não configurada!\r\n"
                                  "Configure no cadastro do produto antes de emitir a NFe.");
        const auto cstInvalido = [&](const QString& erro) {
            return QStringLiteral("CST IBS/CBS inválido: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.\r\n\r\nErro: %2")
                .arg(aCstIbsCbs, erro);
        };
        // The format is tested before the table is loaded, so a CST such as "12" gets its own
        // message even when the table cannot be read.
        if (!zorv::isDigits(aCstIbsCbs, 3)) return cstInvalido(QStringLiteral("o CST deve ter 3 dígitos"));
        QString erroTabela;
        const TTabelaClassificacaoTributaria* tabela = tabelaOficial(erroTabela);
        if (!tabela) return erroTabela;
        if (!tabela->TemCst(aCstIbsCbs))
            return cstInvalido(QStringLiteral("o CST não consta da tabela oficial de CST do IBS/CBS"));
        // The pair is looked up, not the code alone: a cClassTrib that the table does not list
        // under this CST is refused.
        if (!zorv::isDigits(aClassTrib, 6) || !tabela->TemPar(aCstIbsCbs, aClassTrib))
            return QStringLiteral("Classificação Tributária (cClassTrib) inválida: \"%1\"\r\n"
                                  "Corrija no cadastro do produto antes de emitir a NFe.")
                .arg(aClassTrib);
    }
    if (aTemIs) {
        if (aCstIs.isEmpty())
            return QStringLiteral("CST IS (Imposto Seletivo) não configurado!\r\n"
                                  "Configure no cadastro do produto antes de emitir a NFe.");
        // Both IS codes must be present before either format is tested: with CST "12" and no
        // classification, the user is told of the missing classification first.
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
