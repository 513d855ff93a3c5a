#include "tax/TImpostoItem.h"

#include "domain/TFormatos.h"
#include "platform/core/ExactDecimal.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/DocumentGroups.h"

#include <algorithm>

using zorv::ExactDecimal;
using zorv::Money;

namespace {

Money r2(const ExactDecimal& v)
{
    return v.rounded(2);
}

// The values every routine shares.
struct Comuns {
    Money Q, P, D;
    explicit Comuns(const TImpostoItem& i)
        : Q(i.QUANTIDADE.rounded(4)), P(i.VLR_UNIT), D(Q.isZero() ? Money() : ExactDecimal::quotient(i.VLR_DESCONTO, Q, 2))
    {}
};

// aPercentual percent of aValor at four decimals (the value itself above 100 percent).
Money valorPercentual(Money aValor, Money aPercentual)
{
    return TFormatos::GetValorPercentual(aValor, aPercentual);
}

// r2(base x rate / 100)
Money aplicar(Money aBase, Money aAliquota)
{
    return r2((ExactDecimal(aBase) * aAliquota).percent());
}

void zerarICMS(TImpostoItem& i, bool aZerarAliquota)
{
    i.BASE_ICMS = Money();
    i.VLR_ICMS = Money();
    if (aZerarAliquota) i.ICMS = Money();
}

} // namespace

QString TCalculoImposto::CalcularICMS(TImpostoItem& aItem, const TRegrasImposto& aRegras, TFonteTributaria& aFonte)
{
    // The IPI first: a final consumer's ICMS base and every ST base take it. The Simples
    // Nacional pays the IPI in its single payment, as it pays the ICMS, PIS and COFINS: its
    // items carry none.
    const bool simples = zorv::fiscal::crtTakesCsosn(aRegras.REGIME_TRIB);
    if (simples)
        aItem.BASE_IPI = aItem.VLR_IPI = Money();
    else
        CalcularIPI(aItem);

    if (simples) {
        // The own ICMS goes in the Simples Nacional's single payment; the ST a CSOSN 201, 202
        // or 203 charges is owed on top, less what the operation would bear at the item's rate.
        const bool st = aItem.CSOSN == 201 || aItem.CSOSN == 202 || aItem.CSOSN == 203;
        const Money A = aItem.ICMS.rounded(2);
        const Money proprio = st && A > Money() ? aplicar(ValorOperacao(aItem), A) : Money();
        zerarICMS(aItem, true);
        if (st)
            CalcularICMSST(aItem, proprio);
        else
            aItem.BICMS_ST = aItem.VLR_ICMS_ST = Money();
    } else {
        const Money A = aItem.ICMS.rounded(2);
        const Money R = aItem.REDBC_ICMS.rounded(4);
        const QString& cst = aItem.CST_ICMS;
        // The value of the operation, with the IPI when the buyer is its final consumer.
        const Money operacao = ValorOperacao(aItem) + (aRegras.ConsumidorFinal ? aItem.VLR_IPI.rounded(2) : Money());
        // A computing case writes its base and value only with a rate; without one it is a
        // zero case that keeps the rate column and runs no ICMS-ST.
        auto computar = [&](Money base, Money valor, bool st) {
            if (A > Money()) {
                aItem.BASE_ICMS = base;
                aItem.VLR_ICMS = valor;
                if (st) CalcularICMSST(aItem);
            } else {
                zerarICMS(aItem, false);
            }
        };
        if (cst == QLatin1String("0")) {
            computar(operacao, valorPercentual(operacao, A).rounded(2), false);
        } else if (cst == QLatin1String("10")) {
            computar(operacao, aplicar(operacao, A), true);
        } else if (cst == QLatin1String("20") || cst == QLatin1String("70")) {
            Money base = operacao;
            if (R > Money()) base = r2((ExactDecimal(base) * (ExactDecimal::fromInt(100) - R)).percent());
            computar(base, aplicar(base, A), cst == QLatin1String("70"));
        } else if (cst == QLatin1String("30")) {
            zerarICMS(aItem, true);
            CalcularICMSST(aItem);
        } else if (cst == QLatin1String("51") || cst == QLatin1String("90")) {
            computar(operacao, aplicar(operacao, A), false);
        } else {
            // "40", "41", "50", "60" and any other CST
            zerarICMS(aItem, true);
        }
    }

    const QString erro = CalcularPISCOFINS(aItem, aRegras, aFonte);
    if (aRegras.GeraReformaTributaria) CalcularIBSCBS(aItem, aFonte);
    return erro;
}

void TCalculoImposto::CalcularICMSST(TImpostoItem& aItem)
{
    CalcularICMSST(aItem, aItem.VLR_ICMS.rounded(2));
}

void TCalculoImposto::CalcularICMSST(TImpostoItem& aItem, Money aIcmsProprio)
{
    // The rate and the margin are two values: the base grows by the margin, the rate applies
    // to that base.
    const Money S = aItem.ICMS_ST.rounded(2);
    if (S > Money()) {
        const Money M = aItem.MVA_ST.isNegative() ? Money() : aItem.MVA_ST.rounded(4);
        // The operation's value with the IPI the buyer pays, grown by the margin.
        ExactDecimal base =
            (ExactDecimal(ValorOperacao(aItem) + aItem.VLR_IPI.rounded(2)) * (ExactDecimal::fromInt(100) + M)).percent();
        // The base reduction of a CST 70 product reduces the ST base as it reduces its own.
        const Money R = aItem.REDBC_ICMS.rounded(4);
        if (aItem.CST_ICMS == QLatin1String("70") && R > Money()) base = (base * (ExactDecimal::fromInt(100) - R)).percent();
        aItem.BICMS_ST = r2(base);
        // The tax owed by substitution is what the ST rate takes of its base beyond the
        // item's own ICMS; where the own ICMS exceeds it nothing is owed (never a negative
        // value on the document).
        const Money valor = r2((ExactDecimal(aItem.BICMS_ST) * S).percent() - aIcmsProprio.rounded(2));
        aItem.VLR_ICMS_ST = valor.isNegative() ? Money() : valor;
    } else {
        aItem.BICMS_ST = Money();
        aItem.VLR_ICMS_ST = Money();
    }
}

QString TCalculoImposto::CalcularPISCOFINS(TImpostoItem& aItem, const TRegrasImposto& aRegras, TFonteTributaria& aFonte)
{
    auto zerar = [&] {
        aItem.BASE_PIS_ICMS = Money();
        aItem.VPIS = Money();
        aItem.BASE_COFINS_ICMS = Money();
        aItem.VCOFINS = Money();
    };
    if (zorv::fiscal::crtTakesCsosn(aRegras.REGIME_TRIB)) {
        zerar();
        return QString();
    }
    try {
        const Money aliqPIS = aItem.PPIS.rounded(2);
        const Money aliqCOFINS = aItem.PCOFINS.rounded(2);
        Money base = (ValorOperacao(aItem) - aItem.VLR_ICMS).rounded(2);
        if (base.isNegative()) base = Money();
        const QString tipoPIS = GetTipoAliquotaCST(aItem.IDCSTPIS, QStringLiteral("CAD_CST_PIS"), aFonte);
        const QString tipoCOFINS = GetTipoAliquotaCST(aItem.IDCSTCOFINS, QStringLiteral("CAD_CST_COFINS"), aFonte);
        const bool pis = AliquotaBasica(tipoPIS) && aliqPIS > Money();
        const bool cofins = AliquotaBasica(tipoCOFINS) && aliqCOFINS > Money();
        aItem.BASE_PIS_ICMS = pis ? base : Money();
        aItem.VPIS = pis ? valorPercentual(base, aliqPIS).rounded(2) : Money();
        aItem.BASE_COFINS_ICMS = cofins ? base : Money();
        aItem.VCOFINS = cofins ? valorPercentual(base, aliqCOFINS).rounded(2) : Money();
        return QString();
    } catch (const std::exception& e) {
        zerar();
        return QStringLiteral("Erro ao calcular PIS/COFINS: ") + zorv::messageOf(e);
    }
}

void TCalculoImposto::CalcularIPI(TImpostoItem& aItem)
{
    const Money I = aItem.IPI.rounded(2);
    if (I > Money()) {
        aItem.BASE_IPI = ValorOperacao(aItem);
        aItem.VLR_IPI = valorPercentual(aItem.BASE_IPI, I).rounded(2);
    } else {
        aItem.BASE_IPI = Money();
        aItem.VLR_IPI = Money();
    }
}

Money TCalculoImposto::BaseIBSCBS(const TImpostoItem& aItem)
{
    const Comuns c(aItem);
    return r2(ExactDecimal(aItem.VLR_OUTROS) + ExactDecimal(c.Q) * (ExactDecimal(c.P.rounded(2)) - c.D));
}

Money TCalculoImposto::ValorItem(const TImpostoItem& aItem)
{
    const Money bruto = r2(ExactDecimal(aItem.VLR_UNIT) * aItem.QUANTIDADE.rounded(4));
    return bruto - aItem.VLR_DESCONTO.rounded(2) + aItem.VLR_OUTROS.rounded(2);
}

void TCalculoImposto::CalcularIBSCBS(TImpostoItem& aItem, TFonteTributaria& aFonte)
{
    const Money F = BaseIBSCBS(aItem);

    // Each tax keeps its own reduction of the classification: the IBS (state and municipal)
    // PRED_IBS, the CBS PRED_CBS; the document states the whole base and the reduced rates.
    TReducaoIBSCBS red;
    if (aItem.ID_CST_IBS_CBS >= 1) red = aFonte.ReducaoIBSCBS(aItem.ID_CST_IBS_CBS);
    aItem.VLR_BASE_IBS_CBS = F;
    auto valor = [&](Money aliquota, Money reducao) {
        if (aliquota <= Money()) return Money();
        const Money efetiva = reducao > Money() ? zorv::fiscal::effectiveRate(aliquota, reducao) : aliquota;
        return F.percent(efetiva, 2);
    };
    aItem.VLR_IBS_UF = valor(aItem.ALIQ_IBS_UF, red.PRED_IBS);
    aItem.VLR_IBS_MUN = valor(aItem.ALIQ_IBS_MUN, red.PRED_IBS);
    aItem.VLR_CBS = valor(aItem.ALIQ_CBS, red.PRED_CBS);

    if (aItem.ALIQ_IS > Money()) {
        aItem.VLR_BASE_IS = F;
        aItem.VLR_IS = aplicar(F, aItem.ALIQ_IS);
    } else {
        aItem.VLR_BASE_IS = Money();
        aItem.VLR_IS = Money();
    }
}

Money TCalculoImposto::ValorOperacao(const TImpostoItem& aItem)
{
    // A discount above the goods' value never makes a negative base.
    const Money w = ValorItem(aItem) + aItem.VLR_FRETE.rounded(2) + aItem.VLR_SEGURO.rounded(2);
    return w.isNegative() ? Money() : w;
}

Money TCalculoImposto::AliquotaInterestadual(int aOrigem, const TOperacaoInterestadual& aOperacao)
{
    // Resolution SF 13/2012: imported goods and national goods of import content above 40 %.
    if (aOrigem == 1 || aOrigem == 2 || aOrigem == 3 || aOrigem == 8) return Money(4);
    // Resolution SF 22/1989: from the South and the South-East (Espírito Santo excepted) to the
    // North, the North-East, the Centre-West and Espírito Santo, 7 %; else 12 %.
    const QString es = QStringLiteral("ES");
    const QString origem = aOperacao.RegiaoOrigem.trimmed();
    const QString destino = aOperacao.RegiaoDestino.trimmed();
    const bool sulSudeste = (origem.compare(QLatin1String("Sul"), Qt::CaseInsensitive) == 0
                             || origem.compare(QLatin1String("Sudeste"), Qt::CaseInsensitive) == 0)
                            && aOperacao.UFOrigem.trimmed().toUpper() != es;
    const bool norteNordesteCentroOeste = destino.compare(QLatin1String("Norte"), Qt::CaseInsensitive) == 0
                                          || destino.compare(QLatin1String("Nordeste"), Qt::CaseInsensitive) == 0
                                          || destino.compare(QLatin1String("Centro-Oeste"), Qt::CaseInsensitive) == 0
                                          || aOperacao.UFDestino.trimmed().toUpper() == es;
    return sulSudeste && norteNordesteCentroOeste ? Money(7) : Money(12);
}

Money TCalculoImposto::MVAAjustada(Money aMVA, Money aInterestadual, Money aInterna)
{
    const Money cem(100);
    if (aInterna <= aInterestadual || aInterna >= cem) return aMVA;
    // In percent: (100 + MVA) x (100 - interstate) / (100 - internal) - 100, rounded once.
    return Money::mulDiv(cem + aMVA, cem - aInterestadual, cem - aInterna) - cem;
}

QString TCalculoImposto::GetTipoAliquotaCST(int aID, const QString& aTabela, TFonteTributaria& aFonte)
{
    if (aID <= 0 || aID >= 100) throw zorv::ArgumentError(QStringLiteral("ID de CST inválido: %1").arg(aID));
    const auto tipo = aFonte.AliquotaTipo(aTabela, aID);
    if (!tipo) throw zorv::InvalidOperation(QStringLiteral("CST %1 não encontrado na tabela %2").arg(aID).arg(aTabela));
    return tipo->trimmed();
}

bool TCalculoImposto::AliquotaBasica(const QString& aTipo)
{
    if (aTipo == QLatin1String("BASICA") || aTipo == QLatin1String("DIFERENCIADA")) return true;
    if (aTipo == QLatin1String("UNIDADE"))
        throw zorv::InvalidOperation(QStringLiteral("CST com alíquota por UNIDADE requer implementação específica. "
                                                    "Entre em contato com o suporte técnico."));
    return false;
}
