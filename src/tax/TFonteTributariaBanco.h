#pragma once
// The fiscal tables of the tax engine read from the database: the rate type of the PIS and
// COFINS CSTs and the base reductions of the active IBS/CBS classifications. Each answer is
// kept for the object's life (the sale window's or the invoice's), so an item costs no
// look-up once its codes have been seen.
#include "tax/TImpostoItem.h"

#include <QHash>
#include <QPair>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TFonteTributariaBanco : public TFonteTributaria {
public:
    explicit TFonteTributariaBanco(zorv::db::Connection& aConexao) : m_conexao(aConexao) {}

    // aTabela must be "CAD_CST_PIS" or "CAD_CST_COFINS" (any other name throws ArgumentError).
    std::optional<QString> AliquotaTipo(const QString& aTabela, int aID) override;
    TReducaoIBSCBS ReducaoIBSCBS(int aID) override;
    // Forgets what was read (after the tables change).
    void Limpar();

private:
    zorv::db::Connection& m_conexao;
    QHash<QPair<QString, int>, std::optional<QString>> m_tipos;
    QHash<int, TReducaoIBSCBS> m_reducoes;
};
