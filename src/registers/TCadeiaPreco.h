#pragma once
// The price chain of a product: purchase price, cost mark-up, cost price, profit margin and
// sale price recompute each other when one of them is changed.
//
//   cost        PRC_CUSTO = PRC_COMPRAS + PRC_COMPRAS x MG_CUSTO / 100   (needs PRC_COMPRAS > 0)
//   cost mark-up MG_CUSTO = (PRC_CUSTO - PRC_COMPRAS) / PRC_COMPRAS x 100 (0 below the purchase)
//   sale        PRC_VENDA = PRC_CUSTO + PRC_CUSTO x MG_LUCRO / 100       (needs PRC_CUSTO > 0)
//   margin      MG_LUCRO  = (PRC_VENDA - PRC_CUSTO) / PRC_CUSTO x 100     (0 below the cost)
//
// Every result is the exact value rounded once, by ABNT NBR 5891, to four decimals: cost
// 3,00 and sale 4,00 give a margin of 33,3333; a cost of 13,3333 with a margin of 50 gives
// 19,99995, which is 20,0000.
#include "platform/core/Money.h"

#include <optional>

struct TPrecosProduto {
    zorv::Money Compras; // PRC_COMPRAS
    zorv::Money MgCusto; // MG_CUSTO
    zorv::Money Custo; // PRC_CUSTO
    zorv::Money MgLucro; // MG_LUCRO
    zorv::Money Venda; // PRC_VENDA
    bool operator==(const TPrecosProduto&) const = default;
};

// The price edit the user left.
enum class TCampoPreco { Compras, MgCusto, Custo, MgLucro, Venda };

class TCadeiaPreco {
public:
    TCadeiaPreco() = delete;

    // Each step: no value when its base is not above zero (nothing changes).
    static std::optional<zorv::Money> PrecoCusto(zorv::Money aCompras, zorv::Money aMgCusto);
    static std::optional<zorv::Money> MargemCusto(zorv::Money aCompras, zorv::Money aCusto);
    static std::optional<zorv::Money> PrecoVenda(zorv::Money aCusto, zorv::Money aMgLucro);
    static std::optional<zorv::Money> MargemLucro(zorv::Money aCusto, zorv::Money aVenda);

    // The steps that leaving one edit starts, in order: the purchase price and the cost
    // mark-up give the cost, then the sale; the cost gives the mark-up, then the sale; the
    // margin gives the sale; the sale gives the margin (never the cost).
    static void Recalcular(TPrecosProduto& aPrecos, TCampoPreco aCampoAlterado);
};
