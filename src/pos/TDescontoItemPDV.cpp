/*
 * Converts an item's discount between percentage and value on the base read by Ler, and words the
 * refusal of amounts out of range.
 */
#include "pos/TDescontoItemPDV.h"

using zorv::Money;

bool TDescontoItemPDV::Ler(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda, int aItem,
                           const QString& aReferencia, TDescontoItemPDV& aDesconto)
{
    TBaseDescontoItem base;
    // On false aDesconto keeps what it held before.
    if (!TItensVenda(aConexao, aContexto).BaseDescontoItem(aVenda, aItem, aReferencia, base)) return false;
    aDesconto = TDescontoItemPDV(base);
    return true;
}

Money TDescontoItemPDV::ValorDoPercentual(Money aPercentual) const
{
    return m_base.Desconto(Percentual(aPercentual));
}

Money TDescontoItemPDV::PercentualDoValor(Money aValor) const
{
    // Guards the division below against a base of 0.
    if (Base() <= Money()) return Money();
    // The value is the item's whole discount: the promotion's part is given already.
    const Money alem = aValor - m_base.DescontoPromocao();
    if (alem <= Money()) return Money();
    // On a base of 200.00 with a promotion of 10.00, a value of 30.00 leaves 20.00, which is 10%.
    return Money::mulDiv(alem, Money(100), Base()).rounded(2);
}

QString TDescontoItemPDV::RecusaPercentual(Money aPercentual)
{
    if (aPercentual > Money(100) || aPercentual.isNegative()) return QStringLiteral("Limite é 100%");
    return {};
}

QString TDescontoItemPDV::RecusaValor(Money aValor) const
{
    if (aValor > Base() || aValor.isNegative()) return QStringLiteral("Limite é R$ ") + Base().format(2);
    return {};
}
