/*
 * Calculates cost, sale price and the two percentages between them, and carries one edited value
 * along the chain. Recalcular picks the steps for the edited field; each step reads the current
 * prices and writes back only when it has a result. Margins are floored at zero.
 */
#include "TCadeiaPreco.h"

using zorv::Money;

namespace {

const Money Cem(100);

// base + base x rate / 100, as base x (100 + rate) / 100 rounded once.
Money Acrescido(Money base, Money taxa)
{
    // Adding the rate to 100 first leaves one rounding: 10,00 at 25 is 10 x 125 / 100 = 12,50.
    return Money::mulDiv(base, Cem + taxa, Cem);
}

// (valor - base) / base x 100 rounded once; 0 when valor is below base.
Money Margem(Money base, Money valor)
{
    // The callers have already refused a base of zero or less, so the division below has a
    // positive divisor.
    if (valor < base) return Money();
    return Money::mulDiv(valor - base, Cem, base);
}

} // namespace

std::optional<Money> TCadeiaPreco::PrecoCusto(Money aCompras, Money aMgCusto)
{
    if (aCompras <= Money()) return std::nullopt;
    return Acrescido(aCompras, aMgCusto);
}

std::optional<Money> TCadeiaPreco::MargemCusto(Money aCompras, Money aCusto)
{
    if (aCompras <= Money()) return std::nullopt;
    return Margem(aCompras, aCusto);
}

std::optional<Money> TCadeiaPreco::PrecoVenda(Money aCusto, Money aMgLucro)
{
    if (aCusto <= Money()) return std::nullopt;
    return Acrescido(aCusto, aMgLucro);
}

std::optional<Money> TCadeiaPreco::MargemLucro(Money aCusto, Money aVenda)
{
    if (aCusto <= Money()) return std::nullopt;
    return Margem(aCusto, aVenda);
}

void TCadeiaPreco::Recalcular(TPrecosProduto& p, TCampoPreco aCampoAlterado)
{
    // Both steps read p when called, so venda sees the cost custo has just written. With no result
    // the old price stays.
    auto custo = [&p] {
        if (auto v = PrecoCusto(p.Compras, p.MgCusto)) p.Custo = *v;
    };
    auto venda = [&p] {
        if (auto v = PrecoVenda(p.Custo, p.MgLucro)) p.Venda = *v;
    };
    switch (aCampoAlterado) {
    case TCampoPreco::Compras:
    case TCampoPreco::MgCusto:
        // Purchase 10, mark-up 20 and margin 50 give cost 12, then sale 18.
        custo();
        venda();
        break;
    case TCampoPreco::Custo:
        if (auto v = MargemCusto(p.Compras, p.Custo)) p.MgCusto = *v;
        venda();
        break;
    case TCampoPreco::MgLucro: venda(); break;
    case TCampoPreco::Venda:
        if (auto v = MargemLucro(p.Custo, p.Venda)) p.MgLucro = *v;
        break;
    }
}
