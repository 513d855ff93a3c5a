// The price chain: each row starts from the prices given, leaves one edit and expects the
// prices after the steps that edit starts.
#include "registers/TCadeiaPreco.h"

#include <gtest/gtest.h>

using zorv::Money;

namespace {

// Feeds the price chain one edit at a time and compares all five prices afterwards, so a step that
// touches a field it should leave alone fails as well. Each row builds its before and after prices
// from text with a decimal comma, the chain changes a copy in place for the edited field, and the
// result is compared as a whole. The table holds the ordinary cases next to the edges: ties in
// rounding, a zero purchase or cost, and negative differences.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

TPrecosProduto precos(const char* compras, const char* mgCusto, const char* custo, const char* mgLucro, const char* venda)
{
    // The values are matched by position and all have one type, so a change in the member order of
    // TPrecosProduto would still compile and silently swap prices here.
    return {m(compras), m(mgCusto), m(custo), m(mgLucro), m(venda)};
}

std::string texto(const TPrecosProduto& p)
{
    return (QStringList{p.Compras.format(4, false), p.MgCusto.format(4, false), p.Custo.format(4, false),
                        p.MgLucro.format(4, false), p.Venda.format(4, false)})
        .join(QStringLiteral(" | "))
        .toStdString();
}

TEST(CadeiaPrecoTest, EachEditStartsItsStepsWithOneRoundingAtTheEnd)
{
    struct Caso {
        const char* nome;
        TPrecosProduto antes;
        TCampoPreco campo;
        TPrecosProduto depois;
    };
    // Typing cost 10 over purchase 8 gives mark-up (10 - 8) / 8 = 25 %, and the kept 25 % margin
    // gives sale 10 * 1,25 = 12,5. Ties go to the even digit: 0,00015 becomes 0,0002 but 0,00045
    // becomes 0,0004.
    const Caso casos[] = {
        {"purchase with a cost mark-up gives the cost, then the sale", precos("10", "33,3333", "0", "0", "0"),
         TCampoPreco::MgCusto, precos("10", "33,3333", "13,3333", "0", "13,3333")},
        {"a 50 % margin on 13,3333 is 19,99995, rounded half-even to 20", precos("10", "33,3333", "13,3333", "50", "13,3333"),
         TCampoPreco::MgLucro, precos("10", "33,3333", "13,3333", "50", "20")},
        {"a typed sale gives an unrounded margin", precos("0", "0", "3", "0", "4"), TCampoPreco::Venda,
         precos("0", "0", "3", "33,3333", "4")},
        {"a sale below the cost gives margin 0 and stays", precos("0", "0", "3", "10", "2"), TCampoPreco::Venda,
         precos("0", "0", "3", "0", "2")},
        {"0,0001 at 50 % is 0,00015: cost 0,0002", precos("0,0001", "50", "0", "0", "0"), TCampoPreco::MgCusto,
         precos("0,0001", "50", "0,0002", "0", "0,0002")},
        {"0,0003 at 50 % is 0,00045: cost 0,0004", precos("0,0003", "50", "0", "0", "0"), TCampoPreco::Compras,
         precos("0,0003", "50", "0,0004", "0", "0,0004")},
        {"a typed cost gives the mark-up and the sale", precos("8", "0", "10", "25", "0"), TCampoPreco::Custo,
         precos("8", "25", "10", "25", "12,5")},
        {"a cost below the purchase gives mark-up 0", precos("8", "10", "6", "0", "6"), TCampoPreco::Custo,
         precos("8", "0", "6", "0", "6")},
        {"purchase 0: the cost stays, the sale still follows it", precos("0", "20", "5", "10", "0"), TCampoPreco::MgCusto,
         precos("0", "20", "5", "10", "5,5")},
        {"cost 0: a margin changes nothing", precos("0", "0", "0", "30", "7"), TCampoPreco::MgLucro,
         precos("0", "0", "0", "30", "7")},
        {"cost 0: a typed sale changes nothing", precos("0", "0", "0", "30", "7"), TCampoPreco::Venda,
         precos("0", "0", "0", "30", "7")},
        {"the sale never changes the cost", precos("10", "10", "11", "0", "22"), TCampoPreco::Venda,
         precos("10", "10", "11", "100", "22")},
        {"large amounts stay exact", precos("12345678901,2345", "100", "0", "0", "0"), TCampoPreco::Compras,
         precos("12345678901,2345", "100", "24691357802,469", "0", "24691357802,469")},
    };
    for (const Caso& c : casos) {
        // The recalculation writes into its argument, so it works on a copy and the row keeps its
        // starting prices.
        TPrecosProduto p = c.antes;
        TCadeiaPreco::Recalcular(p, c.campo);
        EXPECT_EQ(p, c.depois) << c.nome << ": got " << texto(p);
    }
}

} // namespace
