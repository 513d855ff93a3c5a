#pragma once
// The discount of one sale item as the discount dialog (Shift+D) shows it: on the base the
// posting computes on (TItensVenda::BaseDescontoItem: the item's gross and its product's
// promotion), the value shown for a percentage is the value the posting will store, and the
// percentage for a typed value is the one the posting receives (rounded to 2 decimals).
#include "domain/TContextoOperacao.h"
#include "domain/TItensVenda.h"
#include "platform/core/Money.h"

#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TDescontoItemPDV {
public:
    explicit TDescontoItemPDV(TBaseDescontoItem aBase = {}) : m_base(aBase) {}

    // Item aItem of sale aVenda, its product of reference aReferencia; false without such a
    // product in the context's company; TErroNaoEncontrado without such an item.
    static bool Ler(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda, int aItem,
                    const QString& aReferencia, TDescontoItemPDV& aDesconto);

    // The item's gross rounded to 2 decimals: the most a discount can take.
    zorv::Money Base() const { return m_base.Bruto.rounded(2); }
    // The percentage as the posting receives it: rounded to 2 decimals.
    static zorv::Money Percentual(zorv::Money aPercentual) { return aPercentual.rounded(2); }
    // The discount the posting stores for aPercentual.
    zorv::Money ValorDoPercentual(zorv::Money aPercentual) const;
    // The percentage that gives the item a whole discount of aValor (the promotion's part
    // counted), rounded to 2 decimals; 0 on a base of 0 or for a value within the promotion's.
    zorv::Money PercentualDoValor(zorv::Money aValor) const;
    // What the item comes to with aPercentual.
    zorv::Money Total(zorv::Money aPercentual) const { return Base() - ValorDoPercentual(aPercentual); }

    // Why a percentage or a value is refused ("Limite é 100%", "Limite é R$ 25,00"); empty
    // when it is allowed. Negative amounts are refused as above the limit is.
    static QString RecusaPercentual(zorv::Money aPercentual);
    QString RecusaValor(zorv::Money aValor) const;

private:
    TBaseDescontoItem m_base;
};
